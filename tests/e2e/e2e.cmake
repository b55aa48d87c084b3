# End-to-end tests of the booted image in QEMU, label e2e (ctest -LE e2e
# skips them). Every tests/e2e/test_NAME.py is one test, e2e.NAME, run as
#   python3 tests/e2e/test_NAME.py --build-dir BUILD
# A script that runs for minutes says so with a line "# ctest-labels: long"
# (or other labels, space-separated); ctest -LE long skips those.
#
# The tests boot the SSE2 program, which QEMU's default CPU gets. A script
# with a line "# ctest-x87: [ARGUMENTS]" also runs as e2e.NAME.x87 on a CPU
# without SSE2, which gets the x87 program, with those arguments (for
# unittest scripts, the test classes to run there).
#
# Every one of them needs an image that boots: e2e.first_boot runs first
# (tests/e2e/first_boot.py, a few seconds) and, where the image does not
# reach its first frame, ctest reports the rest as not run because of it
# instead of each waiting out its own timeout.
find_program(QEMU_I386 qemu-system-i386)
find_program(GDB_EXECUTABLE gdb)
if(NOT QEMU_I386 OR NOT GDB_EXECUTABLE)
  message(WARNING "qemu-system-i386 or gdb not found: the end-to-end tests are not registered")
  return()
endif()
add_test(NAME e2e.first_boot
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/first_boot.py --build-dir ${CMAKE_BINARY_DIR})
set_tests_properties(e2e.first_boot PROPERTIES LABELS e2e TIMEOUT 900 FIXTURES_SETUP e2e_first_boot)
file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
foreach(script ${E2E_TESTS})
  get_filename_component(name ${script} NAME_WE)
  string(REGEX REPLACE "^test_" "" name ${name})
  file(STRINGS ${script} label_lines REGEX "^# ctest-labels: ")
  set(labels e2e)
  foreach(line ${label_lines})
    string(REGEX REPLACE "^# ctest-labels: " "" extra "${line}")
    separate_arguments(extra)
    list(APPEND labels ${extra})
  endforeach()
  add_test(NAME e2e.${name} COMMAND ${Python3_EXECUTABLE} ${script} --build-dir ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e.${name} PROPERTIES LABELS "${labels}" TIMEOUT 1800
                       FIXTURES_REQUIRED e2e_first_boot)
  file(STRINGS ${script} x87_lines REGEX "^# ctest-x87:")
  if(x87_lines)
    string(REGEX REPLACE "^# ctest-x87: *" "" x87_arguments "${x87_lines}")
    separate_arguments(x87_arguments)
    add_test(NAME e2e.${name}.x87
      COMMAND ${Python3_EXECUTABLE} ${script} --build-dir ${CMAKE_BINARY_DIR} --program x87 ${x87_arguments})
    set_tests_properties(e2e.${name}.x87 PROPERTIES LABELS "${labels};x87" TIMEOUT 1800
                         FIXTURES_REQUIRED e2e_first_boot)
  endif()
endforeach()
