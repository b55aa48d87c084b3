# The bootable disk image: boot sector + loader + the flat program.
# Produces ${CMAKE_BINARY_DIR}/demo.img from the two programs as part of `all`, and
# the targets run, run-headless and debug that start QEMU on it.

find_program(NASM_EXECUTABLE nasm REQUIRED)

set(BOOT_BINARY_DIR ${CMAKE_BINARY_DIR}/boot)
set(DEMO_IMAGE ${CMAKE_BINARY_DIR}/demo.img)

foreach(stage mbr loader)
  add_custom_command(
    OUTPUT ${BOOT_BINARY_DIR}/${stage}.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BOOT_BINARY_DIR}
    COMMAND ${NASM_EXECUTABLE} -f bin -w+all -o ${BOOT_BINARY_DIR}/${stage}.bin
            ${CMAKE_SOURCE_DIR}/boot/${stage}.asm
    DEPENDS ${CMAKE_SOURCE_DIR}/boot/${stage}.asm
    COMMENT "Assembling boot/${stage}.asm"
    VERBATIM)
endforeach()

# The EFI System Partition, where the build has what the EFI loader needs.
include(efi/efi.cmake)
set(IMAGE_ESP)
if(DEMO_ESP)
  set(IMAGE_ESP --esp ${DEMO_ESP})
endif()

add_custom_command(
  OUTPUT ${DEMO_IMAGE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mkimage.py
          --mbr ${BOOT_BINARY_DIR}/mbr.bin --loader ${BOOT_BINARY_DIR}/loader.bin
          --x87-program $<TARGET_FILE:demo_x87.elf> --sse2-program $<TARGET_FILE:demo_sse2.elf>
          ${IMAGE_ESP} --output ${DEMO_IMAGE}
  DEPENDS demo_x87.elf demo_sse2.elf ${BOOT_BINARY_DIR}/mbr.bin ${BOOT_BINARY_DIR}/loader.bin
          ${CMAKE_SOURCE_DIR}/tools/mkimage.py ${DEMO_ESP}
  COMMENT "Building the disk image demo.img"
  VERBATIM)
add_custom_target(demo_image ALL DEPENDS ${DEMO_IMAGE})
if(DEMO_ESP)
  add_dependencies(demo_image efi_loader)
endif()

# The QEMU targets go through tools/run.sh, so that they behave as it does:
# KVM where it can run this guest, else pure emulation, and without a
# display a VNC server on a free port instead of a window.
set(RUN_IMAGE bash ${CMAKE_SOURCE_DIR}/tools/run.sh --no-build --build-dir ${CMAKE_BINARY_DIR})
add_custom_target(run
  COMMAND ${RUN_IMAGE}
  DEPENDS demo_image USES_TERMINAL VERBATIM)
add_custom_target(run-headless
  COMMAND ${RUN_IMAGE} --headless
  DEPENDS demo_image USES_TERMINAL VERBATIM)
add_custom_target(debug
  COMMAND ${RUN_IMAGE} --debug
  DEPENDS demo_image USES_TERMINAL VERBATIM)
