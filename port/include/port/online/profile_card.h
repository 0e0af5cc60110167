// Online players' profile cards and their pictures, as the overlay draws them.
#pragma once
#include "port/core/types.h"

struct KrvProfileCard {
    int nameColor;   // 0..7
    int background;  // 0..7
    int decoration;  // 0..6
    char avatar[40], motion[40], banner[40], bannerMotion[40];  // picture ids, empty = none
    int hasRankedRecord, rankedWins, rankedLosses;
    u32 nameRgb, bannerRgb;  // 0xRRGGBB
    int hasNameRgb, hasBannerRgb;
};

enum { kProfileMaxFrames = 120 };

// A decoded card picture: an RGBA atlas of `count` frames of width x height in rows of
// `columns`, with each frame's display time. `rgba` is a malloc block the reader hands over;
// `bytes` is its size.
struct ProfileMedia {
    u8 *rgba;
    u64 bytes;
    int width, height, count, columns;
    int delays[kProfileMaxFrames];
};

// Reads the picture of `id`; 0 when there is none (nothing allocated).
int Port_ProfileMediaRead(const char *id, ProfileMedia *out);
// The card of the named room player (null: the local player); 0 when not loaded (out zeroed).
int Port_ProfileCardForPlayer(const char *name, KrvProfileCard *out);
// The card of a tag-team room's player from the cache (an empty card when unknown).
void Port_ProfileCardForTagPlayer(const char *name, KrvProfileCard *out);
// The player's ranked rating, -1 when unknown.
int Port_ProfileRankedRating(const char *name);
// Asks the local player's card to be (re)loaded.
void Port_ProfileCardRequest(const char *name);
