// The options screen's resource block from the disc's menu archive: a table of words whose word i
// (low two bits masked off) is the byte offset of sub-resource i. Every offset is checked against
// the block's heap extent; a sub-resource outside it reads as 0 (none).
#pragma once
#include "port/core/types.h"

struct Option;

// The packed section `section` of a menu archive, or 0 when its word leaves the archive.
GAddr OptionRes_Section(GAddr archive, int section);
// The unpacked section (a new game-heap block), or 0 when its packed length leaves the archive.
GAddr OptionRes_Unpack(GAddr section);
// Sub-resource `i` of an unpacked block, or 0.
GAddr OptionRes_Entry(GAddr res, int i);
// Texture resource `i` when its entry table and pictures lie inside the block (relocated by
// OptionRes_Bind), else 0.
GAddr OptionRes_Texture(GAddr res, int i);
// Relocates the texture resources and fills the record's background, texture slots and album list
// (count clamped to the words the list holds, then the unlocks and the list cleaning applied).
void OptionRes_Bind(Option *o);
