// The story screens' rules over the progress record and the save image: chapter numbering, the
// saga list and completion, the episode list and its picture loader, the saga file's
// descriptions, battle rewards and the outro's marks.
#include <cstring>

#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "sys/save.h"

namespace {

// Ties chapter numbers, sagas and episodes to the bits of each save slot: val[0] has a bit per
// open episode, val[1] per cleared one, and val[2] gets a bit when a reward opens one. The menu
// side reads those bits into lists padded to at least three entries and moves a cursor through
// them. The result side writes them: HistResult_Decide marks the clear, HistResult_BuildRewards
// opens what was won, and HistOutro_Begin marks the saga complete. ModeMenu_GetLine and
// HistResult_SplitEpisode convert in opposite directions and have to agree on the swapped scripts
// of saga 4.
constexpr s32 kEpisodes[kHistSagaCount] = {3, 4, 7, 5, 16, 5, 4, 4};
// Scripts 20..23 play in the order 21, 22, 23, 20 inside saga 4.
constexpr int kSwapFirst = 20, kSwapLast = 23;
constexpr int kSagaSwapped = 4;

// Progress record words (the story view of the record).
constexpr int kWordMode = 6, kWordPrevMode = 7, kWordSubMenu = 13, kWordSubMenuItem = 14, kWordLevel = 15,
              kWordReward = 16;

s32 &Word(int n) { return *Progress_StoryWord(n); }

// v & (v - 1) drops the lowest set bit, so the loop runs once per set bit and 0 gives 0.
int Bits(u32 v) {
    int n = 0;
    for (; v; v &= v - 1) n++;
    return n;
}
bool ValidSaga(s32 s) { return s >= 0 && s < kHistSagaCount; }
// Three episodes give binary 111. An unknown saga gives 0, which a caller testing "all bits set"
// would take as cleared, so HistResult_IsMenuCleared rejects it first.
u32 EpisodeMask(s32 saga) { return ValidSaga(saga) ? (1u << kEpisodes[saga]) - 1 : 0; }

// Guide lines about each saga (the first of two), and the ending's.
constexpr int kItemLine[kHistSagaCount] = {22, 24, 26, 28, 32, 30, 34, 36};
constexpr int kEndingLine = 47;

constexpr s32 kPayStep = 33;
// Non-zero for the sagas whose first completion adds shop stock in HistOutro_Begin.
constexpr int kStockSagas[kHistSagaCount] = {0, 1, 0, 0, 1, 1, 0, 1};
constexpr int kEndingSaga = 6;
constexpr int kGuestChance = 4;  // in 100

void AppendReward(HistResultReward *out, int *n, s32 kind, s32 id) {
    // A full list drops the entry only from display: callers change the save before they append.
    if (*n >= kHistRewardMax) return;
    out[*n].kind = kind;
    out[*n].id = id;
    ++*n;
}

}  // namespace

// ---- chapters ----

int Hist_EpisodeCount(int saga) { return ValidSaga(saga) ? kEpisodes[saga] : 0; }

// Adds up the episodes of the sagas before this one, then applies the swap. Saga 4 starts at 3 + 4
// + 7 + 5 = 19, so its episode 1 is 20 and becomes 21, while its episode 4 is 23 and becomes 20.
int ModeMenu_GetLine(int saga, int episode) {
    int id = episode;
    for (int s = 0; s < saga && s < kHistSagaCount; s++) id += kEpisodes[s];
    if (id >= kSwapFirst && id < kSwapLast) return id + 1;
    if (id == kSwapLast) return kSwapFirst;
    return id;
}

// Undoes ModeMenu_GetLine: 21 gives saga 4, episode 1, and 20 gives saga 4, episode 4. Numbers
// outside the swap walk the table: 24 falls in saga 4 as 24 - 19 = 5. From 48 up the saga comes
// out as kHistSagaCount, which callers must reject; a negative number gives saga 0 with a negative
// episode.
void HistResult_SplitEpisode(int id, int *saga, int *episode) {
    if (id >= kSwapFirst && id <= kSwapLast) {
        *saga = kSagaSwapped;
        *episode = id == kSwapFirst ? 4 : id - kSwapFirst;
        return;
    }
    int first = 0;
    for (int s = 0; s < kHistSagaCount; s++) {
        if (id < first + kEpisodes[s]) {
            *saga = s;
            *episode = id - first;
            return;
        }
        first += kEpisodes[s];
    }
    *saga = kHistSagaCount;
    *episode = id - first;
}

// ---- progress record ----

s32 &Hist_Mode() { return Word(kWordMode); }
s32 &Hist_PrevMode() { return Word(kWordPrevMode); }
s32 &Hist_SubMenu() { return Word(kWordSubMenu); }
s32 &Hist_SubMenuItem() { return Word(kWordSubMenuItem); }
s32 &Hist_Level() { return Word(kWordLevel); }
// Lays the reward structure over the record's words from kWordReward on, so writes through it
// change the record itself.
HistReward *Hist_Reward() { return reinterpret_cast<HistReward *>(&Word(kWordReward)); }

// ---- saga select ----

int HistSel_Percent(const SaveData *save) {
    int cleared = 0;
    // The mask keeps stray bits above a saga's last episode from counting. Division rounds down,
    // so 47 of 48 gives 97 and 100 needs every episode.
    for (int s = 0; s < kHistSagaCount; s++) cleared += Bits(static_cast<u32>(save->slot[s].val[1]) & EpisodeMask(s));
    // Integer form of trunc(cleared / 48.0 * 100.0): equal for every count 0..48.
    return cleared * 100 / kHistChapterCount;
}

void HistSel_Prepare(SaveData *save, s32 subMenu, HistSelList *out) {
    std::memset(out, 0, sizeof *out);
    for (int s = 0; s < kHistSagaCount; s++) {
        SaveSlot &slot = save->slot[s];
        // One open episode is enough to open its saga. The test on kSagaOpen makes this happen
        // once, so the "new" mark does not come back later.
        if (slot.val[0] && !(slot.flags & kSagaOpen)) {
            slot.flags |= kSagaOpen | kSagaNew;
            save->unlockFlags |= kHistUnlockNewSaga;
        }
    }
    // The upper bound is included, so the ending's own slot is listed after the sagas when it is
    // open.
    for (int s = 0; s <= kHistEndingItem; s++)
        if (save->slot[s].flags & kSagaOpen) out->items[out->count++] = s;
    while (out->count < 3) out->items[out->count++] = kHistEmptyItem;
    out->percent = HistSel_Percent(save);
    out->speechDue = out->percent == 100 && !(save->unlockFlags & kHistUnlockSpeechHeard);
    out->cursor = 0;
    for (int k = 0; k < out->count; k++)
        if (out->items[k] == subMenu) out->cursor = k;
    // top is the entry before the cursor on a ring: cursor 0 in a list of 3 gives 2.
    out->top = out->cursor - 1 < 0 ? out->cursor - 1 + out->count : out->cursor - 1;
}

// Moves the cursor round the ring unless the neighbour is padding. With two sagas listed as {0, 1,
// empty}, going up from 0 and down from 1 are both refused. prev receives the old cursor and extra
// the entry on the side being left behind; a refused move changes nothing and returns 0.
int HistSel_Move(HistSelList *l, int dir, s32 *extra, s32 *prev) {
    const int n = l->count;
    if (dir < 0) {
        if (l->items[l->top] == kHistEmptyItem) return 0;
        *extra = (l->cursor + 1) % n;
        *prev = l->cursor;
        l->cursor = l->cursor == 0 ? n - 1 : l->cursor - 1;
    } else {
        if (l->items[(l->cursor + 1) % n] == kHistEmptyItem) return 0;
        *extra = l->top;
        *prev = l->cursor;
        l->cursor = (l->cursor + 1) % n;
    }
    l->top = l->cursor == 0 ? n - 1 : l->cursor - 1;
    return 1;
}

// Returns 1 once in every kHistIdleFrames calls and starts counting again.
int HistSel_IdleTick(s32 *idle) {
    if (++*idle < kHistIdleFrames) return 0;
    *idle = 0;
    return 1;
}

int HistSel_ItemLine(s32 item, int coin) {
    if (item == kHistEndingItem) return kEndingLine;
    if (!ValidSaga(item)) return -1;
    // Each saga owns two neighbouring lines; the coin's lowest bit picks one, so saga 0 gives 22
    // or 23.
    return kItemLine[item] + (coin & 1);
}

// Each completed saga whose guest is not done yet rolls on its own, in order, and the first hit
// wins. With two of them and an even roll over 0 to 99, the first has 4 in 100 and the second
// 3.84. Returns -1 when none hits.
int HistSel_RollGuest(const SaveData *save, u32 (*rand)(u32 n)) {
    for (int s = 0; s < kHistSagaCount; s++) {
        const s32 f = save->slot[s].flags;
        if (!(f & kSagaComplete) || (f & kSagaGuestDone)) continue;
        if (rand(100) < kGuestChance) return s;
    }
    return -1;
}

// ---- episode menu ----

void ModeMenu_BuildList(const SaveData *save, s32 saga, s32 prevMode, s32 subMenuItem, ModeMenuList *out) {
    std::memset(out, 0, sizeof *out);
    // A saga number from the progress record outside 0..7 is read as saga 0.
    if (!ValidSaga(saga)) saga = 0;
    // Doubles as the padding value: no episode index reaches it, and ModeMenu_Move refuses to step
    // onto it.
    out->itemMax = kEpisodes[saga];
    const u32 open = static_cast<u32>(save->slot[saga].val[0]);
    if (open & 1) out->items[out->count++] = 0;
    // Saga 4 lists its episode 1 last: with episodes 0 to 3 open the order is 0, 2, 3, 1.
    if ((open & 2) && saga != kSagaSwapped) out->items[out->count++] = 1;
    for (int i = 2; i < out->itemMax; i++)
        if (open & (1u << i)) out->items[out->count++] = i;
    if ((open & 2) && saga == kSagaSwapped) out->items[out->count++] = 1;
    while (out->count < 3) out->items[out->count++] = out->itemMax;
    // Only a return from the result or save screen puts the cursor back on the episode played;
    // otherwise it stays at 0.
    if (prevMode == kHistModeResult || prevMode == kHistModeSave)
        for (int k = 0; k < out->count; k++)
            if (out->items[k] == subMenuItem) out->cursor = k;
    out->top = out->cursor;
    // The window shows three rows and is slid back inside the list: cursor 3 of 4 starts as 3 to 5
    // and ends as 1 to 3.
    out->bottom = out->top + 2;
    while (out->bottom >= out->count) out->top--, out->bottom--;
}

// Unlike the saga list this one does not wrap. The window moves only when the cursor steps out of
// it, and extra then keeps the row that has just left.
int ModeMenu_Move(ModeMenuList *l, int dir) {
    const s32 next = l->cursor + (dir < 0 ? -1 : 1);
    if (next < 0 || next >= l->count || l->items[next] == l->itemMax) return 0;
    l->cursor = next;
    if (next < l->top) {
        l->extra = l->bottom;
        l->top--, l->bottom--;
    } else if (next > l->bottom) {
        l->extra = l->top;
        l->top++, l->bottom++;
    }
    return 1;
}

// Takes one step per call: request, wait for the file, unpack, idle. Only the state is kept here;
// the caller has to start the file load and unpack the picture as the states go by. From idle a
// pending change goes through clear and back to request with the picture current at that time.
void ModeMenu_LoaderStep(ModeMenuLoader *ld, s32 picture, int fileIdle) {
    switch (ld->state) {
    case kLoadRequest:
        ld->requested = picture;
        ld->state = kLoadWait;
        break;
    case kLoadWait:
        if (fileIdle) ld->state = kLoadUnpack;
        break;
    case kLoadUnpack:
        ld->flags |= kMenuPictureReady;
        ld->state = kLoadIdle;
        break;
    case kLoadIdle:
        if (ld->flags & kMenuPictureChange) ld->state = kLoadClear;
        break;
    case kLoadRestart:
        ld->state = kLoadClear;
        break;
    case kLoadClear:
        ld->flags &= ~kMenuPictureChange;
        ld->state = kLoadRequest;
        break;
    default:
        break;
    }
}

void ModeMenu_ChangeImage(ModeMenuLoader *ld) {
    // With a finished picture the idle state notices the change flag by itself. Otherwise a load
    // is still under way, and forcing the restart state abandons it in favour of the new picture.
    if (ld->flags & kMenuPictureReady) ld->flags &= ~kMenuPictureReady;
    else ld->state = kLoadRestart;
    ld->flags |= kMenuPictureChange;
}

int ModeMenu_CanLeave(const ModeMenuLoader *ld) { return ld->state == kLoadIdle; }

// Copies one record per episode and one more, so saga 0 needs 4, and returns their number. Returns
// 0 when the saga is unknown, the data or the room is too small, or a count, line or delay is
// negative.
int HistSaga_ReadDescr(const u8 *data, u32 size, s32 saga, ModeMenuDescr *out, int room) {
    if (!ValidSaga(saga) || !data) return 0;
    const int records = kEpisodes[saga] + 1;
    if (room < records || size / sizeof(ModeMenuDescr) < static_cast<u32>(records)) return 0;
    // Every record is checked before any is handed out: a refused file leaves `out` as it was.
    ModeMenuDescr recs[kHistMaxEpisodes + 1];
    for (int k = 0; k < records; k++) {
        ModeMenuDescr &d = recs[k];
        std::memcpy(&d, data + k * sizeof d, sizeof d);
        if (d.count < 0 || d.line < 0) return 0;
        // The narration's delays are per line: six at most.
        if (d.count > kDescrMaxLines) d.count = kDescrMaxLines;
        for (s32 w : d.delay)
            if (w < 0) return 0;
    }
    if (saga == 7) recs[0].count = 2;
    std::memcpy(out, recs, records * sizeof recs[0]);
    return records;
}

// ---- result and rewards ----

int HistResult_IsMenuCleared(const SaveData *save, s32 saga) {
    if (!ValidSaga(saga)) return 0;
    const u32 mask = EpisodeMask(saga);
    return (static_cast<u32>(save->slot[saga].val[1]) & mask) == mask;
}

// Returns 0 for a loss, 1 for a win and 2 when the saga is fully cleared but not yet marked
// complete. That mark comes from HistOutro_Begin, so until then a further win in the saga gives 2
// again.
int HistResult_Decide(SaveData *save, s32 saga, s32 episode, int won) {
    if (!won) return 0;
    if (!ValidSaga(saga)) return 1;
    if (episode >= 0 && episode < kEpisodes[saga]) save->slot[saga].val[1] |= 1 << episode;
    return HistResult_IsMenuCleared(save, saga) && !(save->slot[saga].flags & kSagaComplete) ? 2 : 1;
}

// Writes everything but the points into the save at once and lists it in out for the windows;
// returns the number listed. Items, characters, stages, sagas and episodes already held are
// skipped, so repeating a battle does not list them again.
int HistResult_BuildRewards(SaveData *save, const HistReward *r, s32 level, s32 unlockWord, HistResultReward *out,
                            s32 *pointsTotal) {
    int n = 0;
    // Sagas to open: each once, only when not open yet.
    s32 sagas[3];
    int sagaCount = 0;
    for (s32 id : r->episode) {
        if (id < 0) continue;
        int saga, episode;
        HistResult_SplitEpisode(id, &saga, &episode);
        if (!ValidSaga(saga) || (save->slot[saga].flags & kSagaOpen)) continue;
        bool seen = false;
        // Two episodes of the same saga, such as 20 and 21 in saga 4, must announce it only once.
        for (int k = 0; k < sagaCount; k++) seen |= sagas[k] == saga;
        if (!seen) sagas[sagaCount++] = saga;
    }
    if (level < 0) level = 0;
    if (level > 2) level = 2;
    s32 points = r->points[level] < 0 ? 0 : r->points[level];
    // Checked before the items below are added, so winning the doubling item does not double the
    // points of the same battle.
    if (save->item[kItemDoublePoints] & 1) points <<= 1;
    *pointsTotal = points;

    for (s32 id : r->item) {
        if (id < 0 || id >= kSaveItemCount || (save->item[id] & 1)) continue;
        Save_AddItem(id);
        AppendReward(out, &n, kRewardItem, id);
    }
    for (s32 id : r->chara) {
        if (id < 0 || id >= kSaveCharaCount) continue;
        // The characters are spread over 64-bit words: id 70 is bit 6 of word 1.
        u64 &word = save->charaBits[id / 64];
        const u64 bit = u64{1} << (id % 64);
        if (word & bit) continue;
        word |= bit;
        AppendReward(out, &n, kRewardChara, id);
    }
    for (s32 id : r->stage) {
        if (id < 0 || id >= 64 || (save->stageBits & (u64{1} << id))) continue;
        save->stageBits |= u64{1} << id;
        AppendReward(out, &n, kRewardStage, id);
    }
    for (int k = 0; k < sagaCount; k++) {
        save->slot[sagas[k]].flags |= kSagaOpen | kSagaNew;
        save->unlockFlags |= kHistUnlockNewSaga;
        AppendReward(out, &n, kRewardSaga, sagas[k]);
    }
    for (s32 id : r->episode) {
        if (id < 0) continue;
        int saga, episode;
        HistResult_SplitEpisode(id, &saga, &episode);
        if (!ValidSaga(saga) || episode < 0 || episode >= kEpisodes[saga]) continue;
        SaveSlot &slot = save->slot[saga];
        if (slot.val[0] & (1 << episode)) continue;
        slot.val[0] |= 1 << episode;
        slot.val[2] |= 1 << episode;
        slot.flags |= kSagaNewEpisodes;
        // The entry carries the running chapter number and not the episode's index within its
        // saga.
        AppendReward(out, &n, kRewardEpisode, id);
    }
    // Unlock bit n - 1 of the result's last word; bits past the word are not there to set.
    if (unlockWord > 0 && unlockWord <= 32) {
        save->unlockFlags |= static_cast<s32>(1u << (unlockWord - 1));
        AppendReward(out, &n, kRewardUnlock, unlockWord - 1);
    }
    return n;
}

// Pays at most 33 a call and returns 1 when nothing is left: 100 goes as 33, 33, 33 and 1. Zero or
// less pays nothing and returns 1 at once.
int HistResult_PayStep(s32 *points) {
    if (*points <= 0) return 1;
    const s32 pay = *points > kPayStep - 1 ? kPayStep : *points;
    Save_AddMoney(pay);
    *points -= pay;
    return *points == 0;
}

// ---- outro ----

s32 &Hist_SaveWord(SaveData *save, int offset) { return *reinterpret_cast<s32 *>(reinterpret_cast<u8 *>(save) + offset); }

void HistOutro_Begin(SaveData *save, s32 saga) {
    if (!ValidSaga(saga)) return;
    SaveSlot &slot = save->slot[saga];
    // Has to come before kSagaComplete is set below; that flag is what limits the extra stock to
    // once per saga.
    if (kStockSagas[saga] && !(slot.flags & kSagaComplete)) {
        Hist_SaveWord(save, kShopStockOffset) += 1;
        Hist_SaveWord(save, kShopNewsOffset) |= 1;
    }
    slot.flags |= kSagaComplete;
}

int HistOutro_WantsEnding(const SaveData *save, s32 saga) {
    return saga == kEndingSaga && !(save->slot[kSaveSlotEnding].flags & kEndingWatched);
}
