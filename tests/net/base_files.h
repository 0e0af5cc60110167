// Three small base programs under a data root and the table that accepts them, for the identity
// check and what depends on it.
#pragma once
#include <cstdio>
#include <string>

#include "port/core/data_check.h"
#include "support/test_support.h"

struct TestBaseFiles {
    std::string root;           // the data root (QOR_DATA)
    std::string bytes[kBaseProgramCount];
    BaseProgram table[kBaseProgramCount];
};

// Writes the three programs (a few hundred bytes each) under `dir`/gamedata and fills the table
// with their sizes and CRC-32 values in both language columns.
inline void Test_WriteBaseFiles(const std::string &dir, TestBaseFiles *out) {
    static const char *const kPaths[kBaseProgramCount] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};
    out->root = dir + "/gamedata";
    for (int i = 0; i < kBaseProgramCount; i++) {
        std::string &b = out->bytes[i];
        b.assign(200 + 100 * i, '\0');
        for (size_t k = 0; k < b.size(); k++) b[k] = static_cast<char>(k * (i + 3));
        Test_WriteFile(out->root + "/" + kPaths[i], b);
        u32 size = static_cast<u32>(b.size()), crc = Port_Crc32(0, b.data(), b.size());
        out->table[i] = {kPaths[i], {size, size}, {crc, crc}};
    }
}

// The same table as the test switch's file text.
inline std::string Test_BaseFilesTable(const TestBaseFiles &f) {
    std::string text = "# path, then size and CRC-32 for Spanish and for English\n";
    for (const BaseProgram &p : f.table) {
        char line[160];
        snprintf(line, sizeof line, "%s %u %08x %u %08x\n", p.path, p.size[0], p.crc[0], p.size[1], p.crc[1]);
        text += line;
    }
    return text;
}
