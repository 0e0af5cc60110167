// Readers of menu packs and text blocks. Both come from the user's disc, so every offset is
// checked against the data's extent before anything is read through it.
#include "menu/core/menu_pack.h"

#include <cstring>

#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "sys/heap.h"

namespace {
u32 ReadWord(GAddr at) {
    u32 w;
    memcpy(&w, Port_Ptr<u8>(at), 4);
    return w;
}

// A texture file holds far fewer textures; more means a damaged count.
constexpr u32 kMaxTextures = 4096;
}  // namespace

GAddr MenuPack_EntrySized(GAddr pack, u32 size, int index) {
    if (!pack || index < 0 || 4ull * index + 4 > size) return 0;
    const u32 ofs = ReadWord(pack + 4 * index) & ~3u;
    return ofs < size ? pack + ofs : 0;
}

GAddr MenuPack_Entry(GAddr pack, int index) { return MenuPack_EntrySized(pack, pack ? Heap_BytesFrom(pack) : 0, index); }

u32 MenuPack_BytesFrom(GAddr entry) { return entry ? Heap_BytesFrom(entry) : 0; }

const u16 *TextBlock_LineSized(GAddr block, u32 size, int line) {
    if (!block || line < 0 || 4ull * line + 8 > size) return nullptr;
    const u32 ofs = ReadWord(block + 4 * (1 + line)) & ~3u;
    for (u32 at = ofs; at < size && size - at >= 2; at += 2) {
        u16 unit;
        memcpy(&unit, Port_Ptr<u8>(block + at), 2);
        if (!unit) return Port_Ptr<u16>(block + ofs);
    }
    return nullptr;
}

const u16 *TextBlock_Line(GAddr block, int line) {
    return TextBlock_LineSized(block, block ? Heap_BytesFrom(block) : 0, line);
}

int MenuPack_TexFileOk(GAddr file, u32 size) {
    if (!file || size < sizeof(TexFile)) return 0;
    TexFile head;
    memcpy(&head, Port_Ptr<u8>(file), sizeof head);
    if (!head.count) return 4ull * head.entOfs <= size;  // nothing to place
    // The table may not share the head: relocation writes the head's table address.
    if (head.count > kMaxTextures || 4ull * head.entOfs < sizeof(TexFile)) return 0;
    // Off a word boundary its table could never lie on the 8-byte one TexFile_Fits asks.
    return file % 4 == 0 && TexFile_Fits(file, size);
}

GAddr MenuPack_TexFile(GAddr pack, int index) {
    const GAddr file = MenuPack_Entry(pack, index);
    if (!file || !MenuPack_TexFileOk(file, Heap_BytesFrom(file))) return 0;
    GAddr out;
    // Relocation only writes addresses made from the file's own offsets, so a second pass over
    // an already relocated file writes the same values.
    Res_RelocateOffsets(&out, file, Port_Ptr<TexFile>(file));
    return file;
}

GAddr MenuPack_TexEntry(GAddr texFile, int k) {
    if (!texFile) return 0;
    const TexEntry *e = TexFile_Entry(Port_Ptr<TexFile>(texFile), k);
    return e ? Port_Addr(e) : 0;
}
