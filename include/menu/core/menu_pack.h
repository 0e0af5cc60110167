// Readers of the menu data the screens load from the user's disc: packs (a table of 32-bit
// words, word i with its low two bits cleared being the byte offset of entry i) and text blocks
// (word 1 + n, low bits cleared, the byte offset of line n's UTF-16 string). Both are outside
// data: every offset is checked against the data's extent, which for data inside a game-heap
// block is the rest of that block (Heap_BytesFrom).
#pragma once
#include "port/core/types.h"

// Entry `index` of the pack at `pack` (`size` bytes), or 0 when its word or its start lies
// outside the pack. The entry's extent is the rest of the pack.
GAddr MenuPack_EntrySized(GAddr pack, u32 size, int index);
GAddr MenuPack_Entry(GAddr pack, int index);
// Bytes from `entry` to the end of its pack's block (0 when none holds it).
u32 MenuPack_BytesFrom(GAddr entry);

// Line `line` of the text block at `block` (`size` bytes), or null when the line's word or
// string lies outside the block or the string has no terminating 0 inside it.
const u16 *TextBlock_LineSized(GAddr block, u32 size, int line);
const u16 *TextBlock_Line(GAddr block, int line);

// The texture file of pack entry `index`, relocated in place (again harmless), or 0 when the
// entry is missing or its entry table, texels or palettes leave the pack's block.
GAddr MenuPack_TexFile(GAddr pack, int index);
// Whether a texture file of `size` bytes keeps its entry table, texels and palettes inside.
int MenuPack_TexFileOk(GAddr file, u32 size);
// Address of texture entry `k` of a relocated texture file, or 0 when there is none.
GAddr MenuPack_TexEntry(GAddr texFile, int k);
