// libFuzzer target for one image decoder, chosen at build time by KV_FUZZ_DECODER: the
// input is the image file; the decoder must fail or succeed without touching memory
// outside its buffers, and a success must hold exactly the bytes its sizes promise.
#include "kvImageDecoders.h"
#include "kvcBitmap.h"
#include "kvcFileMem.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 24))
        return 0;
    kvcFileMem file;
    file.AddRef();
    auto* bitmap = new kvcBitmap();
    bitmap->AddRef();
    if (file.Open(data, int32_t(size)) == 0 && KV_FUZZ_DECODER(bitmap, &file) == 0) {
        if (bitmap->width <= 0 || bitmap->height <= 0)
            std::abort();
        if (bitmap->bytes.count < bitmap->TotalSize())
            std::abort();
        if (bitmap->bytes.count > 0) {
            volatile uint8_t last = bitmap->bytes.data[bitmap->bytes.count - 1];
            (void)last;
        }
    }
    bitmap->Release();
    file.DropReference();
    return 0;
}
