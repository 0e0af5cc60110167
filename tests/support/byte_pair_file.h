// Byte-pair packed data as the game's unpacker reads it, for tests that build packed files.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

// `raw` (a string or a byte vector) with every block stored as literals: a pair table that maps
// each byte to itself (codes 0-127 skipped, 128 given as itself, 129-255 skipped), blocks of at
// most 60,000 bytes after the unpacked and packed sizes.
template <class Raw>
std::string Test_StoredBytePairs(const Raw &raw) {
    const char *data = reinterpret_cast<const char *>(raw.data());
    std::string out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; i++) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string blocks;
    for (size_t at = 0; at < raw.size(); at += 60000) {
        const size_t n = std::min<size_t>(60000, raw.size() - at);
        blocks += "\xFF\x80\xFE";
        blocks.push_back(static_cast<char>(n >> 8));
        blocks.push_back(static_cast<char>(n & 0xFF));
        blocks.append(data + at, n);
    }
    put32(static_cast<uint32_t>(raw.size()));
    put32(static_cast<uint32_t>(blocks.size()));
    return out + blocks;
}
