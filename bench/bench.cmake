# Benchmarks: every bench/NAME.cpp becomes build/bench_NAME_i386 (the x87
# program's code generation), build/bench_NAME_i386_sse2 (the SSE2 program's)
# and build/bench_NAME_native. They print figures; none of them is a test.
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(source ${BENCH_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  foreach(variant native i386 i386_sse2)
    add_executable(bench_${name}_${variant} ${source})
    target_link_libraries(bench_${name}_${variant} PRIVATE core_${variant})
    target_compile_options(bench_${name}_${variant} PRIVATE -O2 -g -Wall -Wextra)
    set_target_properties(bench_${name}_${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()
endforeach()
