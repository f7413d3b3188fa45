// Where a capture of the show goes, chosen by the output's name:
//   OUT.mp4, OUT.mkv  H.264 video and AAC sound, encoded by the ffmpeg program: the frames
//                     go through a pipe into a video-only file beside OUT, and once the
//                     show has ended ffmpeg joins it with the sound into OUT
//   OUT.png           the last frame alone (a still of the show)
//   OUT (any other)   a folder: frame000000.png, frame000001.png, ..., sound.wav and
//                     manifest.txt (what the folder holds). The frames, sound and manifest
//                     of an older capture there are removed first, so none is left beside
//                     the new ones; other files stay.
// Every output is complete or failed: files take their names only once whole (kvPartFile),
// a failure of the sound, of a frame or of the encoder fails the capture with its reason
// (the encoder's exit status and its last error line), and the temporary files beside OUT
// are removed whatever the end. A capture stopped by Ctrl-C ends as a shorter, complete one.
//
// The sound is the WAV file the capture sound back end writes (SoundPath); its failures are
// read from the back end (kvWaveOutCaptureError). Open and Close run on the main thread;
// WriteFrame on the render side, between them. The main thread reads the result of the
// frames only while the render side is idle; Failed may be read at any time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class kvCaptureWriter {
public:
    enum class Kind { Video, Still, Folder };

    ~kvCaptureWriter();

    // Checks that the output can be made (ffmpeg on the PATH for a video, the folder made
    // and cleared of an older capture) and starts the encoder. Ctrl-C is caught from here
    // on (kvInterrupt). False after one error line on stderr, which begins with the
    // program's name.
    bool Open(const char* program, const char* output, int width, int height, int fps);
    // The WAV file the sound back end is to write.
    const std::string& SoundPath() const { return soundPath; }

    // One frame, rows top first, 4 bytes a pixel: B, G, R, unused. Render side.
    void WriteFrame(const uint8_t* pixels, size_t pitch);
    // True once a frame could not be written (the encoder has stopped, the disk is full):
    // drawing more frames is wasted. Any thread.
    bool Failed() const { return failed.load(std::memory_order_acquire); }

    // Ends the output once the sound back end has closed its file: waits for the encoder
    // and joins the sound in, writes the still or the folder's manifest. False after one
    // error line naming what failed. After Ctrl-C (kvInterrupted) a capture that was
    // written says so on one line, with the frames it holds.
    bool Close();

private:
    bool StartEncoder();
    void ClearFolder() const;
    std::string FinishVideo();
    std::string WriteManifest() const;
    std::string EncoderFailure(const char* step, int code) const;
    void DropTemporaryFiles() const;

    Kind kind = Kind::Folder;
    const char* program = "";
    std::string output;
    std::string soundPath;
    std::string videoPath;   // the video-only file of a video capture
    std::string encoderLog;  // what ffmpeg says, beside OUT
    int width = 0, height = 0, fps = 0;
    std::FILE* encoder = nullptr; // the pipe into ffmpeg
    std::vector<uint8_t> still;   // the last frame of a still, tightly packed
    int32_t frames = 0;           // frames written (render side)
    std::atomic<bool> failed{false};
    std::string frameError;       // why the first failed frame failed (render side)
};
