/*
 * Turns the frames and sound of one capture into a video, a single picture or a folder of
 * pictures. Open picks the kind from the output's name and sets the paths; after that, WriteFrame,
 * Close and the clean-up branch on it. A failed write sets a flag that stays set, and Close takes
 * it into account when it decides whether the capture succeeded. For a video, Close must end the
 * encoder before it joins the sound, since the join reads the file the encoder writes.
 */
#include "kvCaptureWriter.h"

#include "kvPngFile.h"
#include "kvProcess.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Exact and case-sensitive, so "OUT.MP4" is no video name and becomes a folder. The length test
// comes first because text.size() - length would wrap round for a text shorter than the tail.
bool EndsWith(const std::string& text, const char* tail)
{
    const size_t length = std::strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

std::string Quote(const std::string& text)
{
    return kvProcessQuote(text.c_str());
}

// H.264 needs even sizes for its 4:2:0 colour planes: an odd edge gets one black line.
const char kvEvenSizeFilter[] = "pad=ceil(iw/2)*2:ceil(ih/2)*2";

} // namespace

// Ends the encoder when Close never ran; Close sets the pipe to null, so it is not closed twice.
kvCaptureWriter::~kvCaptureWriter()
{
    if (encoder)
        kvProcessCloseInputPipe(encoder);
}

bool kvCaptureWriter::Open(const char* programName, const char* outputName, int w, int h, int framesPerSecond)
{
    // Only the pointer is kept, so the caller's string must outlive the writer; the output name is
    // copied.
    program = programName;
    output = outputName;
    width = w;
    height = h;
    fps = framesPerSecond;
    if (EndsWith(output, ".mp4") || EndsWith(output, ".mkv")) {
        kind = Kind::Video;
        videoPath = output + ".video.mkv";
        soundPath = output + ".sound.wav";
        return StartEncoder();
    }
    if (EndsWith(output, ".png")) {
        kind = Kind::Still;
        soundPath = output + ".sound.wav";
        // Sized once here so that WriteFrame can copy rows straight in: 640x480 takes 1,228,800
        // bytes.
        still.resize(size_t(width) * size_t(height) * 4);
        return true;
    }
    kind = Kind::Folder;
    std::error_code error;
    std::filesystem::create_directories(output, error);
    if (error || !std::filesystem::is_directory(output)) {
        std::fprintf(stderr, "%s: cannot make the folder '%s'\n", program, output.c_str());
        return false;
    }
    soundPath = (std::filesystem::path(output) / "sound.wav").string();
    return true;
}

bool kvCaptureWriter::StartEncoder()
{
    if (!kvProcessFindProgram("ffmpeg")) {
        // Both video endings are four characters long, so cutting four turns "show.mp4" into the
        // folder name "show".
        std::fprintf(stderr,
                     "%s: writing '%s' needs the ffmpeg program, which is not on the PATH (install ffmpeg, or "
                     "capture to a folder of PNG frames and a WAV: --capture %s)\n",
                     program, output.c_str(), output.substr(0, output.size() - 4).c_str());
        return false;
    }
    char size[32], rate[16];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::snprintf(rate, sizeof rate, "%d", fps);
    // Raw video has no header, so size, rate and pixel order must be given here and must match the
    // bytes WriteFrame sends.
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgr0 -s " +
                                std::string(size) + " -r " + rate + " -i - -vf " + Quote(kvEvenSizeFilter) +
                                " -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -f matroska " +
                                Quote(videoPath);
    encoder = kvProcessOpenInputPipe(command.c_str());
    if (!encoder) {
        std::fprintf(stderr, "%s: cannot start ffmpeg\n", program);
        return false;
    }
    return true;
}

void kvCaptureWriter::WriteFrame(const uint8_t* pixels, size_t pitch)
{
    const size_t rowBytes = size_t(width) * 4;
    switch (kind) {
    case Kind::Video:
        // Goes row by row because the pitch may exceed the row: at width 640 a row is 2560 bytes,
        // and any padding sent along would shift the rest of the picture. A short write ends this
        // frame and skips the later ones.
        for (int y = 0; y < height && !failed; ++y)
            failed = std::fwrite(pixels + size_t(y) * pitch, 1, rowBytes, encoder) != rowBytes;
        break;
    case Kind::Still:
        for (int y = 0; y < height; ++y)
            std::memcpy(&still[size_t(y) * rowBytes], pixels + size_t(y) * pitch, rowBytes);
        break;
    case Kind::Folder: {
        char name[32];
        // The number is taken before the count goes up, so the first file is frame000000.png.
        std::snprintf(name, sizeof name, "frame%06d.png", int(frames));
        const std::string path = (std::filesystem::path(output) / name).string();
        failed = failed || !kvWritePng(path.c_str(), {width, height, pixels, pitch, kvPngPixels::Bgrx});
        break;
    }
    }
    ++frames;
}

// Copies the encoded picture unchanged and encodes only the sound, so the join costs no picture
// quality.
bool kvCaptureWriter::JoinSound()
{
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -i " + Quote(videoPath) + " -i " +
                                Quote(soundPath) + " -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k " +
                                Quote(output);
    return kvProcessRunCommand(command.c_str()) == 0;
}

// In a folder capture sound.wav is part of the result and stays; for the other kinds it is only a
// stepping stone.
void kvCaptureWriter::DropTemporaryFiles()
{
    if (!videoPath.empty())
        std::remove(videoPath.c_str());
    if (kind != Kind::Folder)
        std::remove(soundPath.c_str());
}

bool kvCaptureWriter::Close()
{
    bool ok = !failed && frames > 0;
    if (kind == Kind::Video) {
        // Closing the pipe tells ffmpeg that the frames have ended. This happens even after a
        // failed write; only the join is skipped then.
        const int encoded = kvProcessCloseInputPipe(encoder);
        encoder = nullptr;
        ok = ok && encoded == 0 && JoinSound();
    } else if (kind == Kind::Still && ok) {
        ok = kvWritePng(output.c_str(), {width, height, still.data(), size_t(width) * 4, kvPngPixels::Bgrx});
    }
    DropTemporaryFiles();
    if (!ok)
        std::fprintf(stderr, "%s: cannot write the capture '%s'%s\n", program, output.c_str(),
                     frames == 0 ? " (no frame was drawn)" : "");
    return ok;
}
