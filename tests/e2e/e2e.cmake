# End-to-end tests of the booted image in QEMU; label e2e (ctest -LE e2e skips them).
find_program(QEMU_I386 qemu-system-i386)
if(QEMU_I386)
  add_test(NAME e2e.boot COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/test_boot.py
           --build-dir ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e.boot PROPERTIES LABELS e2e TIMEOUT 1500)
  add_test(NAME e2e.low_memory COMMAND ${Python3_EXECUTABLE}
           ${CMAKE_SOURCE_DIR}/tests/e2e/test_boot_low_memory.py --image ${CMAKE_BINARY_DIR}/demo.img)
  set_tests_properties(e2e.low_memory PROPERTIES LABELS e2e TIMEOUT 300)
else()
  message(WARNING "qemu-system-i386 not found: the end-to-end tests are not registered")
endif()

find_program(GDB_EXECUTABLE gdb)
if(QEMU_I386 AND GDB_EXECUTABLE)
  add_test(NAME e2e.state_across_tick COMMAND ${Python3_EXECUTABLE}
           ${CMAKE_SOURCE_DIR}/tests/e2e/test_state_across_tick.py --build-dir ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e.state_across_tick PROPERTIES LABELS e2e TIMEOUT 300)
endif()
