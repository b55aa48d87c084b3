# Hosted tools built on the simulated PC.

find_package(PNG)
if(PNG_FOUND)
  # build/frameshot: deterministic frames of the programme as PNG files.
  add_executable(frameshot host/frameshot.cpp host/png_file.cpp host/output_file.cpp host/run_up.cpp)
  target_link_libraries(frameshot PRIVATE core_native PNG::PNG)
  target_compile_options(frameshot PRIVATE -O2 -g -Wall -Wextra)
  set_target_properties(frameshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
else()
  message(WARNING "libpng not found (Debian: libpng-dev): build/frameshot is not built")
endif()


# build/frame_hashes_VARIANT: a line of hashes per frame of the programme, in
# every host build, so that two builds' or two commits' runs can be diffed.
foreach(variant native i386 i386_sse2)
  add_executable(frame_hashes_${variant} host/frame_hashes.cpp host/output_file.cpp)
  target_link_libraries(frame_hashes_${variant} PRIVATE core_${variant})
  target_compile_options(frame_hashes_${variant} PRIVATE -O2 -g -Wall -Wextra)
  set_target_properties(frame_hashes_${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()
