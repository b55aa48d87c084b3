# build/web: the programme on a web page. The core and the simulated PC,
# compiled by clang for WebAssembly (freestanding, no C library) into
# build/web/demo.wasm, beside the page (index.html) and its script (demo.js).
#   cd build/web && python3 -m http.server    then open http://127.0.0.1:8000/
#
# Built with `all` when Debian's clang and lld (wasm-ld) are there, as the
# CD image is when xorriso is; the project's compiler stays g++, so clang
# runs from custom commands here. The page's tests (label web) need
# chromium as well.

# Scene 5 as the web build computes it, in double (host/web/platform/wide_real.h),
# under its own unit tests: natively, by g++, whose double arithmetic is
# WebAssembly's. The test's own objects come first, so the 80-bit copy of
# the scene in core_native is never linked in.
add_executable(tests_mandelbrot_double tests/unit/mandelbrot_test.cpp
  demo/mandelbrot/explorer.cpp demo/mandelbrot/escape.cpp demo/mandelbrot/escape_fast.cpp)
target_include_directories(tests_mandelbrot_double BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/host/web)
target_link_libraries(tests_mandelbrot_double PRIVATE core_native gtest_native)
target_compile_options(tests_mandelbrot_double PRIVATE ${CORE_FLAGS})
gtest_discover_tests(tests_mandelbrot_double TEST_PREFIX web_double. PROPERTIES LABELS web
                     DISCOVERY_TIMEOUT 60)

find_program(WEB_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
find_program(WEB_WASM_LD NAMES wasm-ld wasm-ld-16 wasm-ld-15 wasm-ld-14)
if(NOT WEB_CLANGXX OR NOT WEB_WASM_LD)
  message(STATUS "clang++ or wasm-ld not found: no web page (build/web); install the clang and lld packages")
  return()
endif()

set(WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(WEB_OBJECT_DIR ${CMAKE_BINARY_DIR}/web_objects)
file(MAKE_DIRECTORY ${WEB_DIR} ${WEB_OBJECT_DIR})

# -mbulk-memory: record copies and fills become memory.copy and memory.fill
# instructions, so nothing calls memcpy or memset and the build needs no C
# library at all (the link fails if something ever does). GCC's per-function
# optimize attributes are about x87 stores; clang ignores them.
set(WEB_CXX_FLAGS --target=wasm32 -std=c++17 -O2 -ffreestanding -nostdlib -mbulk-memory
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-strict-aliasing
    -Wall -Wextra -Wno-unknown-attributes
    -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/host/web)

execute_process(
  COMMAND ${WEB_CLANGXX} --target=wasm32 -ffreestanding -x c++ -c - -o ${WEB_OBJECT_DIR}/probe.o
  INPUT_FILE /dev/null RESULT_VARIABLE web_probe OUTPUT_QUIET ERROR_QUIET)
if(NOT web_probe EQUAL 0)
  message(STATUS "${WEB_CLANGXX} cannot compile for wasm32: no web page (build/web)")
  return()
endif()

# The page's script calls these by name; the named globals are exported too,
# as the addresses a debugger would look up.
set(WEB_LINK_FLAGS --no-entry --export=__wasm_call_ctors -z stack-size=1048576
    --export=tick_count --export=clock_seconds --export=scene_index --export=scene_frame
    --export=sin_table --export=colour_ring --export=random_points --export=random_state
    --export=mandelbrot_view --export=playground_view
    --export=key_w --export=key_a --export=key_s --export=key_d
    --export=key_up --export=key_down --export=key_left --export=key_right)

set(WEB_SOURCES ${CORE_SOURCES} ${SIM_MACHINE_SOURCES}
  host/player/pacer.cpp
  host/web/core_memory.cpp
  host/web/exports.cpp
  host/web/port_log.cpp
  host/web/processors.cpp)

set(WEB_OBJECTS)
foreach(source ${WEB_SOURCES})
  get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${path})
  if(name MATCHES "^\\.\\.")
    file(RELATIVE_PATH name ${CMAKE_BINARY_DIR} ${path})
  endif()
  # WebAssembly evaluates every real in its own type, so the hand-rounded
  # files need no flag here, only their mark.
  set(mark)
  if(name IN_LIST HAND_ROUNDED_SOURCES)
    set(mark -DHAND_ROUNDED)
  endif()
  string(REPLACE "/" "_" name ${name})
  set(object ${WEB_OBJECT_DIR}/${name}.o)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${WEB_CLANGXX} ${WEB_CXX_FLAGS} ${mark} -MD -MF ${object}.d -c ${path} -o ${object}
    DEPENDS ${path}
    DEPFILE ${object}.d
    COMMENT "Compiling ${name} for WebAssembly"
    VERBATIM)
  list(APPEND WEB_OBJECTS ${object})
endforeach()

set(WEB_WASM ${WEB_DIR}/demo.wasm)
add_custom_command(
  OUTPUT ${WEB_WASM}
  COMMAND ${WEB_WASM_LD} ${WEB_LINK_FLAGS} ${WEB_OBJECTS} -o ${WEB_WASM}
  DEPENDS ${WEB_OBJECTS}
  COMMENT "Linking web/demo.wasm"
  VERBATIM)

set(WEB_PAGE_FILES)
foreach(file index.html demo.js)
  add_custom_command(
    OUTPUT ${WEB_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/host/web/${file} ${WEB_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/host/web/${file}
    VERBATIM)
  list(APPEND WEB_PAGE_FILES ${WEB_DIR}/${file})
endforeach()

add_custom_target(web ALL DEPENDS ${WEB_WASM} ${WEB_PAGE_FILES})
# The generated tables are made by generated_assets' rules; wait for them
# instead of running those rules a second time in a parallel build.
add_dependencies(web generated_assets)

add_custom_target(run-web
  COMMAND ${Python3_EXECUTABLE} -m http.server --bind 127.0.0.1 --directory ${WEB_DIR} 8000
  DEPENDS web USES_TERMINAL VERBATIM)

# The page's tests in a real browser, label web: every tests/web/test_NAME.py
# is the test web.NAME, run as python3 tests/web/test_NAME.py --build-dir BUILD.
find_program(WEB_CHROMIUM NAMES chromium PATHS /usr/lib/chromium NO_DEFAULT_PATH)
find_program(WEB_CHROMIUM NAMES chromium chromium-browser)
if(NOT WEB_CHROMIUM OR NOT TARGET frameshot)
  message(STATUS "chromium or frameshot missing: the web page's tests are not registered")
  return()
endif()
file(GLOB WEB_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/test_*.py)
foreach(script ${WEB_TESTS})
  get_filename_component(name ${script} NAME_WE)
  string(REGEX REPLACE "^test_" "" name ${name})
  add_test(NAME web.${name}
    COMMAND ${Python3_EXECUTABLE} ${script} --build-dir ${CMAKE_BINARY_DIR} --chromium ${WEB_CHROMIUM})
  set_tests_properties(web.${name} PROPERTIES LABELS web TIMEOUT 900)
endforeach()
