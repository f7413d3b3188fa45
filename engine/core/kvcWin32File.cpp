/*
 * Wraps one C runtime stream and keeps its size and position in step with it. Open turns a mode
 * number into an fopen mode, measures the file by seeking to its end and rewinds; Read and Write
 * then advance position by the bytes that really moved, while Seek asks the stream where it
 * stands. Every operation answers 0 or 2, and without an open stream Read, Write and Seek answer
 * 2.
 */
#include "kvcWin32File.h"

#include <cstdint>

static const kvcClassInfo* const kvWin32FileBases[] = {&kvcBaseFile::Class};
kvcClassInfo kvcWin32File::Class = {kvClassWin32File, 1, kvWin32FileBases, "Win32File", kvCreate<kvcWin32File>, nullptr};

kvcWin32File::~kvcWin32File()
{
    // The result is lost here, so a writer that must know whether its data reached the file calls
    // Close itself first.
    Close();
}

kvcClassInfo* kvcWin32File::GetClass() const
{
    return &Class;
}

static const char* StreamMode(int32_t mode)
{
    switch (mode) {
    case kvFileRead:
        return "rb";
    case kvFileReadWrite:
    case kvFileReadWriteToo:
        return "r+b";
    case kvFileCreate:
        return "wb";
    default:
        return nullptr;
    }
}

int kvcWin32File::Open(const void* source, int32_t argument)
{
    // Runs before the arguments are checked, so even a refused Open leaves the previous file
    // closed.
    Close();
    const char* mode = StreamMode(argument);
    if (!source || !mode)
        return 2;
    stream = std::fopen(static_cast<const char*>(source), mode);
    if (!stream)
        return 2;
    long length = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0)
        length = std::ftell(stream);
    // size and position are 32-bit, so a file longer than INT32_MAX bytes is refused instead of
    // having its length cut.
    if (length < 0 || length > INT32_MAX || std::fseek(stream, 0, SEEK_SET) != 0) {
        Close();
        return 2;
    }
    size = int32_t(length);
    return 0;
}

int kvcWin32File::Close()
{
    // A failed write leaves the stream's error flag set; fclose fails when its last
    // buffered bytes cannot be written (a full disk).
    bool failed = false;
    if (stream) {
        // The flag is read first because the stream is gone after fclose; fclose stands left of
        // the || so that it runs even after an error.
        failed = std::ferror(stream) != 0;
        failed = std::fclose(stream) != 0 || failed;
    }
    stream = nullptr;
    size = 0;
    position = 0;
    return failed ? 2 : 0;
}

int kvcWin32File::Read(void* destination, int32_t count)
{
    if (!stream)
        return 2;
    if (count == 0)
        return 0;
    if (!destination || count < 0)
        return 2;
    size_t got = std::fread(destination, 1, size_t(count), stream);
    // A short read still moves position: asking for 16 bytes with 10 left adds 10 and returns 2.
    position += int32_t(got);
    return got == size_t(count) ? 0 : 2;
}

int kvcWin32File::Write(const void* source, int32_t count)
{
    if (!stream)
        return 2;
    if (count == 0)
        return 0;
    if (!source || count < 0)
        return 2;
    size_t put = std::fwrite(source, 1, size_t(count), stream);
    position += int32_t(put);
    // Only writing past the end grows the file: with size 100, 20 bytes written at 90 make it 110,
    // while the same write at 50 leaves it 100.
    if (position > size)
        size = position;
    return put == size_t(count) ? 0 : 2;
}

int kvcWin32File::Seek(int32_t offset, int origin)
{
    if (!stream)
        return 2;
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < kvSeekStart || origin > kvSeekEnd)
        return 2;
    int result = std::fseek(stream, offset, whence[origin]);
    // Asked even after a failed seek, so that position follows the stream and not the request.
    long now = std::ftell(stream);
    if (now >= 0 && now <= INT32_MAX)
        position = int32_t(now);
    return result == 0 ? 0 : 2;
}
