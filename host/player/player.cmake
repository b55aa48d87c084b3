# build/player: the programme in a desktop window (SDL2), and the tests of
# the player and of the frame-shot tool's video output.

find_program(CONVERT_PROGRAM convert)
if(TARGET frameshot AND CONVERT_PROGRAM)
  add_test(NAME player.video_frames
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/player/test_video_frames.py
            --build-dir ${CMAKE_BINARY_DIR})
  set_tests_properties(player.video_frames PROPERTIES LABELS player TIMEOUT 120)
endif()

find_package(SDL2 QUIET)
set(PLAYER_SDL SDL2::SDL2)
if(NOT SDL2_FOUND)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(SDL2 QUIET IMPORTED_TARGET sdl2)
    set(PLAYER_SDL PkgConfig::SDL2)
  endif()
endif()
if(SDL2_FOUND)
  add_executable(player
    host/player/main.cpp
    host/player/options.cpp
    host/player/keys.cpp
    host/player/pacer.cpp
    host/player/clock.cpp
    host/player/window.cpp
    host/run_up.cpp)
  target_link_libraries(player PRIVATE core_native ${PLAYER_SDL})
  target_compile_options(player PRIVATE -O2 -g -Wall -Wextra)
  set_target_properties(player PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  find_program(XVFB_PROGRAM Xvfb)
  find_program(XDOTOOL_PROGRAM xdotool)
  find_program(IMPORT_PROGRAM import)
  if(XVFB_PROGRAM AND XDOTOOL_PROGRAM AND IMPORT_PROGRAM AND CONVERT_PROGRAM AND TARGET frameshot)
    add_test(NAME player.window
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/player/test_player.py
              --build-dir ${CMAKE_BINARY_DIR})
    set_tests_properties(player.window PROPERTIES LABELS player TIMEOUT 600)
  else()
    message(STATUS "Xvfb, xdotool, imagemagick (import, convert) or frameshot missing: no player.window test")
  endif()
else()
  message(WARNING "SDL2 not found (Debian: libsdl2-dev): build/player is not built")
endif()
