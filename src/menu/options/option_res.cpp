// Binding of the options screen's resource block: sub-resource offsets, texture slots and the
// album list, all checked against the block's extent since the block comes from the disc.
#include "menu/options/option_res.h"

#include <cstdio>
#include <cstring>

#include "gfx/mdl_reloc.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/core/menu_grid.h"
#include "menu/core/menu_pack.h"
#include "menu/options/option.h"
#include "port/core/log.h"
#include "sys/heap.h"

namespace {

u32 Word(GAddr base, u32 i) {
    u32 v;
    memcpy(&v, Port_Ptr<u8>(base + 4 * i), 4);
    return v;
}

// Entry i of a block of offset words; an offset of 0 names the table itself, so no entry.
GAddr SubResource(GAddr block, int i) {
    const GAddr e = MenuPack_Entry(block, i);
    return e == block ? 0 : e;
}

// Texture slot <- (resource, picture) pairs.
struct SlotPick {
    s8 entry, picture, slot;
};
constexpr SlotPick kSlots[] = {
    {1, 0, 32},  {1, 1, 31},  {2, 0, 33},  {3, 0, 25},  {3, 1, 26},  {4, 0, 27},  {5, 0, 22},  {6, 0, 21},
    {6, 1, 24},  {6, 2, 23},  {9, 0, 37},  {10, 0, 16}, {10, 1, 19}, {10, 2, 18}, {11, 0, 17}, {11, 1, 20},
    {12, 0, 15}, {13, 0, 36}, {13, 1, 38}, {14, 0, 11}, {14, 2, 14}, {15, 0, 10}, {15, 1, 13}, {15, 2, 12},
    {16, 0, 3},  {16, 2, 7},  {17, 0, 2},  {17, 1, 5},  {17, 2, 4},  {19, 0, 40}, {19, 1, 39}, {19, 6, 42},
    {19, 9, 41}, {20, 0, 34}, {21, 0, 46}, {21, 1, 47}, {21, 2, 48}, {21, 3, 50}, {22, 0, 49}, {23, 0, 28},
    {23, 1, 29}, {23, 3, 30}, {24, 0, 43}, {25, 0, 45}, {26, 0, 44}, {27, 0, 8},  {27, 1, 9},  {28, 0, 35},
    {29, 0, 6},  {34, 0, 1},  {34, 1, 0},
};
constexpr int kTextureEntries[] = {1,  2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                   18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 34};

}  // namespace

GAddr OptionRes_Section(GAddr archive, int section) { return SubResource(archive, section); }

GAddr OptionRes_Unpack(GAddr section) {
    const u32 room = section ? Heap_BytesFrom(section) : 0;
    if (room < 8) return 0;
    const s32 packed = static_cast<s32>(Word(section, 1));
    if (packed < 0 || static_cast<u32>(packed) > room - 8) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "qor: options: packed section runs past its archive\n");
        return 0;
    }
    return Sprite_Unpack(section, 0, 0, nullptr);
}

GAddr OptionRes_Entry(GAddr res, int i) { return SubResource(res, i); }

GAddr OptionRes_Texture(GAddr res, int i) {
    const GAddr t = SubResource(res, i);
    return t && TexFile_Fits(t, Heap_BytesFrom(t)) ? t : 0;
}

void OptionRes_Bind(Option *o) {
    const GAddr res = o->res;
    for (int i : kTextureEntries) {
        const GAddr t = OptionRes_Texture(res, i);
        if (!t) continue;
        GAddr out;
        Res_RelocateOffsets(&out, t, Port_Ptr<TexFile>(t));
    }
    o->bg = OptionRes_Texture(res, 30);
    for (const SlotPick &p : kSlots) {
        const TexFile *t = Port_Ptr<TexFile>(OptionRes_Texture(res, p.entry));
        if (t && static_cast<u32>(p.picture) < t->count) o->tex[p.slot] = t->ent + 64 * p.picture;
    }

    o->bgmIds = 0;
    o->bgmCount = 0;
    const GAddr list = OptionRes_Entry(res, 37);
    if (!list) return;
    const u32 room = Heap_BytesFrom(list);
    if (room < 16) return;
    s32 word;
    memcpy(&word, Port_Ptr<u8>(list), 4);
    // A count word past the list or below zero must not send the album past its ids.
    const s64 most = (room - 16) / 4;
    s64 wanted = static_cast<s64>(word) - 5;
    if (wanted < 0) wanted = 0;
    if (wanted > most) wanted = most;
    s32 count = static_cast<s32>(wanted);
    o->bgmIds = list + 16;
    s32 *ids = Port_Ptr<s32>(o->bgmIds);
    count = BgmList_ApplyUnlocks(count, ids);
    o->bgmCount = Krv_BgmNormalize(count, ids, 0);
}
