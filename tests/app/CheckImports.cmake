# cmake -DOBJDUMP=... -DPROGRAM=x.exe [-DSUBSYSTEM="Windows GUI"] [-DREQUIRED="comctl32.dll;..."]
#       -P CheckImports.cmake
# Fails when PROGRAM imports a DLL that is not part of Windows itself (a compiler runtime
# such as libgcc_s_dw2-1.dll or libwinpthread-1.dll, or any third-party library), when it
# lacks one of the REQUIRED imports, or when its subsystem is not SUBSYSTEM.
cmake_minimum_required(VERSION 3.25)
set(system_dlls
  advapi32.dll comctl32.dll comdlg32.dll d3d9.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll
  ole32.dll oleaut32.dll shell32.dll user32.dll version.dll winmm.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "${PROGRAM} shows no import table")
endif()
set(foreign "")
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  message(STATUS "imports ${dll}")
  if(NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
    list(APPEND foreign ${dll})
  endif()
endforeach()
foreach(dll IN LISTS REQUIRED)
  string(TOLOWER "${dll}" lower)
  string(TOLOWER "${lines}" imported)
  if(NOT imported MATCHES "dll name: ${lower}")
    message(FATAL_ERROR "${PROGRAM} does not import ${dll}")
  endif()
endforeach()
if(SUBSYSTEM AND NOT dump MATCHES "Subsystem[^\n]*\\(${SUBSYSTEM}\\)")
  string(REGEX MATCH "Subsystem[ \t]+[^\n]*" found "${dump}")
  message(FATAL_ERROR "${PROGRAM} is not a ${SUBSYSTEM} program: ${found}")
endif()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that Windows does not have: ${foreign}")
endif()
