// The menus' byte-pair packing for benchmark data: the file layout the menu unpacker reads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

inline void BenchBytePairs_Put32(std::string &b, uint32_t v) {
    for (int k = 0; k < 4; k++) b.push_back(static_cast<char>(v >> (8 * k)));
}

// Byte-pair packs `raw`: codes the data never uses stand for runs of 0x40 of 2, 4, 8, ... bytes;
// every other byte is a literal. One pair table per block of at most 65,535 packed bytes.
inline std::string BenchBytePairs_Pack(const std::string &raw) {
    bool used[256] = {};
    for (unsigned char ch : raw) used[ch] = true;
    std::vector<int> codes;
    for (int c = 255; c >= 0 && codes.size() < 18; c--)
        if (!used[c]) codes.push_back(c);
    int left[256], right[256];
    for (int c = 0; c < 256; c++) left[c] = right[c] = c;
    for (size_t k = 0; k < codes.size(); k++) {
        left[codes[k]] = right[codes[k]] = k == 0 ? 0x40 : codes[k - 1];
    }
    std::string table;
    for (int half = 0; half < 2; half++) {
        table.push_back(127);
        for (int c = 128 * half; c < 128 * half + 128; c++) {
            table.push_back(static_cast<char>(left[c]));
            if (left[c] != c) table.push_back(static_cast<char>(right[c]));
        }
    }
    std::string packed;
    for (size_t i = 0; i < raw.size();) {
        size_t run = 0;
        while (i + run < raw.size() && raw[i + run] == 0x40) run++;
        if (run < 2) {
            packed.push_back(raw[i++]);
            continue;
        }
        for (int k = static_cast<int>(codes.size()) - 1; k >= 0 && run >= 2; k--) {
            const size_t len = size_t(2) << k;
            while (run >= len) {
                packed.push_back(static_cast<char>(codes[static_cast<size_t>(k)]));
                run -= len;
                i += len;
            }
        }
    }
    std::string blocks;
    for (size_t at = 0; at < packed.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, packed.size() - at);
        blocks += table;
        blocks.push_back(static_cast<char>(n >> 8));
        blocks.push_back(static_cast<char>(n & 0xFF));
        blocks.append(packed, at, n);
    }
    std::string out;
    BenchBytePairs_Put32(out, static_cast<uint32_t>(raw.size()));
    BenchBytePairs_Put32(out, static_cast<uint32_t>(blocks.size()));
    return out + blocks;
}
