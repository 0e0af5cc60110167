// The small language the language pack target reads packs against, shared with its seeds: group
// counts 2, 1, 1, 1 and the eight loose files, 13 files of a few dozen bytes each. Input byte 0:
// bit 0 the pack's language is English (else Spanish), bit 1 a pack that reads is also unpacked;
// the rest is the pack.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace packfuzz {

constexpr std::array<std::uint32_t, 4> kGroups = {2, 1, 1, 1};
constexpr std::size_t kFiles = 13;
constexpr std::uint8_t kEnglish = 1, kUnpack = 2;

// The bytes of file `i` of the table (and of the base installation beside the unpacked folder).
inline std::string FileBytes(std::size_t i) {
    std::string s(12 + 7 * i, '\0');
    for (std::size_t k = 0; k < s.size(); k++) s[k] = static_cast<char>('a' + (i * 5 + k) % 26);
    return s;
}

}  // namespace packfuzz
