# The bootable CD image: ${CMAKE_BINARY_DIR}/demo.iso holds demo.img as an
# El Torito hard-disk emulation image and boots it unchanged, beside a
# no-emulation entry (boot/cdboot.asm) and, for UEFI, an EFI entry naming
# the EFI System Partition; the same file written to a USB stick boots as
# a hard disk, under a BIOS or UEFI (tools/mkiso.py).
#
# Built with `all` when xorriso is there: it takes well under a second and
# only reruns when demo.img changes, and the end-to-end CD test needs it.
# Targets: demo_iso, and run-cdrom, which boots it in QEMU from the CD drive.

find_program(XORRISO_EXECUTABLE xorriso)
if(NOT XORRISO_EXECUTABLE)
  message(STATUS "xorriso not found: no CD image (target demo_iso); install the xorriso package")
  return()
endif()

set(DEMO_ISO ${CMAKE_BINARY_DIR}/demo.iso)
add_custom_command(
  OUTPUT ${BOOT_BINARY_DIR}/cdboot.bin
  COMMAND ${NASM_EXECUTABLE} -f bin -w+all -o ${BOOT_BINARY_DIR}/cdboot.bin ${CMAKE_SOURCE_DIR}/boot/cdboot.asm
  DEPENDS ${CMAKE_SOURCE_DIR}/boot/cdboot.asm
  COMMENT "Assembling boot/cdboot.asm"
  VERBATIM)
# The EFI entry where the build has the EFI System Partition (efi/efi.cmake).
set(ISO_ESP)
if(DEMO_ESP)
  set(ISO_ESP --esp ${DEMO_ESP})
endif()
add_custom_command(
  OUTPUT ${DEMO_ISO}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mkiso.py
          --xorriso ${XORRISO_EXECUTABLE} --image ${DEMO_IMAGE} --cd-loader ${BOOT_BINARY_DIR}/cdboot.bin
          ${ISO_ESP} --output ${DEMO_ISO}
  DEPENDS ${DEMO_IMAGE} ${BOOT_BINARY_DIR}/cdboot.bin ${DEMO_ESP}
          ${CMAKE_SOURCE_DIR}/tools/mkiso.py ${CMAKE_SOURCE_DIR}/tools/mkimage.py
  COMMENT "Building the CD image demo.iso"
  VERBATIM)
add_custom_target(demo_iso ALL DEPENDS ${DEMO_ISO})
# demo.img is made by demo_image's rule; order the targets so that a
# parallel build never runs that rule twice.
add_dependencies(demo_iso demo_image)

# Boots it from the CD drive, through tools/run.sh as the image's run target does.
add_custom_target(run-cdrom
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/run.sh --no-build --build-dir ${CMAKE_BINARY_DIR} --cdrom
  DEPENDS demo_iso USES_TERMINAL VERBATIM)
