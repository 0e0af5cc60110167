// Builds a small table file (header, item rows, fighter rows) for the table tests, the fuzz seeds
// and the grid tests. Rows are plain records, filled by the caller.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "menu/core/chr_tbl.h"
#include "sys/common.h"

struct ChrTblFileBuilder {
    std::vector<ItemTblEntry> items;
    std::vector<ChrTblEntry> charas;
    bool charasFirst = false;  // fighter rows before the item rows

    ChrTblFileBuilder() {
        charas.resize(kChrTblRows);
        for (ChrTblEntry &c : charas) {
            std::memset(&c, 0, sizeof c);
            std::memset(c.link, 0xFF, sizeof c.link);
        }
    }

    ChrTblEntry &Chara(int id) { return charas.at(static_cast<size_t>(id)); }
    // Item id `id` (row id - 1), growing the table as needed.
    ItemTblEntry &Item(int id) {
        if (items.size() < static_cast<size_t>(id)) items.resize(static_cast<size_t>(id), ItemTblEntry{});
        return items[static_cast<size_t>(id - 1)];
    }

    std::string Bytes() const {
        const size_t head = 16;
        const size_t itemBytes = items.size() * sizeof(ItemTblEntry);
        const size_t charaBytes = charas.size() * sizeof(ChrTblEntry);
        const size_t itemAt = charasFirst ? head + charaBytes : head;
        const size_t charaAt = charasFirst ? head : head + itemBytes;
        std::string out(head + itemBytes + charaBytes, '\0');
        const ChrTblFile h{0, static_cast<u32>(charaAt), static_cast<u32>(itemAt)};
        std::memcpy(&out[0], &h, sizeof h);
        if (itemBytes) std::memcpy(&out[itemAt], items.data(), itemBytes);
        if (charaBytes) std::memcpy(&out[charaAt], charas.data(), charaBytes);
        return out;
    }
};

// Installs a built table as the game's common resource 2 (the fighter and item table) for the rest
// of the run. The copy and the resource record are the program's own data, so below 4 GB.
inline void Test_InstallChrTable(const ChrTblFileBuilder &b) {
    static CommonRes common;
    alignas(64) static u8 table[64 * 1024];
    const std::string bytes = b.Bytes();
    if (bytes.size() > sizeof table) {
        std::fprintf(stderr, "fighter table of %zu bytes does not fit its %zu-byte buffer\n", bytes.size(), sizeof table);
        std::abort();
    }
    std::memcpy(table, bytes.data(), bytes.size());
    common.data[2] = Port_Addr(table);
    common.size[2] = static_cast<s32>(bytes.size());
    gCommonRes.set(&common);
}
