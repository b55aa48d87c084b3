# The bootable disk image: boot sector + loader + the flat program.
# Produces ${CMAKE_BINARY_DIR}/demo.img from the two programs as part of `all`, and
# the targets run, run-headless and debug that start QEMU on it.

find_program(NASM_EXECUTABLE nasm REQUIRED)
find_program(QEMU_SYSTEM_I386 qemu-system-i386)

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

add_custom_command(
  OUTPUT ${DEMO_IMAGE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mkimage.py
          --mbr ${BOOT_BINARY_DIR}/mbr.bin --loader ${BOOT_BINARY_DIR}/loader.bin
          --x87-program $<TARGET_FILE:demo_x87.elf> --sse2-program $<TARGET_FILE:demo_sse2.elf>
          --output ${DEMO_IMAGE}
  DEPENDS demo_x87.elf demo_sse2.elf ${BOOT_BINARY_DIR}/mbr.bin ${BOOT_BINARY_DIR}/loader.bin
          ${CMAKE_SOURCE_DIR}/tools/mkimage.py
  COMMENT "Building the disk image demo.img"
  VERBATIM)
add_custom_target(demo_image ALL DEPENDS ${DEMO_IMAGE})

if(NOT QEMU_SYSTEM_I386)
  return()
endif()
# Pure emulation: KVM on these hosts stops a 32-bit bare-metal guest at its
# first x87 instruction.
set(QEMU_BOOT_IMAGE ${QEMU_SYSTEM_I386} -accel tcg -m 32
    -drive format=raw,file=${DEMO_IMAGE})
add_custom_target(run
  COMMAND ${QEMU_BOOT_IMAGE}
  DEPENDS demo_image USES_TERMINAL VERBATIM)
add_custom_target(run-headless
  COMMAND ${CMAKE_COMMAND} -E echo "No window; monitor on this terminal (screendump FILE.ppm, quit)."
  COMMAND ${QEMU_BOOT_IMAGE} -display none -monitor stdio
  DEPENDS demo_image USES_TERMINAL VERBATIM)
add_custom_target(debug
  COMMAND ${CMAKE_COMMAND} -E echo
          "Stopped at reset. Attach with: gdb $<TARGET_FILE:demo_sse2.elf> -ex 'target remote :1234' (demo_x87.elf where the CPU has no SSE2)"
  COMMAND ${QEMU_BOOT_IMAGE} -s -S
  DEPENDS demo_image USES_TERMINAL VERBATIM)
