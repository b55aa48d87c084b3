# The EFI loader, build/efi/BOOTX64.EFI, and the EFI System Partition
# around it, build/efi/esp.img, which boot/image.cmake puts into demo.img
# and boot/cdrom.cmake into demo.iso. A UEFI PE application built by
# clang for x86-64 (the Windows target gives the PE format and the
# firmware's calling convention) and linked by lld-link; no EFI library.
#
# Needs clang, lld (lld-link), dosfstools and mtools; without them the
# images are built for BIOS machines only, with a message.

find_program(EFI_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
find_program(EFI_LLD_LINK NAMES lld-link lld-link-16 lld-link-15 lld-link-14)
find_program(EFI_MKFS_FAT NAMES mkfs.fat PATHS /sbin /usr/sbin)
find_program(EFI_MCOPY mcopy)
if(NOT EFI_CLANGXX OR NOT EFI_LLD_LINK OR NOT EFI_MKFS_FAT OR NOT EFI_MCOPY)
  message(STATUS "clang++, lld-link, mkfs.fat or mcopy not found: no EFI loader; demo.img and demo.iso "
                 "boot on BIOS machines only (install clang, lld, dosfstools and mtools)")
  return()
endif()

set(EFI_DIR ${CMAKE_BINARY_DIR}/efi)
file(MAKE_DIRECTORY ${EFI_DIR})
set(EFI_PROGRAM_BLOB ${EFI_DIR}/program.bin)
set(EFI_LOADER ${EFI_DIR}/BOOTX64.EFI)
set(DEMO_ESP ${EFI_DIR}/esp.img)

add_custom_command(
  OUTPUT ${EFI_PROGRAM_BLOB}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mkimage.py
          --efi-program ${EFI_PROGRAM_BLOB} --sse2-program $<TARGET_FILE:demo_sse2.elf>
  DEPENDS demo_sse2.elf ${CMAKE_SOURCE_DIR}/tools/mkimage.py
  COMMENT "Writing the SSE2 program for the EFI loader"
  VERBATIM)

# -mno-red-zone: firmware interrupts run on the loader's stack;
# -mno-stack-arg-probe: no __chkstk, which only the Windows libraries have.
set(EFI_FLAGS --target=x86_64-unknown-windows -std=c++17 -O2 -ffreestanding -nostdlib -fno-exceptions
    -fno-rtti -fno-stack-protector -mno-red-zone -mno-stack-arg-probe -mgeneral-regs-only
    -Wall -Wextra -I${CMAKE_SOURCE_DIR})
file(GLOB EFI_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/efi/*.h)
list(APPEND EFI_HEADERS ${CMAKE_SOURCE_DIR}/hw/boot_record.h)
set(EFI_SOURCES loader crc32 memory_plan mode_choice multiboot2_writer string)
set(EFI_OBJECTS)
foreach(name ${EFI_SOURCES})
  set(object ${EFI_DIR}/${name}.obj)
  set(extra)
  if(name STREQUAL "string")
    set(extra -fno-builtin)
  endif()
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${EFI_CLANGXX} ${EFI_FLAGS} ${extra} -c ${CMAKE_SOURCE_DIR}/efi/${name}.cpp -o ${object}
    DEPENDS ${CMAKE_SOURCE_DIR}/efi/${name}.cpp ${EFI_HEADERS}
    COMMENT "EFI loader: compiling efi/${name}.cpp"
    VERBATIM)
  list(APPEND EFI_OBJECTS ${object})
endforeach()
foreach(name leave_long_mode program)
  set(object ${EFI_DIR}/${name}.obj)
  set(depends ${CMAKE_SOURCE_DIR}/efi/${name}.S)
  if(name STREQUAL "program")
    list(APPEND depends ${EFI_PROGRAM_BLOB})
  endif()
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${EFI_CLANGXX} --target=x86_64-unknown-windows -DPROGRAM_BLOB_FILE="${EFI_PROGRAM_BLOB}"
            -c ${CMAKE_SOURCE_DIR}/efi/${name}.S -o ${object}
    DEPENDS ${depends}
    COMMENT "EFI loader: assembling efi/${name}.S"
    VERBATIM)
  list(APPEND EFI_OBJECTS ${object})
endforeach()

add_custom_command(
  OUTPUT ${EFI_LOADER}
  COMMAND ${EFI_LLD_LINK} /subsystem:efi_application /entry:efi_main /nodefaultlib /nologo
          /out:${EFI_LOADER} ${EFI_OBJECTS}
  DEPENDS ${EFI_OBJECTS}
  COMMENT "Linking the EFI loader BOOTX64.EFI"
  VERBATIM)

add_custom_command(
  OUTPUT ${DEMO_ESP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mkesp.py --loader ${EFI_LOADER} --output ${DEMO_ESP}
  DEPENDS ${EFI_LOADER} ${CMAKE_SOURCE_DIR}/tools/mkesp.py
  COMMENT "Building the EFI System Partition esp.img"
  VERBATIM)
add_custom_target(efi_loader ALL DEPENDS ${DEMO_ESP})
