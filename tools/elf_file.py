"""Reads what the build and the tests take from a linked program: a 32-bit
little-endian ELF file's entry, loadable segments, sections and symbols.

Standard library only.
"""
import collections
import struct

ELF_MAGIC = b"\x7fELF"
ELFCLASS32 = 1
ELFDATA2LSB = 1
PT_LOAD = 1
SHT_SYMTAB = 2
SHN_UNDEF = 0
STT_OBJECT = 1
STT_SECTION = 3
STT_FILE = 4

# A loadable segment: where it is linked to run and to be loaded, its bytes
# in the file and its size in memory (the rest, to memory_size, is zeros).
Segment = collections.namedtuple("Segment", "address load_address contents memory_size")
Section = collections.namedtuple("Section", "name type address offset size")
# kind is the symbol's type (STT_OBJECT for a variable); defined is false
# for a symbol the file only refers to.
Symbol = collections.namedtuple("Symbol", "name address size kind defined")


class ElfError(Exception):
    pass


class ElfFile:
    def __init__(self, data):
        if data[:4] != ELF_MAGIC or len(data) < 6 or data[4] != ELFCLASS32 or data[5] != ELFDATA2LSB:
            raise ElfError("not a 32-bit little-endian ELF file")
        try:
            self._parse(data)
        except (struct.error, IndexError, ValueError) as error:
            # A header or table that runs past the end of the data.
            raise ElfError("truncated or damaged ELF file") from error

    def _parse(self, data):
        (self.type, self.machine, _, self.entry, phoff, shoff, _, _, phentsize, phnum,
         shentsize, shnum, shstrndx) = struct.unpack_from("<HHIIIIIHHHHHH", data, 16)

        self.segments = []
        for i in range(phnum):
            p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, _, _ = struct.unpack_from(
                "<IIIIIIII", data, phoff + i * phentsize)
            if p_type == PT_LOAD and p_memsz:
                if p_offset + p_filesz > len(data):
                    raise ElfError("truncated ELF file: a segment's bytes run past its end")
                self.segments.append(Segment(p_vaddr, p_paddr, data[p_offset:p_offset + p_filesz], p_memsz))

        headers = [struct.unpack_from("<IIIIIIIIII", data, shoff + i * shentsize) for i in range(shnum)]
        names = headers[shstrndx][4] if headers else 0
        self.sections = [Section(text_at(data, names + h[0]), h[1], h[3], h[4], h[5]) for h in headers]

        self.symbols = []
        for _, sh_type, _, _, sh_offset, sh_size, sh_link, _, _, sh_entsize in headers:
            if sh_type != SHT_SYMTAB:
                continue
            strings = headers[sh_link][4]
            for offset in range(sh_offset, sh_offset + sh_size, sh_entsize):
                st_name, st_value, st_size, st_info, _, st_shndx = struct.unpack_from("<IIIBBH", data, offset)
                self.symbols.append(Symbol(text_at(data, strings + st_name), st_value, st_size, st_info & 0xF,
                                           st_shndx != SHN_UNDEF))

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls(f.read())

    def symbol_addresses(self):
        """{name: address} of every symbol the file defines for code or data
        (not the names of sections and source files)."""
        return {s.name: s.address for s in self.symbols
                if s.defined and s.name and s.kind not in (STT_SECTION, STT_FILE)}

    def bytes_at(self, address, length):
        """What the loaded program holds at [address, address + length),
        from one segment; zeros where the segment is zero-initialised."""
        for s in self.segments:
            if s.address <= address and address + length <= s.address + s.memory_size:
                start = address - s.address
                data = s.contents[start:start + length]
                return data + bytes(length - len(data))
        raise ElfError("no segment holds %#x+%d" % (address, length))

    def section(self, name):
        for section in self.sections:
            if section.name == name:
                return section
        raise ElfError("the ELF file has no section %s" % name)


def text_at(data, offset):
    """The NUL-terminated string at offset."""
    return data[offset:data.index(b"\0", offset)].decode()
