// Byte-pair packed data as the game's unpackers read it, for tests, fuzz seeds and benchmarks that
// build packed files: stored blocks (every byte a literal) and blocks with real pairs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// `raw` byte-pair packed with real pairs: codes the data never uses stand for runs of 0x40 of 2,
// 4, 8, ... bytes (nested pairs); every other byte is a literal. One pair table per block of at
// most 65,535 packed bytes, each listing all 256 codes.
template <class Raw>
std::string Test_PackedBytePairs(const Raw &raw) {
    const unsigned char *data = reinterpret_cast<const unsigned char *>(raw.data());
    const size_t size = raw.size();
    bool used[256] = {};
    for (size_t i = 0; i < size; i++) used[data[i]] = true;
    std::vector<int> codes;
    for (int c = 255; c >= 0 && codes.size() < 18; c--)
        if (!used[c]) codes.push_back(c);
    int left[256], right[256];
    for (int c = 0; c < 256; c++) left[c] = right[c] = c;
    for (size_t k = 0; k < codes.size(); k++) left[codes[k]] = right[codes[k]] = k == 0 ? 0x40 : codes[k - 1];
    std::string table;
    for (int half = 0; half < 2; half++) {
        table.push_back(127);
        for (int c = 128 * half; c < 128 * half + 128; c++) {
            table.push_back(static_cast<char>(left[c]));
            if (left[c] != c) table.push_back(static_cast<char>(right[c]));
        }
    }
    std::string packed;
    for (size_t i = 0; i < size;) {
        size_t run = 0;
        while (i + run < size && data[i + run] == 0x40) run++;
        if (run < 2) {
            packed.push_back(static_cast<char>(data[i++]));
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
    for (uint32_t v : {static_cast<uint32_t>(size), static_cast<uint32_t>(blocks.size())})
        for (int k = 0; k < 4; k++) out.push_back(static_cast<char>(v >> (8 * k)));
    return out + blocks;
}
