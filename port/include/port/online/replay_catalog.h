// The shared replay clip catalogue as the hub reads it.
#pragma once
#include "port/core/types.h"

struct KrvQuelmEntry {
    char id[64];
    char players[2][97];  // the two players' names
    s32 likes, views;
    s32 liked;  // this player liked the clip
    s32 hasPreview;
};
struct KrvQuelmCatalog {
    s32 state;  // 0 loading, negative failed
    s32 count;
    KrvQuelmEntry entries[10];
};

// Copies the catalogue; asks a new list every 15 s, or at once with `refresh`.
void Port_QuelmTubeCatalog(KrvQuelmCatalog *out, int refresh);
