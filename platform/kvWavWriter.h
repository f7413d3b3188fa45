// A 16-bit PCM WAV file written as the sound is made: Open writes the header with a data
// length of 0, Append adds blocks of interleaved samples, Close fills in the lengths. Memory
// stays the same whatever the length of the sound. The file is written under its part name
// (kvPartFile) and takes its own name at a Close that succeeds, so a WAV file that carries
// its name is always whole.
//
// Any failure (creating the file, a short write, a file that would outgrow the 32-bit
// lengths of the format, the final flush) leaves the writer failed: later appends do
// nothing, Close removes the part and returns false, and Error() says what went wrong and
// on which file.
//
// One thread at a time; the writer owns its open file and closes it when destroyed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The longest sound, in whole seconds, that a WAV file of `channels` 16-bit channels at
// `rate` frames per second can hold (its lengths are 32-bit: about 6 h 45 min of 44.1 kHz
// stereo).
uint32_t kvWavMaxSeconds(uint32_t rate, uint16_t channels);

class kvWavWriter {
public:
    kvWavWriter() = default;
    ~kvWavWriter();
    kvWavWriter(const kvWavWriter&) = delete;
    kvWavWriter& operator=(const kvWavWriter&) = delete;

    // Creates (or truncates) `path` for 16-bit samples of `channels` channels at `rate`
    // frames per second. A writer that is already open is closed first.
    bool Open(const std::string& path, uint32_t rate, uint16_t channels);

    // Appends `bytes` bytes of little-endian interleaved 16-bit samples.
    bool Append(const void* data, uint32_t bytes);

    // Fills in the header's lengths, closes the file and gives it its name. True when every
    // byte was written. Closing a writer that is not open does nothing and returns the
    // result of the last Close.
    bool Close();

    bool IsOpen() const { return file_ != nullptr; }
    uint64_t DataBytes() const { return dataBytes_; }
    const std::string& Error() const { return error_; }

private:
    bool Fail(const char* what);
    bool Fail(const std::string& message);
    bool WriteHeader();

    FILE* file_ = nullptr;
    std::vector<char> buffer_; // the file's stdio buffer, while it is open
    std::string path_;
    std::string error_;
    uint32_t rate_ = 0;
    uint16_t channels_ = 0;
    uint64_t dataBytes_ = 0;
};
