// kvcDxnsGfx: the Direct3D 9 graphics device. It creates the window and the device with
// the show's default states and shared quad index buffer, and hands each frame to a
// render worker that draws the held scene and presents it (inline on one processor).
// The worker is one thread for the device's life, woken by each hand-over, so that a
// frame costs no thread creation (and no allocation) on either side.
#pragma once

#include "kvD3D9.h"
#include "kvcGfx.h"

#include <atomic>

struct kvThread;

// Bits of kvDisplaySettings::flags.
constexpr int32_t kvDisplayFullScreen = 1;
constexpr int32_t kvDisplayWaitForRetrace = 2;
constexpr int32_t kvDisplayDesktopSized = 4;

// The show's device behaviour: mixed vertex processing (software where the hardware has no
// transform and lighting), and safe to call from the main thread and the render worker.
constexpr int32_t kvDeviceBehaviour = D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;

// The display settings the driver chooses, field for field the device's settings.
struct kvDisplaySettings {
    int32_t flags;      // bit 0 full screen, bit 1 wait for the vertical retrace, bit 2 desktop-sized
    int32_t width;      // back buffer (full screen, or window without bit 2)
    int32_t height;
    int32_t behaviour;  // D3DCREATE_* flags
    HWND window;        // an external window, or null to create one
    const char* title;  // window title, or null for "kv"
};

// Called on the render side with the device after each frame is drawn and before it is
// presented: a capture reads the frame back here, because after a discarding Present the
// back buffer's content is undefined (Wine's reads as zeros).
using kvFrameReader = void (*)(void* user, IDirect3DDevice9* device);

class kvcDxnsGfx : public kvcGfx {
public:
    static kvcClassInfo Class;

    kvcDxnsGfx() = default;
    ~kvcDxnsGfx() override;

    kvcClassInfo* GetClass() const override;

    // Creates the window (unless external) and the device, fills the quad index buffer and
    // sets the default sampler, stage and render states. 0, or 3 on any failure. Main thread.
    int InitDevice(const kvDisplaySettings& settings);
    // Waits for the previous frame, tests the device's cooperative level, lets the scene
    // copy its render state, holds it and starts the worker that draws and presents it
    // (inline on one processor). A lost device draws nothing: it waits a little each frame
    // and, once it may be reset, releases the scene's device objects (the default pool's
    // included), resets with the same parameters and creates them again. Main thread.
    void RenderScene(kvcScene* scene, float* timeOut) override;
    // Stores the rectangle as the current viewport and sets it on the device (truncated to
    // whole pixels, depth 0..1). Render side, or main thread while it is idle.
    void SetViewportRect(const kvRect& rect);
    // A managed texture with an automatically generated chain when levels is 0. 0 or 3.
    int CreateDeviceTexture(int32_t width, int32_t height, int32_t levels, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DTexture9** texture);
    // The defaults every frame starts from (fog off, depth on, lighting, clockwise culling,
    // specular, no blending, alpha test function greater, lights off).
    void SetDefaultRenderStates();

    int32_t multiprocessor = 0;
    IDirect3D9* direct3d = nullptr;    // owned
    IDirect3DDevice9* device = nullptr; // owned
    HWND window = nullptr;              // owned unless it is the external window
    int32_t flags = kvDisplayDesktopSized;
    int32_t width = 640;
    int32_t height = 480;
    int32_t behaviour = kvDeviceBehaviour;
    HWND externalWindow = nullptr;      // not owned
    const char* title = nullptr;        // not owned: the settings' text
    kvcScene* heldScene = nullptr;      // counted: the scene of the frame being (or last) drawn
    IDirect3DIndexBuffer9* quadIndexBuffer = nullptr; // owned
    // Owned: the settings a line draw changes, captured and applied around each one
    // (kvcDxnsMeshLines::RecordLineStates). Render side use.
    IDirect3DStateBlock9* lineStateBlock = nullptr;
    int32_t backBufferWidth = 0;        // as created
    int32_t backBufferHeight = 0;
    D3DPRESENT_PARAMETERS presentParameters = {}; // as created, for a reset
    int32_t deviceResets = 0;           // resets after a lost device (main thread)
    // Set on the main thread while the render side is idle; called by the render side.
    kvFrameReader frameReader = nullptr;
    void* frameReaderUser = nullptr;

private:
    // Draws the held scene, lets the frame reader see it and presents it; clears busy
    // last. Render side.
    void PresentFrame();
    void DrawHeldScene();
    // False while the device is lost, or when its reset failed. Main thread, render side idle.
    bool DeviceReady(kvcScene* scene);
    bool ResetDevice(kvcScene* scene);
    // The sampler, stage and render states every device starts with (and has after a reset).
    void SetDeviceDefaults();
    // The worker: waits for each handed-over frame and presents it, until stopped.
    static void WorkerEntry(void* device);
    void WorkerLoop();
    void StopWorker();
    int ChooseDepthFormat(D3DFORMAT* format);
    int FillQuadIndexBuffer();
    void DropWindow();

    kvThread* worker = nullptr; // started by the first hand-over, joined at destruction
    // Frames handed over (main thread, release, wrapping) and a request to end (main
    // thread, which then also counts one more hand-over to wake the worker); the worker
    // counts the frames it has drawn itself and waits on handedOver.
    std::atomic<int32_t> handedOver{0};
    std::atomic<bool> stopping{false};
};

// How long a frame waits while the device is lost, before it is tested again.
constexpr int kvLostDeviceWaitMilliseconds = 10;

// Number of quads the shared index buffer draws: 6 indices each, 16-bit.
constexpr int32_t kvQuadCount = 16383;
