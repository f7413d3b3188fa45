// The on-screen line of the show (F1 or H): song position, row, time and frames per
// second, drawn with the engine's own text frame in the font the show's scene carries.
// Main thread; the frame lives in the scene's frame list (the scene holds its reference).
#pragma once

#include <cstdint>

class kvcFrameText;
class kvcScene;

class kvShowInfo {
public:
    // Adds the (empty) line to the scene, with the font of the scene's first text frame.
    // Before the scene's device objects are made. Without such a font there is no line.
    void Attach(kvcScene* scene);
    void Detach() { frame = nullptr; }
    // Once per frame: the line's text, or an empty line when it is hidden. Allocates only
    // while the line is shown.
    void Show(bool shown, int position, int row, int64_t songFrame, float timeStep, bool paused, bool looping);

private:
    void SetText(const char* text);

    kvcFrameText* frame = nullptr; // not counted: the scene holds it
    float framesPerSecond = 0;     // smoothed
    bool empty = true;
};
