/*
 * Streams samples to disk behind a fixed-size header that is written twice, first as a placeholder
 * and again once the data length is known. The first failure recorded in error_ steers the rest:
 * it blocks further appends and makes Close remove the part instead of renaming it. The byte count
 * grows only after a complete write, and the final header is built from it.
 */
#include "kvWavWriter.h"

#include "kvByteWriter.h"
#include "kvPartFile.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kvWavHeaderBytes = 44;
constexpr size_t kvWavBufferBytes = 64 * 1024;
// The RIFF length (data + 36) must fit 32 bits.
constexpr uint64_t kvWavMaxDataBytes = 0xFFFFFFFFull - (kvWavHeaderBytes - 8);

} // namespace

uint32_t kvWavMaxSeconds(uint32_t rate, uint16_t channels)
{
    // At 44100 frames and two channels this is 4294967259 / 176400, so 24347 whole seconds. Rate
    // and channels must not be zero.
    return uint32_t(kvWavMaxDataBytes / (uint64_t(rate) * channels * 2));
}

kvWavWriter::~kvWavWriter()
{
    Close();
}

bool kvWavWriter::Open(const std::string& path, uint32_t rate, uint16_t channels)
{
    // Must run before path_ changes, because it renames or removes the part of the previous path.
    Close();
    path_ = path;
    error_.clear();
    rate_ = rate;
    channels_ = channels;
    dataBytes_ = 0;
    errno = 0;
    file_ = std::fopen(kvPartName(path).c_str(), "wb");
    if (!file_)
        return Fail("cannot create");
    // Blocks of sound are small: a larger buffer writes them with far fewer system calls.
    buffer_.resize(kvWavBufferBytes);
    // setvbuf has to precede any other operation on the stream, and buffer_ must not be resized
    // until the file is closed.
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    if (WriteHeader())
        return true;
    std::fclose(file_);
    file_ = nullptr;
    kvDropPart(path_);
    return false;
}

bool kvWavWriter::Append(const void* data, uint32_t bytes)
{
    if (!file_ || !error_.empty())
        return false;
    if (dataBytes_ + bytes > kvWavMaxDataBytes) {
        error_ = path_ + ": the sound would pass the 4 GB a WAV file can hold";
        return false;
    }
    errno = 0;
    if (std::fwrite(data, 1, bytes, file_) != bytes)
        return Fail("cannot write");
    dataBytes_ += bytes;
    return true;
}

bool kvWavWriter::Close()
{
    if (!file_)
        return error_.empty();
    if (error_.empty())
        WriteHeader();
    errno = 0;
    if (std::fclose(file_) != 0)
        Fail("cannot write");
    file_ = nullptr;
    // The rename waits until the file is closed, so the last buffered bytes are already written
    // out.
    if (error_.empty())
        if (const std::string error = kvCommitPart(path_); !error.empty())
            Fail(error);
    if (!error_.empty())
        kvDropPart(path_);
    return error_.empty();
}

bool kvWavWriter::Fail(const char* what)
{
    if (error_.empty()) {
        error_ = std::string(what) + " " + path_;
        if (errno != 0)
            error_ += std::string(": ") + std::strerror(errno);
    }
    return false;
}

bool kvWavWriter::Fail(const std::string& message)
{
    if (error_.empty())
        error_ = message;
    return false;
}

bool kvWavWriter::WriteHeader()
{
    uint8_t h[kvWavHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   16,  0,   0,   0,   1, 0, 0, 0, 0,   0,   0,   0,   0,   0,   0,   0,
                                   0,   0,   16,  0,   'd', 'a', 't', 'a'};
    uint32_t frameBytes = uint32_t(channels_) * 2;
    uint32_t dataBytes = uint32_t(dataBytes_);
    // With 1000 data bytes this field holds 1036 and the one at offset 40 holds 1000.
    kvPut32(h + 4, dataBytes + kvWavHeaderBytes - 8);
    kvPut16(h + 22, channels_);
    kvPut32(h + 24, rate_);
    kvPut32(h + 28, rate_ * frameBytes);
    kvPut16(h + 32, frameBytes);
    kvPut32(h + 40, dataBytes);
    errno = 0;
    // Returning to the end lets appends continue after the header instead of overwriting it.
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h &&
              std::fseek(file_, 0, SEEK_END) == 0;
    return ok || Fail("cannot write");
}
