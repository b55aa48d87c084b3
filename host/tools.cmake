# Hosted tools built on the simulated PC (core_native).

find_package(PNG)
if(PNG_FOUND)
  # build/frameshot: deterministic frames of the programme as PNG files.
  add_executable(frameshot host/frameshot.cpp host/png_file.cpp)
  target_link_libraries(frameshot PRIVATE core_native PNG::PNG)
  target_compile_options(frameshot PRIVATE -O2 -g -Wall -Wextra)
  set_target_properties(frameshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
else()
  message(WARNING "libpng not found (Debian: libpng-dev): build/frameshot is not built")
endif()

