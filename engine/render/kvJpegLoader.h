// JpegLoader: one libjpeg (API 62) decompression over an engine file, with our own error
// manager (a fatal error long-jumps back and ends the decode) and our own source manager
// (one 4096-byte buffer). The result is an RGB buffer of width x height x 3 bytes.
#pragma once

#include "kvArray.h"
#include "kvcBaseFile.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

class JpegLoader {
public:
    JpegLoader() = default;
    JpegLoader(const JpegLoader&) = delete;
    JpegLoader& operator=(const JpegLoader&) = delete;
    ~JpegLoader();

    // Decodes the whole file into rgb. 0, or -1 on any failure (rgb then empty).
    int Load(kvcBaseFile* file);

    int32_t width = 0;
    int32_t height = 0;
    kvByteArray rgb;

private:
    struct ErrorManager {
        jpeg_error_mgr base;
        std::jmp_buf exit;
    };
    struct SourceManager {
        jpeg_source_mgr base;
        kvcBaseFile* file; // borrowed for the decode
        JOCTET* buffer;
        bool exhausted;
    };

    static void ErrorExit(j_common_ptr info);
    static void EmitMessage(j_common_ptr info, int level);
    static void OutputMessage(j_common_ptr info);
    static void FormatMessage(j_common_ptr info, char* text);
    static void ResetErrorManager(j_common_ptr info);
    static void InitSource(j_decompress_ptr info);
    static boolean FillInputBuffer(j_decompress_ptr info);
    static void SkipInputData(j_decompress_ptr info, long count);
    static void TermSource(j_decompress_ptr info);

    void InstallSource(kvcBaseFile* file);
    bool ReadPass();
    int Decode();

    jpeg_decompress_struct decompress = {};
    ErrorManager errors = {};
    SourceManager* source = nullptr;
    bool created = false;
};
