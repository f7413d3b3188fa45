/*
 * Turns a stream of frames and a WAV file into a video, a still or a folder of pictures. Open
 * picks the kind from the output's name and sets the paths the other methods rely on; WriteFrame
 * then pipes, keeps or saves each frame, and Close finishes the output and reports one error.
 * Failures travel as text, where an empty string means success, and the first one found is the one
 * printed. A failed frame sets an atomic flag that the frame loop can poll, while its reason waits
 * in frameError for Close.
 */
#include "kvCaptureWriter.h"

#include "kvInterrupt.h"
#include "kvPartFile.h"
#include "kvPngFile.h"
#include "kvProcess.h"
#include "kvWaveOut.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

const char kvManifestName[] = "manifest.txt";
const char kvSoundName[] = "sound.wav";

std::string Quote(const std::string& text)
{
    return kvProcessQuote(text.c_str());
}

// H.264 needs even sizes for its 4:2:0 colour planes: an odd edge gets one black line.
const char kvEvenSizeFilter[] = "pad=ceil(iw/2)*2:ceil(ih/2)*2";

// A frame of a capture folder: "frame", at least six digits, ".png" (and its part).
bool IsFrameName(const std::string& name)
{
    // "frame000012.png" has 15 characters, the shortest name accepted; its first non-digit after
    // "frame" is at 11 = 15 - 4, where ".png" starts. "frame12.png" is too short, and
    // "frame00001a.png" stops at 10, so both are left alone.
    std::string stem = name;
    if (stem.ends_with(".part"))
        stem.resize(stem.size() - 5);
    if (stem.size() < 15 || stem.compare(0, 5, "frame") != 0 || !stem.ends_with(".png"))
        return false;
    return stem.find_first_not_of("0123456789", 5) == stem.size() - 4;
}

// The last line with any text of a file, or "".
std::string LastLine(const std::string& path)
{
    // A file that cannot be opened yields no lines and so gives "".
    std::ifstream file(path);
    std::string line, last;
    while (std::getline(file, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            last = line;
    return last;
}

} // namespace

kvCaptureWriter::~kvCaptureWriter()
{
    // The pipe is still open here only if FinishVideo has not run. It is closed before the files
    // are removed, since ffmpeg is writing to them. After a normal Close the second removal finds
    // nothing to do.
    if (encoder)
        kvProcessCloseInputPipe(encoder);
    DropTemporaryFiles();
}

bool kvCaptureWriter::Open(const char* programName, const char* outputName, int w, int h, int framesPerSecond)
{
    program = programName;
    output = outputName;
    width = w;
    height = h;
    fps = framesPerSecond;
    kvInterruptCatch();
    // The temporary names are the whole output name with a suffix, so they lie beside it: show.mp4
    // gives show.mp4.video.mkv, show.mp4.sound.wav and show.mp4.encoder.log.
    if (output.ends_with(".mp4") || output.ends_with(".mkv")) {
        kind = Kind::Video;
        videoPath = output + ".video.mkv";
        soundPath = output + ".sound.wav";
        encoderLog = output + ".encoder.log";
        return StartEncoder();
    }
    if (output.ends_with(".png")) {
        kind = Kind::Still;
        soundPath = output + ".sound.wav";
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
    ClearFolder();
    soundPath = (std::filesystem::path(output) / kvSoundName).string();
    return true;
}

void kvCaptureWriter::ClearFolder() const
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(output, error)) {
        const std::string name = entry.path().filename().string();
        // Part files are matched too, so the leavings of a capture that was cut short also go.
        // Removal errors are ignored, and a directory with a matching name stays.
        const bool ours = IsFrameName(name) || name == kvSoundName || name == kvManifestName ||
                          name == kvPartName(kvSoundName) || name == kvPartName(kvManifestName);
        std::error_code ignored;
        if (ours && entry.is_regular_file(ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}

bool kvCaptureWriter::StartEncoder()
{
    // The suggested folder is the output without its four-character extension: "show" for
    // show.mp4.
    if (!kvProcessFindProgram("ffmpeg")) {
        std::fprintf(stderr,
                     "%s: writing '%s' needs the ffmpeg program, which is not on the PATH (install ffmpeg, or "
                     "capture to a folder of PNG frames and a WAV: --capture %s)\n",
                     program, output.c_str(), output.substr(0, output.size() - 4).c_str());
        return false;
    }
    char size[32], rate[16];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::snprintf(rate, sizeof rate, "%d", fps);
    // bgr0 matches the byte order WriteFrame is given, and "-i -" reads the frames from the pipe.
    // Raw video carries no header, so size and rate must be stated here. Error output goes to the
    // log, from which EncoderFailure takes its last line.
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f rawvideo -pix_fmt bgr0 -s " +
                                std::string(size) + " -r " + rate + " -i - -vf " + Quote(kvEvenSizeFilter) +
                                " -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -f matroska " +
                                Quote(videoPath) + " 2>" + Quote(encoderLog);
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
    // Once a frame has failed, later ones are no longer piped or saved, though they are still
    // counted.
    bool ok = !failed.load(std::memory_order_relaxed);
    switch (kind) {
    case Kind::Video:
        // Rows go one by one because pitch may be larger than a row's pixels. A short write means
        // that the pipe no longer takes data.
        for (int y = 0; y < height && ok; ++y)
            ok = std::fwrite(pixels + size_t(y) * pitch, 1, rowBytes, encoder) == rowBytes;
        if (!ok && frameError.empty())
            frameError = "the encoder stopped taking frames";
        break;
    case Kind::Still:
        // Each frame overwrites the one before, so the last one drawn is what Close saves.
        for (int y = 0; y < height; ++y)
            std::memcpy(&still[size_t(y) * rowBytes], pixels + size_t(y) * pitch, rowBytes);
        break;
    case Kind::Folder: {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", int(frames));
        const std::string path = (std::filesystem::path(output) / name).string();
        // Cleared first so that an old errno is not given as the reason; if it is still 0 after a
        // failure, the message names just the path.
        errno = 0;
        if (ok && !kvWritePng(path.c_str(), {width, height, pixels, pitch, kvPngPixels::Bgrx})) {
            ok = false;
            frameError = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
        }
        break;
    }
    }
    // The release store pairs with the acquire load in Failed, which other threads may call.
    if (!ok)
        failed.store(true, std::memory_order_release);
    ++frames;
}

std::string kvCaptureWriter::EncoderFailure(const char* step, int code) const
{
    // A negative code is reported as a signal, any other as an exit code: code 1 here gives
    // "ffmpeg failed encoding the frames with exit code 1", then a colon and the log's last line
    // if there is one.
    const std::string said = LastLine(encoderLog);
    std::string text = code < 0 ? std::string("ffmpeg was ended ") + step + " (killed by a signal)"
                                : std::string("ffmpeg failed ") + step + " with exit code " + std::to_string(code);
    return said.empty() ? text : text + ": " + said;
}

std::string kvCaptureWriter::FinishVideo()
{
    // Closing the pipe ends ffmpeg's input and yields its exit code; the null keeps the destructor
    // from closing it again. A bad exit code is reported ahead of frameError, as the log says more
    // than that the pipe broke.
    const int encoded = kvProcessCloseInputPipe(encoder);
    encoder = nullptr;
    if (encoded != 0)
        return EncoderFailure("encoding the frames", encoded);
    if (!frameError.empty())
        return frameError;
    if (frames == 0)
        return "no frame was drawn";
    // Named by OUT's extension, written under its part name, renamed once ffmpeg is done.
    const std::string part = kvPartName(output);
    // The video stream is copied as it is and only the sound is encoded. The container is stated
    // with -f, so it does not hang on the part file's name. The log is overwritten, so a failure
    // here quotes this run.
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -i " + Quote(videoPath) + " -i " +
                                Quote(soundPath) + " -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k -f " +
                                (output.ends_with(".mp4") ? "mp4 " : "matroska ") + Quote(part) + " 2>" +
                                Quote(encoderLog);
    if (const int joined = kvProcessRunCommand(command.c_str()); joined != 0) {
        kvDropPart(output);
        return EncoderFailure("joining the sound", joined);
    }
    return kvCommitPart(output);
}

std::string kvCaptureWriter::WriteManifest() const
{
    const std::string path = (std::filesystem::path(output) / kvManifestName).string();
    // Every field is a 32-bit count or a ratio of two: the text fits with room to spare.
    char text[256];
    // 90 frames at 60 frames per second are listed as "seconds 1.500".
    const int length = std::snprintf(text, sizeof text,
                                     "frames %d\nfps %d\nsize %dx%d\nseconds %.3f\nfirst frame000000.png\nsound %s\n",
                                     int(frames), fps, width, height, double(frames) / fps, kvSoundName);
    errno = 0;
    if (!kvWriteWholeFile(path, text, size_t(length)))
        return "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return {};
}

void kvCaptureWriter::DropTemporaryFiles() const
{
    for (const std::string* path : {&videoPath, &encoderLog})
        if (!path->empty())
            std::remove(path->c_str());
    // In a folder capture the WAV is part of the result and stays; for a video or a still it was
    // only a means.
    if (kind != Kind::Folder && !soundPath.empty())
        std::remove(soundPath.c_str());
}

bool kvCaptureWriter::Close()
{
    // FinishVideo runs even when the sound has failed, because the encoder must still be ended,
    // but the sound's error is the one kept. The still and the manifest are written only if
    // nothing has failed so far, so a manifest marks a complete folder.
    std::string error = kvWaveOutCaptureError();
    if (kind == Kind::Video) {
        const std::string video = FinishVideo();
        if (error.empty())
            error = video;
    }
    if (error.empty())
        error = frameError;
    if (error.empty() && frames == 0)
        error = "no frame was drawn";
    if (error.empty() && kind == Kind::Still) {
        errno = 0;
        if (!kvWritePng(output.c_str(), {width, height, still.data(), size_t(width) * 4, kvPngPixels::Bgrx}))
            error = "cannot write " + output + (errno ? std::string(": ") + std::strerror(errno) : "");
    }
    if (error.empty() && kind == Kind::Folder)
        error = WriteManifest();
    // This comes after FinishVideo, which may need the encoder's log for its message.
    DropTemporaryFiles();
    if (!error.empty()) {
        std::fprintf(stderr, "%s: cannot write the capture '%s': %s\n", program, output.c_str(), error.c_str());
        return false;
    }
    if (kvInterrupted())
        std::fprintf(stderr, "%s: stopped by Ctrl-C: wrote %s, %d frames (%.2f s)\n", program, output.c_str(),
                     int(frames), double(frames) / fps);
    return true;
}
