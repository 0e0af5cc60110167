// Password checks: whether a decoded character password describes a fighter the game could have
// produced, and the conversion of an old-form (32-character) password into the current record.
// The old form's tables come with the disc (the password-entry section's check data).
#pragma once
#include "port/core/types.h"
#include "sys/password.h"

enum : s32 {
    kPassMaxFighter = 160,   // highest fighter id a password may name
    kPassItemIds = 350,      // item ids 1..350, rows 0..349
    kPassCapacity = 7,       // item slots a fighter can hold at most
    kPassOldMaxFighter = 201,
    kPassOldMaxItem = 351,
    kPassOldLevelItems = 265,  // old items that count for the level sum
    kPassLevelGroups = 6,
    kPassBalanceCols = 3,
    kPassNoItem = 999,  // conversion table: no item
};

// Addresses and extents of the check data's five tables.
struct PassChk {
    GAddr oldItems;  // entry 2: 4 bytes per old item id from 1 (-, level, defence, attack)
    GAddr idMap;     // entry 1: s32 new fighter id per old fighter id
    GAddr convert;   // entry 3: [6 groups][3 columns][7] s32 item values
    GAddr oldChara;  // entry 5: per old fighter id u16 class mask, u16 present
    GAddr oldInfo;   // entry 4: per old item id from 1 a flags byte and a class byte
    u32 oldItemsSize, idMapSize, convertSize, oldCharaSize, oldInfoSize;
};

// Over the check data at `pack` (entry n = word n); PassChk_InitSized for data outside the heap.
void PassChk_Init(GAddr pack);
void PassChk_InitSized(GAddr pack, u32 size);
void PassChk_Term();
PassChk *PassChk_Get();

// 1 when valid; an item of type 3 rewrites extraSlots to fill the fighter to 7 slots.
int PassChk_IsValid(ChrPassData *data);
// 1 when valid (needs the check data).
int PassChk_IsOldValid(const OldPassChar *old);
void PassChk_ConvertOld(ChrPassData *data, const OldPassChar *old);

// Decodes a typed line (34 characters, or 32 in the old form) and checks it: 1 when valid. The
// record of the last valid line is kept for PassWin and password entry.
int DcPass_Decode(const char *pass);
const ChrPassData *DcPass_Decoded();

void PassChk_ResetForTest();
