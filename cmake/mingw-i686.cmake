# Cross-compiles the 32-bit Windows executable with mingw-w64 on Debian:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
#         -DKV_HOST_TOOLS_DIR=$PWD/build/tools
# scripts/windows-setup prepares what it names: the compilers, Wine and its private prefix
# (KV_WINE_ROOT, default <build>/wine) and the sysroot with libpng and libjpeg
# (KV_WIN32_SYSROOT, default <build>/sysroot).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(kv_triple i686-w64-mingw32)
# The POSIX thread model: GCC 12's default win32 model has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${kv_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kv_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${kv_triple}-windres)

# SSE2 arithmetic as on 64-bit Linux: x87's wider intermediates would round differently on
# the two targets. (With SSE on, this compiler realigns the stack where Windows leaves it
# 4-byte aligned.) printf and friends follow C99 (%zu, %lld) in every file, not only where
# a C++ header happened to ask for it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -D__USE_MINGW_ANSI_STDIO=1")

# The runtime (libgcc, libstdc++, winpthread) goes into the exe: it imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

if(NOT KV_WIN32_SYSROOT)
  set(KV_WIN32_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
endif()
if(NOT KV_WINE_ROOT)
  set(KV_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KV_WIN32_SYSROOT KV_WINE_ROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${kv_triple} ${KV_WIN32_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian's mingw zlib ships a DLL import library next to the static one.
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs (ctest, gtest_discover_tests) run under Wine in the private prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/kv-wine ${KV_WINE_ROOT})
