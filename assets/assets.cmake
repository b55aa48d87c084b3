# Constant data kept as readable source and turned into C++ tables at build
# time. Needs GENERATED_DIR and the Python 3 interpreter from the top level.

set(FONT_SOURCE ${CMAKE_SOURCE_DIR}/assets/font8x8.txt)
set(FONT_GENERATOR ${CMAKE_SOURCE_DIR}/tools/gen_font.py)
set(FONT_TABLE ${GENERATED_DIR}/font8x8.cpp)

file(MAKE_DIRECTORY ${GENERATED_DIR})

# A fault in the font source makes the generator exit non-zero, which
# stops the build here.
add_custom_command(
  OUTPUT ${FONT_TABLE}
  COMMAND ${Python3_EXECUTABLE} ${FONT_GENERATOR} ${FONT_SOURCE} ${FONT_TABLE}
  DEPENDS ${FONT_SOURCE} ${FONT_GENERATOR}
  COMMENT "Generating the 8x8 font table"
  VERBATIM
)

# The image and both host builds compile the same generated tables; this
# target lets them wait for one generation instead of each running it.
add_custom_target(generated_assets DEPENDS ${FONT_TABLE})

set(GENERATED_ASSET_SOURCES ${FONT_TABLE})
