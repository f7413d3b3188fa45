# Runs one program and checks its exit code and what it says (stdout and stderr together).
#   cmake -DCODE=<exit code> -DEXPECT=<regular expression> -DCOMMAND=<words, | between them>
#         -P CheckExit.cmake
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result STREQUAL "${CODE}")
  message(FATAL_ERROR "exit code ${result}, not ${CODE}; it said:\n${out}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match '${EXPECT}':\n${out}")
endif()
