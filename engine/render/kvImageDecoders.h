// The image decoders behind kvcBitmap::DecodeImage. Each reads an open engine file and
// fills the bitmap's width, height, format, mip count and bytes; 0 on success, non-zero on
// failure, and a failed decode always leaves width or height 0.
#pragma once

class kvcBitmap;
class kvcBaseFile;

using kvImageDecoder = int (*)(kvcBitmap* bitmap, kvcBaseFile* file);

// The stored Direct3D format with its whole mip chain.
int DecodeDds(kvcBitmap* bitmap, kvcBaseFile* file);
// One level of D3DFMT_A8R8G8B8 pixels (bytes blue, green, red, alpha) each.
int DecodeTga(kvcBitmap* bitmap, kvcBaseFile* file);
int DecodeBmp(kvcBitmap* bitmap, kvcBaseFile* file);
int DecodeJpeg(kvcBitmap* bitmap, kvcBaseFile* file);
int DecodePng(kvcBitmap* bitmap, kvcBaseFile* file);

// What every single-level decoder does on success: format A8R8G8B8, and a stored mip
// count above 1 becomes 0 so that the device builds the chain.
void kvSetSingleLevel(kvcBitmap* bitmap, int width, int height);
