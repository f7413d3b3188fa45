// Where a capture of the show goes, chosen by the output's name:
//   OUT.mp4, OUT.mkv  H.264 video and AAC sound, encoded by the ffmpeg program: the frames
//                     go through a pipe into a video-only file beside OUT, and once the
//                     show has ended ffmpeg joins it with the sound into OUT
//   OUT.png           the last frame alone (a still of the show)
//   OUT (any other)   a folder: frame000000.png, frame000001.png, ... and sound.wav
// The sound is the WAV file the capture sound back end writes (SoundPath). Open and Close
// run on the main thread; WriteFrame on the render side, between them. The main thread
// reads the result of the frames only while the render side is idle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class kvCaptureWriter {
public:
    enum class Kind { Video, Still, Folder };

    ~kvCaptureWriter();

    // Checks that the output can be made (ffmpeg on the PATH for a video, the folder made)
    // and starts the encoder. False after one error line on stderr, which begins with the
    // program's name.
    bool Open(const char* program, const char* output, int width, int height, int fps);
    // The WAV file the sound back end is to write.
    const std::string& SoundPath() const { return soundPath; }

    // One frame, rows top first, 4 bytes a pixel: B, G, R, unused. Render side.
    void WriteFrame(const uint8_t* pixels, size_t pitch);
    // Ends the output once the sound back end has closed its file: waits for the encoder
    // and joins the sound in, or writes the still. False after one error line.
    bool Close();

private:
    bool StartEncoder();
    bool JoinSound();
    void DropTemporaryFiles();

    Kind kind = Kind::Folder;
    const char* program = "";
    std::string output;
    std::string soundPath;
    std::string videoPath; // the video-only file of a video capture
    int width = 0, height = 0, fps = 0;
    std::FILE* encoder = nullptr; // the pipe into ffmpeg
    std::vector<uint8_t> still;   // the last frame of a still, tightly packed
    int32_t frames = 0;           // frames written (render side)
    bool failed = false;          // a frame could not be written (render side)
};
