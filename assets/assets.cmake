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

# The six face textures are drawn by their generator; the QR symbol is
# encoded from its message by ours (version 2-M, checked by the e2e test
# test_qr_decodes.py with zbarimg).
set(FACE_TEXTURES_GENERATOR ${CMAKE_SOURCE_DIR}/tools/gen_face_textures.py)
set(FACE_TEXTURES_TABLE ${GENERATED_DIR}/face_textures.cpp)
add_custom_command(
  OUTPUT ${FACE_TEXTURES_TABLE}
  COMMAND ${Python3_EXECUTABLE} ${FACE_TEXTURES_GENERATOR} ${FACE_TEXTURES_TABLE}
  DEPENDS ${FACE_TEXTURES_GENERATOR}
  COMMENT "Generating the face textures"
  VERBATIM
)

set(QR_SOURCE ${CMAKE_SOURCE_DIR}/assets/qr_message.txt)
set(QR_GENERATOR ${CMAKE_SOURCE_DIR}/tools/gen_qr.py)
set(QR_TABLE ${GENERATED_DIR}/qr_texture.cpp)
add_custom_command(
  OUTPUT ${QR_TABLE}
  COMMAND ${Python3_EXECUTABLE} ${QR_GENERATOR} ${QR_SOURCE} ${QR_TABLE}
  DEPENDS ${QR_SOURCE} ${QR_GENERATOR}
  COMMENT "Encoding the QR symbol"
  VERBATIM
)

# The image and both host builds compile the same generated tables; this
# target lets them wait for one generation instead of each running it.
add_custom_target(generated_assets DEPENDS ${FONT_TABLE} ${FACE_TEXTURES_TABLE} ${QR_TABLE})

set(GENERATED_ASSET_SOURCES ${FONT_TABLE})
list(APPEND GENERATED_ASSET_SOURCES ${FACE_TEXTURES_TABLE} ${QR_TABLE})
