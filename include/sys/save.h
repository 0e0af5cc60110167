// The save image: one 16,384-byte record that is the memory-card data file byte for byte,
// its new-game values, the unlock routines and the item and money helpers.
// gSaveData is a GamePtr<SaveData> to a game-heap block; card offsets are pinned by
// static_asserts. Online rules and test sub-menus unlock it for their session only
// (Save_UnlockAllForSession; see src/menu/core/NOTES.md).
#pragma once
#include <cstddef>

#include "port/core/types.h"

enum : int {
    kSaveDataSize = 16384,
    kSaveSlotCount = 9,
    kSaveCustomCount = 97,
    kSaveRecCount = 14,
    kSaveItemCount = 350,
    kSaveCharaCount = 161,  // character bits 0..160 are in use
    kSaveMoneyMax = 9999999,
    kSaveUnlockMoney = 4850000,
};

// Item byte bits.
enum : u8 {
    kSaveItemOwned = 0x01,
    kSaveItemNew = 0x02,
};

struct SaveSlot {
    s32 flags;   // bits 0 and 1: the story record is open
    s32 val[3];  // bit masks; the save code uses bits 0..15
};
static_assert(sizeof(SaveSlot) == 16);

struct SaveCustom {
    u16 item[3][8];  // three item sets of eight item numbers
    s32 unk30;
    u16 level;
    u16 unk36;
};
static_assert(sizeof(SaveCustom) == 56);

struct SaveRec {
    u8 unk0[20];
    u16 level;
    u16 unk16;
    s32 chara;  // -1: empty record
};
static_assert(sizeof(SaveRec) == 28);

struct SaveData {
    s32 unk0;  // card checksum, high byte
    s32 unk4;  // card checksum, low byte
    s32 unlockFlags;  // bits 0..6: the seven collectible items
    s32 unkC;         // story-mode level
    SaveSlot slot[kSaveSlotCount];
    u8 unkA0[360];
    s32 unk208;  // bit 0: challenge-mode unlock
    s32 unk20C;  // handed to the mission select screen
    u8 unk210[1388];
    s32 unk77C;  // ranking-battle value
    u8 unk780[648];
    s32 unkA08;
    s32 unkA0C;
    s32 unkA10;
    u8 unkA14[508];
    u64 charaBits[3];  // bit n: character n
    u64 stageBits;
    u32 bgmBits;
    s32 rule[6];
    u8 unkC4C[956];
    s32 unk1008;
    s32 unk100C;
    u8 unk1010[504];
    s32 unk1208;
    u8 unk120C[1020];
    s32 flags;  // option bits 0..2; bit 0: second battle voice set
    s32 key[2][8];
    s32 keyEdit[2][8];
    s32 unk168C[2];
    s32 unk1694;
    s32 unk1698;
    s32 screenX;
    s32 screenY;
    s32 soundMode;  // 0 stereo, 1 mono
    s32 bgmVolume;
    s32 seVolume;
    u8 unk16B0[344];
    SaveCustom custom[kSaveCustomCount];
    SaveRec rec[kSaveRecCount];
    u8 item[kSaveItemCount];
    u8 unk3026[2];
    s32 money;
    u8 unk302C[4052];
};
static_assert(sizeof(SaveData) == kSaveDataSize);
static_assert(offsetof(SaveData, unlockFlags) == 8);
static_assert(offsetof(SaveData, slot) == 16);
static_assert(offsetof(SaveData, unkA0) == 160);
static_assert(offsetof(SaveData, unk208) == 520);
static_assert(offsetof(SaveData, unk210) == 528);
static_assert(offsetof(SaveData, unk77C) == 1916);
static_assert(offsetof(SaveData, unkA08) == 2568);
static_assert(offsetof(SaveData, unkA14) == 2580);
static_assert(offsetof(SaveData, charaBits) == 3088);
static_assert(offsetof(SaveData, stageBits) == 3112);
static_assert(offsetof(SaveData, bgmBits) == 3120);
static_assert(offsetof(SaveData, rule) == 3124);
static_assert(offsetof(SaveData, unkC4C) == 3148);
static_assert(offsetof(SaveData, unk1008) == 4104);
static_assert(offsetof(SaveData, unk1208) == 4616);
static_assert(offsetof(SaveData, flags) == 5640);
static_assert(offsetof(SaveData, key) == 5644);
static_assert(offsetof(SaveData, keyEdit) == 5708);
static_assert(offsetof(SaveData, unk168C) == 5772);
static_assert(offsetof(SaveData, unk1694) == 5780);
static_assert(offsetof(SaveData, screenX) == 5788);
static_assert(offsetof(SaveData, soundMode) == 5796);
static_assert(offsetof(SaveData, bgmVolume) == 5800);
static_assert(offsetof(SaveData, seVolume) == 5804);
static_assert(offsetof(SaveData, unk16B0) == 5808);
static_assert(offsetof(SaveData, custom) == 6152);
static_assert(offsetof(SaveData, rec) == 11584);
static_assert(offsetof(SaveData, item) == 11976);
static_assert(offsetof(SaveData, unk3026) == 12326);
static_assert(offsetof(SaveData, money) == 12328);
static_assert(offsetof(SaveData, unk302C) == 12332);

// The tournament screens' view of the first 12,336 bytes of the same record.
struct LItemSet {
    u16 id[8];
};
struct LSaveCustom {
    LItemSet set[3];
    s32 unk30;
    u16 level;
    u16 unk36;
};
static_assert(sizeof(LSaveCustom) == sizeof(SaveCustom));
struct LSaveBody {
    s32 unlockFlags;
    s32 level;
    SaveSlot slot[kSaveSlotCount];
    u8 unkA0[2928];
    u64 charaBits[3];
    u64 stageBits;
    u32 bgmBits;
    u8 unkC34[3028];
    LSaveCustom custom[kSaveCustomCount];
    SaveRec rec[kSaveRecCount];
    u8 item[kSaveItemCount];
    u8 unk3026[2];
    s32 money;
    u8 pad[4];
};
struct LSave {
    s32 sum[2];
    LSaveBody body;
};
static_assert(sizeof(LSaveBody) == 12328);
static_assert(sizeof(LSave) == 12336);
static_assert(offsetof(LSave, body) + offsetof(LSaveBody, level) == offsetof(SaveData, unkC));
static_assert(offsetof(LSave, body) + offsetof(LSaveBody, charaBits) == offsetof(SaveData, charaBits));
static_assert(offsetof(LSave, body) + offsetof(LSaveBody, bgmBits) == offsetof(SaveData, bgmBits));
static_assert(offsetof(LSave, body) + offsetof(LSaveBody, custom) == offsetof(SaveData, custom));
static_assert(offsetof(LSave, body) + offsetof(LSaveBody, rec) == offsetof(SaveData, rec));
static_assert(offsetof(LSave, body) + offsetof(LSaveBody, item) == offsetof(SaveData, item));
static_assert(offsetof(LSave, body) + offsetof(LSaveBody, money) == offsetof(SaveData, money));

// The item table of the common resources: one record per item; flags bit 1 marks an item
// owned from the start.
struct ItemInfo {
    u8 unk0[20];
    s32 flags;
    u8 unk18[16];
};
static_assert(sizeof(ItemInfo) == 40);
struct ItemFile {
    s32 unk0;
    u32 charaOffset;
    u32 itemOffset;  // the table lies at the file plus this, rounded down to a multiple of 4
};
enum : s32 { kItemInfoStartOwned = 0x2 };

// The save image (a game-heap block taken once at start-up).
extern GamePtr<SaveData> gSaveData;

void Save_Init();
void Save_SetDefaults(SaveData *opt);
void Save_UnlockAll(SaveData *opt);
void Save_UnlockFromMenu(SaveData *opt);
// debug 1: the full unlock (350 draws of the game generator); 0: the additive unlock.
void Save_UnlockContent(SaveData *opt, s32 debug);
void Save_ResetRules();
void Save_AddItem(s32 idx);
void Save_AddMoney(s32 amount);
void Save_Stub266600(SaveData *opt);

// Unlocks for one session (online rules, a test sub-menu): the first call keeps the player's own
// unlock fields (characters, stages, music, story slots, collectibles, items, records, money and
// the challenge words), then unlocks everything. They come back with Save_EndSessionUnlocks, and
// a card save made meanwhile writes them (Save_PutOwnUnlocks), never the session's.
void Save_UnlockAllForSession(SaveData *opt);
// 1 while a session's unlocks stand in for the player's own fields.
int Save_SessionUnlocked();
// Puts the kept fields back into `opt` and forgets them; nothing when none are kept.
void Save_EndSessionUnlocks(SaveData *opt);
// Writes the kept fields into `image` (a copy of the save on its way to the card); 0 when none
// are kept.
int Save_PutOwnUnlocks(SaveData *image);
// Forgets the kept fields: a load or a new game replaced the image they came from (and tests).
void Save_DropSessionUnlocks();
