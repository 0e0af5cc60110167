/*
 * Copies the allocated sections of a 32-bit little-endian ELF file to their addresses in one flat,
 * zero-filled memory image.
 */
#include "common/program_image.h"

#include <cstring>

namespace {
std::uint32_t Le32(const std::uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t Le16(const std::uint8_t *p) { return p[0] | p[1] << 8; }
}  // namespace

ProgramImageResult ProgramImage_Build(const std::uint8_t *elf, std::size_t size, std::vector<std::uint8_t> *image) {
    // Zeroed before the checks, so a refused file still leaves a full-size image of zeros.
    image->assign(kProgramImageSize, 0);
    if (size <= 52 || memcmp(elf, "\177ELF", 4) != 0) return ProgramImageResult::kNotElf;
    std::uint64_t shoff = Le32(elf + 32), shentsize = Le16(elf + 46), shnum = Le16(elf + 48);
    // A section header must reach byte 24, the end of the length field read last below.
    if (shentsize < 24 || shoff + shnum * shentsize > size) return ProgramImageResult::kBadSectionTable;
    for (std::uint64_t i = 0; i < shnum; i++) {
        const std::uint8_t *sh = elf + shoff + i * shentsize;
        std::uint32_t type = Le32(sh + 4), flags = Le32(sh + 8), addr = Le32(sh + 12);
        std::uint32_t offset = Le32(sh + 16), length = Le32(sh + 20);
        // Sums in 64 bits: a wrapped 32-bit sum would let a section pass the bounds.
        std::uint64_t end = static_cast<std::uint64_t>(addr) + length;
        // Flag 2 marks a section that occupies memory and type 8 one without file bytes, whose
        // range stays zero. A section that fails a bound is skipped and the build still reports
        // kOk.
        if ((flags & 2) && type != 8 && length != 0 && addr >= kProgramImageBase &&
            end <= static_cast<std::uint64_t>(kProgramImageBase) + kProgramImageSize &&
            static_cast<std::uint64_t>(offset) + length <= size)
            memcpy(image->data() + (addr - kProgramImageBase), elf + offset, length);
    }
    return ProgramImageResult::kOk;
}
