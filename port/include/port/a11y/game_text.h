// The game's text tables (its own message format, read at game addresses) and the fighter name
// cache that the hub, the overlay and the speech readers share.
#pragma once

#include "port/core/types.h"

// Entry n of text table `table` as UTF-8 (through PortA11y_Utf8); returns its length, 0 for no text
// (absent table, entry beyond the table or 4,096 and above, bad offset, no byte-order mark, or a
// table that leaves the memory image).
int text_line(char *out, int cap, GAddr table, int n);
// The display name of character `chara`: its name entry, then ", " and its form entry when that
// differs; stand-in words when there is no name. Found names of ids 0..511 enter the cache.
void chara_name(char *out, int cap, GAddr names, GAddr forms, int chara);
// Clears the name cache and fills it from a name table and a form table.
void Port_CacheFighterNames(GAddr names, GAddr forms);
// 1 and the cached name of `chara` (cut to cap); else 0 and an empty text (nothing when cap <= 0).
int Port_CachedFighterName(int chara, char *out, int cap);
