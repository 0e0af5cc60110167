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

// A clip's replay record, its like and its view (one fetch and one like at a time).
struct KrvQuelmReplay;
void Port_QuelmTubeLike(const char *id, int liked);
void Port_QuelmTubeFetch(const char *id);
// The fetch state (1 pending, 2 ready, negative failed once, else 0); with `out` and a ready
// record, copies it out and returns 2.
int Port_QuelmTubeTake(KrvQuelmReplay *out);
void Port_QuelmTubeCancel();
void Port_QuelmTubeViewed();
// Keeps preview slot 0..9 on a clip id (null: none); above 0 ready, 0 loading, negative none.
int Port_QuelmPreviewSlot(unsigned slot, const char *id);
