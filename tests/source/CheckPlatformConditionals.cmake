# cmake -DROOT=<source tree> -P CheckPlatformConditionals.cmake
# Fails when code outside platform/ chooses by operating system in the preprocessor
# (#if/#ifdef on _WIN32, __MINGW32__, __linux__ ...): the same source builds both targets
# and only platform/ differs between them (Emscripten is a system here too).
cmake_minimum_required(VERSION 3.25)
set(folders app engine music tools tests bench)
set(pattern "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)[^\n]*(_WIN32|_WIN64|__MINGW32__|__MINGW64__|__CYGWIN__|__linux__|__unix__|__APPLE__|__EMSCRIPTEN__)")

set(offenders "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.c
       ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.inl)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "${pattern}")
    file(RELATIVE_PATH name ${ROOT} ${source})
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      list(APPEND offenders "${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Operating-system conditionals outside platform/ (move the code behind "
    "a platform/ interface):\n  ${text}")
endif()
