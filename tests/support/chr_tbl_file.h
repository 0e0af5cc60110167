// Builds a small table file (header, item rows, fighter rows) for the table tests, the fuzz seeds
// and the grid tests. Rows are plain records, filled by the caller.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "menu/core/chr_tbl.h"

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
