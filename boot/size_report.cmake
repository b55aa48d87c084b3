# After demo.img is built: print each program's loaded and zero-initialised
# sizes and the top address it reaches above 16 MiB, and fail the build if
# the RAM the loader asks for (its "Not enough memory" message) does not
# cover a program and its stack. See tools/size_report.py.
#
# Attached to demo_image, a target that is never up to date, so the checks
# run on every build of it and a failing check fails every build. The
# figures are printed when they change; `cmake --build build --target
# size-report` prints them on request.

set(SIZE_REPORT_COMMAND
  ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/size_report.py
  --elf x87=$<TARGET_FILE:demo_x87.elf> --elf sse2=$<TARGET_FILE:demo_sse2.elf>
  --image ${CMAKE_BINARY_DIR}/demo.img
  --loader ${CMAKE_SOURCE_DIR}/boot/loader.asm)

add_custom_command(TARGET demo_image POST_BUILD
  COMMAND ${SIZE_REPORT_COMMAND} --remember ${CMAKE_BINARY_DIR}/size_report.txt
  VERBATIM)
add_custom_target(size-report
  COMMAND ${SIZE_REPORT_COMMAND}
  DEPENDS demo_image VERBATIM)
