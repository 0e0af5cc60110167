// The save image: new-game values, unlocks, items and money.
#include "sys/save.h"

#include <cstring>

#include "maths/rand.h"
#include "menu/core/progress.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/startup.h"

namespace {
constexpr int kUnlockItemDraws = 100;
constexpr int kStartLockedChara[] = {7,  8,  9,  10, 24, 38, 54, 69, 70, 71, 72, 75, 76,
                                     97, 110, 120, 145, 149, 150, 151, 152, 153, 154, 155,
                                     156, 157, 158, 159, 160};
constexpr int kStartLockedStages[] = {17, 18, 19, 20, 21, 22, 31, 32};
constexpr s32 kStartRules[6] = {3, 2, 2, 0, 0, 0};
constexpr s32 kStartKeys[8] = {2, 1, 0, 3, 4, 5, 6, 7};

void SetCharaBit(SaveData *opt, int n) { opt->charaBits[n / 64] |= 1ull << (n % 64); }
void ClearCharaBit(SaveData *opt, int n) { opt->charaBits[n / 64] &= ~(1ull << (n % 64)); }

void AddItemTo(SaveData *opt, s32 idx) {
    u8 &b = opt->item[idx];
    if (!(b & kSaveItemOwned)) {
        b += 1;
        b |= kSaveItemNew;
    }
}

// The item table of the boot data, or null while the boot resources are not loaded.
const ItemInfo *StartItemTable() {
    GAddr common = Common_Res();
    if (!common) return nullptr;
    GAddr file = Port_Ptr<const u32>(common)[3];
    if (!file) return nullptr;
    return Port_Ptr<const ItemInfo>((file + Port_Ptr<const ItemFile>(file)->itemOffset) & ~3u);
}

void EmptyRecs(SaveData *opt) {
    for (SaveRec &r : opt->rec) r.chara = -1;
}

// The fields the full unlock writes, as the player had them. Process lifetime: kept by the
// first session unlock, dropped when the session ends or the image is replaced.
struct OwnUnlocks {
    s32 unlockFlags;
    SaveSlot slot[kSaveSlotCount];
    s32 unk208, unk20C;
    u64 charaBits[3];
    u64 stageBits;
    u32 bgmBits;
    SaveRec rec[kSaveRecCount];
    u8 item[kSaveItemCount];
    s32 money;
};
OwnUnlocks sOwn;
bool sOwnKept;

template <typename T, size_t N>
void CopyArr(T (&dst)[N], const T (&src)[N]) {
    memcpy(dst, src, sizeof dst);
}

void PutOwn(SaveData *opt) {
    opt->unlockFlags = sOwn.unlockFlags;
    CopyArr(opt->slot, sOwn.slot);
    opt->unk208 = sOwn.unk208;
    opt->unk20C = sOwn.unk20C;
    CopyArr(opt->charaBits, sOwn.charaBits);
    opt->stageBits = sOwn.stageBits;
    opt->bgmBits = sOwn.bgmBits;
    CopyArr(opt->rec, sOwn.rec);
    CopyArr(opt->item, sOwn.item);
    opt->money = sOwn.money;
}
}  // namespace

// Process lifetime: taken by Save_Init, replaced in place by a card load, never freed.
GamePtr<SaveData> gSaveData;

void Save_Init() {
    GAddr block = Heap_Alloc(kSaveDataSize, 32, 0, kHeapAny);
    if (!block) return;  // the game reports no errors: a failed allocation does nothing
    gSaveData.addr = block;
    memset(gSaveData.get(), 0, sizeof(SaveData));
    Save_SetDefaults(gSaveData.get());
}

void Save_SetDefaults(SaveData *opt) {
    if (!opt) return;
    Progress_ClearSession();
    memset(opt, 0, sizeof(SaveData));

    opt->slot[0].flags |= 0x3;
    opt->slot[0].val[0] |= 0x1;
    opt->slot[0].val[2] |= 0x1;
    opt->unkC = 1;

    memcpy(opt->rule, kStartRules, sizeof opt->rule);

    for (int n = 0; n < kSaveCharaCount; n++) SetCharaBit(opt, n);
    for (int n : kStartLockedChara) ClearCharaBit(opt, n);

    opt->stageBits = ~0ull;
    for (int n : kStartLockedStages) opt->stageBits &= ~(1ull << n);
    opt->bgmBits = 0xFFFFFFFFu;

    if (const ItemInfo *items = StartItemTable()) {
        for (s32 i = 0; i < kSaveItemCount; i++)
            if (items[i].flags & kItemInfoStartOwned) AddItemTo(opt, i);
    }

    EmptyRecs(opt);
    opt->unk20C = 5;
    opt->unk77C = 99;
    for (int p = 0; p < 2; p++) {
        memcpy(opt->key[p], kStartKeys, sizeof kStartKeys);
        memcpy(opt->keyEdit[p], kStartKeys, sizeof kStartKeys);
    }
    opt->flags |= 0x7;
    opt->unk1694 = 0;
    opt->bgmVolume = 9;
    opt->seVolume = 9;
}

void Save_UnlockContent(SaveData *opt, s32 debug) {
    if (!opt) return;
    if (debug) {
        for (u64 &w : opt->charaBits) w = 0;
    }
    for (int n = 0; n < kSaveCharaCount; n++) SetCharaBit(opt, n);

    opt->stageBits = ~0ull;
    opt->bgmBits = 0xFFFFFFFFu;
    opt->unlockFlags |= 0x7F;

    // One draw per item in item order: the game generator advances by exactly 350.
    for (int i = 0; i < kSaveItemCount; i++) {
        opt->item[i] |= kSaveItemOwned;
        if (debug && (Rand_Range(kUnlockItemDraws) & 1)) opt->item[i] |= kSaveItemNew;
    }

    if (debug) {
        opt->money = kSaveUnlockMoney;
        EmptyRecs(opt);
        opt->unk20C = 20;
    } else {
        if (opt->money < kSaveUnlockMoney) opt->money = kSaveUnlockMoney;
        if (opt->unk20C < 20) opt->unk20C = 20;
    }

    opt->unk208 |= 0x1;

    for (SaveSlot &s : opt->slot) {
        s.flags |= 0x3;
        for (s32 &v : s.val) v = debug ? 0xFFFF : (v | 0xFFFF);
    }
}

void Save_UnlockAll(SaveData *opt) { Save_UnlockContent(opt, 1); }
void Save_UnlockFromMenu(SaveData *opt) { Save_UnlockContent(opt, 0); }

void Save_ResetRules() {
    if (!gSaveData) return;
    memcpy(gSaveData->rule, kStartRules, sizeof kStartRules);
}

void Save_AddItem(s32 idx) {
    // Differs from the console: an index outside the item bytes is ignored, not written.
    if (!gSaveData || idx < 0 || idx >= kSaveItemCount) return;
    AddItemTo(gSaveData.get(), idx);
}

void Save_AddMoney(s32 amount) {
    if (!gSaveData) return;
    // Summed in 64 bits so that an extreme amount cannot wrap past the clamps.
    s64 money = static_cast<s64>(gSaveData->money) + amount;
    if (money > kSaveMoneyMax) money = kSaveMoneyMax;
    if (money < 0) money = 0;
    gSaveData->money = static_cast<s32>(money);
}

void Save_Stub266600(SaveData *) {}

void Save_UnlockAllForSession(SaveData *opt) {
    if (!opt) return;
    if (!sOwnKept) {
        sOwn.unlockFlags = opt->unlockFlags;
        CopyArr(sOwn.slot, opt->slot);
        sOwn.unk208 = opt->unk208;
        sOwn.unk20C = opt->unk20C;
        CopyArr(sOwn.charaBits, opt->charaBits);
        sOwn.stageBits = opt->stageBits;
        sOwn.bgmBits = opt->bgmBits;
        CopyArr(sOwn.rec, opt->rec);
        CopyArr(sOwn.item, opt->item);
        sOwn.money = opt->money;
        sOwnKept = true;
    }
    Save_UnlockAll(opt);
}

int Save_SessionUnlocked() { return sOwnKept; }

void Save_EndSessionUnlocks(SaveData *opt) {
    if (!sOwnKept || !opt) return;
    PutOwn(opt);
    sOwnKept = false;
}

int Save_PutOwnUnlocks(SaveData *image) {
    if (!sOwnKept || !image) return 0;
    PutOwn(image);
    return 1;
}

void Save_DropSessionUnlocks() { sOwnKept = false; }
