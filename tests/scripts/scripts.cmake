# The scripts' command lines (tools/*.sh), label scripts: usage, unknown
# arguments, no side effects before the arguments are understood, and
# make_video.sh's short run.
set(SCRIPTS_TEST_ARGUMENTS --build-dir ${CMAKE_BINARY_DIR})
find_program(FFMPEG_PROGRAM ffmpeg)
if(TARGET frameshot AND FFMPEG_PROGRAM)
  list(APPEND SCRIPTS_TEST_ARGUMENTS --video)
else()
  message(STATUS "frameshot or ffmpeg missing: the scripts test makes no video")
endif()
add_test(NAME scripts.command_lines
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/test_scripts.py ${SCRIPTS_TEST_ARGUMENTS})
set_tests_properties(scripts.command_lines PROPERTIES LABELS scripts TIMEOUT 300)
