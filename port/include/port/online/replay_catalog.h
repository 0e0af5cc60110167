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
    s32 state;  // 0 nothing yet, 1 loaded, negative failed
    s32 count;
    KrvQuelmEntry entries[10];
};

// Copies the catalogue; asks a new list every 15 s, or at once with `refresh`.
void Port_QuelmTubeCatalog(KrvQuelmCatalog *out, int refresh);
// Likes or unlikes a clip (one at a time); the catalogue is asked again after the answer.
void Port_QuelmTubeLike(const char *id, int liked);

// The replay record of a listed clip (port/online/quelm_replay.h).
struct KrvQuelmReplay;
// Starts fetching a clip's replay record (one at a time).
void Port_QuelmTubeFetch(const char *id);
// The fetch's state: 0 idle, 1 fetching, 2 ready (copied to `out`, then idle), -1 failed (once).
int Port_QuelmTubeTake(KrvQuelmReplay *out);
// Forgets the fetch.
void Port_QuelmTubeCancel();
// The fetched clip was watched: the backend counts a view.
void Port_QuelmTubeViewed();
// Binds a clip id (null: none) to preview slot 0..9 and loads its GIF: 1 when the slot has
// pictures, 0 while loading, -1 when the last try failed.
int Port_QuelmPreviewSlot(unsigned slot, const char *id);
