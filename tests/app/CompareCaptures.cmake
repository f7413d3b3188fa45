# The two targets draw the same show: the Windows exe (under Wine, with Wine's Direct3D 9)
# captures a few seconds to a folder, the native kvsnapshot (our Direct3D 9 layer over
# OpenGL) draws the same frames, and kvframediff compares them. Measured: mean differences
# of at most 0.002 of 255, never more than 1 in one value (Mesa rasterises both); the
# tolerance leaves room for other Mesa versions.
#   cmake -DRUN=<wine command, | between words> -DEXE=glimmerdrop.exe -DSNAPSHOT=kvsnapshot
#         -DDIFF=kvframediff -DOUT=<work folder> -P CompareCaptures.cmake
set(size 320x180)
set(frames 0 59 130 239)
set(tolerance 0.05)

string(REPLACE "|" ";" run "${RUN}")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${run} ${EXE} --capture ${OUT}/windows --mode ${size} --seconds 4
                RESULT_VARIABLE result OUTPUT_FILE ${OUT}/windows.log ERROR_FILE ${OUT}/windows.log)
if(NOT result EQUAL 0)
  file(READ ${OUT}/windows.log log)
  message(FATAL_ERROR "the Windows capture failed (${result}): ${log}")
endif()
foreach(frame IN LISTS frames)
  math(EXPR count "${frame} + 1")
  execute_process(COMMAND ${SNAPSHOT} --frames ${count} --mode ${size} ${OUT}/linux${frame}.png
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "kvsnapshot --frames ${count} failed (${result})")
  endif()
  string(LENGTH "${frame}" digits)
  math(EXPR zeros "6 - ${digits}")
  string(REPEAT 0 ${zeros} padding)
  execute_process(COMMAND ${DIFF} ${OUT}/windows/frame${padding}${frame}.png ${OUT}/linux${frame}.png
                          --tolerance ${tolerance}
                  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  string(STRIP "${said}" said)
  message(STATUS "frame ${frame}: ${said}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "frame ${frame} differs between the targets beyond ${tolerance}: ${said}")
  endif()
endforeach()
