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
// Null asks the local player's card to be fetched again; a card saves its appearance fields. One
// request runs at a time.
void Port_ProfileCardRequest(const KrvProfileCard *card);

// The local player's card as the profile service holds it.
enum KrvProfileCardStatus : int {
    KRV_CARD_FAILED = -1,
    KRV_CARD_EMPTY = 0,
    KRV_CARD_LOADING = 1,
    KRV_CARD_READY = 2,
    KRV_CARD_SAVING = 3,
    KRV_CARD_SAVE_FAILED = 4,
};
// Why a picture could not be taken into the draft.
enum KrvProfileImportStatus : int {
    KRV_PROFILE_IMPORT_INVALID = -1,
    KRV_PROFILE_IMPORT_SIZE = -3,
};
// The status of the local player's card, copying the card when there is one.
int Port_ProfileCardView(KrvProfileCard *out);
// The last save error text (such as "RATE_LIMITED" or "TIMEOUT") into out; 1 when there is one.
int Port_ProfileCardError(char *out, int capacity);
// Uploads a picture of `kind` from a file; a null path removes that kind's picture.
void Port_ProfileMediaSave(const char *kind, const char *path);
// The picture draft: loaded from an image file (positive, else a KrvProfileImportStatus) or from a
// roster character's portrait (non-zero on success); rendered cropped at (x, y, zoom) into `rgba`
// (at most kProfilePreviewBytes) as an atlas of *count frames in rows of *columns; encoded cropped
// and uploaded (a worker thread; non-zero on success); cleared.
constexpr unsigned kProfilePreviewBytes = 31457280;
int Port_ProfileDraftFile(const char *kind, const char *path);
int Port_ProfileDraftRoster(int chara);
int Port_ProfileDraftPreview(u8 *rgba, int *width, int *height, int *count, int *columns, int *delays, float x,
                             float y, float zoom);
int Port_ProfileDraftUpload(float x, float y, float zoom);
void Port_ProfileDraftReset();
