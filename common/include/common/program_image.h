// The main program as the console's memory: the rule by which both the game's start-up list loader
// and the setup program's disc check turn the main program (an ELF32 file) into the 2,093,440-byte
// image of console addresses 0x100000 to 0x2FF180, so both sides hash and copy the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint32_t kProgramImageBase = 0x100000;
constexpr std::uint32_t kProgramImageSize = 0x1FF180;

enum class ProgramImageResult {
    kOk,               // sections copied
    kNotElf,           // fewer than 53 bytes or no ELF magic: the image stays all zero
    kBadSectionTable,  // entry size below 24 or the table runs past the file: the image stays all zero
};

// Fills `image` (resized to kProgramImageSize, zeroed) with every section that is allocated (flag
// bit 1), not of the no-bits type (8), not empty, lies inside the image by address and inside the
// file by offset. Other sections are skipped without error.
ProgramImageResult ProgramImage_Build(const std::uint8_t *elf, std::size_t size, std::vector<std::uint8_t> *image);
