# The WebAssembly build (Emscripten), included by the top level when EMSCRIPTEN is set:
#   emcmake cmake -S . -B build-web -DKV_HOST_TOOLS_DIR=$PWD/build/tools \
#         "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch"
# scripts/web-setup prepares the sysroot it names (KV_WEB_SYSROOT, default
# <build>/sysroot): zlib, libpng and libjpeg built for the web.

if(NOT KV_WEB_SYSROOT)
  set(KV_WEB_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${KV_WEB_SYSROOT})
set(ZLIB_ROOT ${KV_WEB_SYSROOT})

# Threads everywhere: an object built without -pthread gets thread-unsafe statics, and a
# mixed link fails. Programs have a fixed heap (a growable one makes JavaScript's view of a
# shared heap slow) and start their workers with the page, since a thread that starts and
# is joined before the main thread yields needs one waiting.
# (In the flags, not the compile options: folders of others' code drop ours.)
string(APPEND CMAKE_C_FLAGS " -pthread")
string(APPEND CMAKE_CXX_FLAGS " -pthread")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -pthread -sINITIAL_MEMORY=268435456 -sPTHREAD_POOL_SIZE=4")

# Test programs and tools run under node on the real file system and end with main.
function(kv_web_node_program target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node,worker)
endfunction()
