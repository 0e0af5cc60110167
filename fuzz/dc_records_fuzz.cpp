// The data center over fuzzed saved data: the fourteen saved fighter records (as the card's save
// gives them), the seven replay slots (as the card scan fills them), a fighter grid entry (placed
// at the end of a window) and a typed line with keyboard positions; then pad bytes drive the
// list's, replay menu's and keyboard's rules. Input: 14 x 28 record bytes, 7 x 44 slot bytes,
// u32 n and n grid bytes, 34 text bytes, then one pad byte per frame.
// Properties: counted records name a fighter with a row; bonuses stay in their ranges; the item
// cursor stays on a filled slot or slot 7; the list, replay and keyboard cursors stay in range;
// a packed line is 32 or 34 characters long.
#include <cstring>
#include <string>

#include "../tests/support/chr_tbl_file.h"
#include "fuzz_support.h"
#include "menu/collection/dc_family.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/progress.h"
#include "sys/common.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
ViewProgress sProgress;
SaveData sSave;

void NoInt(int) {}
int Zero() { return 0; }
void NoClip(int, const char *, const char *) {}
void Nothing() {}
int sAnswer;
int Answer() { return sAnswer; }
u32 NoRand(u32) { return 0; }
s32 Zero32() { return 0; }
s32 One32() { return 1; }
const DcNeighbours kQuiet = {NoInt,  NoInt,  Zero,   Nothing, NoClip,  NoInt,   NoInt,  NoInt, Answer,
                             Nothing, Zero, Nothing, NoRand, Nothing, Zero32, One32, Zero32};
void NoStart(s32) {}
s32 sPoll;
s32 Poll() { return sPoll; }
const ReplayNeighbours kQuietFlow = {NoStart, NoStart, Poll, NoInt, Progress_ClearTeams, Zero};

constexpr u32 kButtons[8] = {kGameUp, kGameDown, kGameLeft, kGameRight, kGameCross, kGameTriangle, kGameCircle, kGameL1};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    ChrTblFileBuilder b;
    for (int id = 1; id <= kSaveItemCount; id++) {
        ItemTblEntry &e = b.Item(id);
        e.type = static_cast<u8>(id % 4);
        e.slots = static_cast<u8>(id % 3);
        e.stat[0] = static_cast<s16>(id % 11 - 5);
    }
    for (int c = 0; c < 120; c++) b.Chara(c).flags = static_cast<u16>(c & 1);
    Test_InstallChrTable(b);
    gProgress.set(&sProgress);
    gSaveData.set(&sSave);
    Dc_SetNeighboursForTest(&kQuiet);
    ReplayMenu_SetNeighboursForTest(&kQuietFlow);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    constexpr size_t kRecBytes = kDcRecs * sizeof(FtrSaveRec), kSlotBytes = kReplaySlots * sizeof(ProgressReplaySlot);
    if (size < kRecBytes + kSlotBytes + 4) return 0;
    std::memset(&sProgress, 0, sizeof sProgress);
    std::memset(&sSave, 0, sizeof sSave);
    std::memcpy(sSave.rec, data, kRecBytes);
    std::memcpy(Progress_ReplaySlots(), data + kRecBytes, kSlotBytes);
    data += kRecBytes + kSlotBytes;
    size -= kRecBytes + kSlotBytes;
    u32 n;
    std::memcpy(&n, data, 4);
    data += 4;
    size -= 4;
    if (n > size) n = static_cast<u32>(size);
    if (n > kWindowSize - kFuzzWindowGuard) return 0;
    const GAddr grid = n ? FuzzWindow_Place(kWindow, kWindowSize, data, n) : 0;
    s32 count = 0;
    if (n >= 4) std::memcpy(&count, data, 4);
    data += n;
    size -= n;

    // The list.
    DcListState l;
    std::memset(&l, 0, sizeof l);
    DcChars_Load(&l.chars);
    for (int i = 0; i < kDcRecs; i++) {
        const FtrSaveRec &r = l.chars.rec[i];
        if (DcRec_IsFilled(&r)) FUZZ_CHECK(ChrTbl_Row(r.chara) != nullptr, "record %d names a fighter with a row", i);
        s32 bonus[5], attr;
        DcRec_Status(&r, bonus, &attr);
        FUZZ_CHECK(bonus[0] >= 0 && bonus[0] <= 7, "extra slots %d", bonus[0]);
        for (int k = 1; k < 5; k++) FUZZ_CHECK(bonus[k] >= -3 && bonus[k] <= 3, "stat %d", bonus[k]);
        const int first = DcList_FirstItem(&r);
        FUZZ_CHECK(first == kDcListSlotLast || !DcRec_IsSlotEmpty(&r, first), "first item on a filled slot");
    }
    // The replay menu.
    ReplayMenuState st;
    std::memset(&st, 0, sizeof st);
    st.timer = kReplayLeaveFrames;
    ReplayMenu_UseStateForTest(&st);
    // The keyboard and the typed line.
    DcPassState p;
    std::memset(&p, 0, sizeof p);
    DcPassText_Clear(&p.text);
    const size_t t = size < size_t{kDcPassChars} ? size : size_t{kDcPassChars};
    std::memcpy(p.text.text, data, t);
    p.text.text[kDcPassChars] = 0;
    data += t;
    size -= t;
    p.grid = grid;
    p.gridCount = count;
    p.list.extra = -1;
    DcPassList_Refresh(&p.list);
    DcPass_InGrid(grid, count, static_cast<s32>(n));
    DcPassText probe = p.text;
    if (DcPassText_Pack(&probe) == 0)
        FUZZ_CHECK(probe.len == kDcPassChars || probe.len == kDcPassOldChars, "packed length %d", probe.len);

    for (size_t f = 0; f < size && f < 512; f++) {
        const u8 b = data[f];
        const u32 button = kButtons[b & 7];
        const u32 repeat = (b & 8) ? button : 0, pressed = (b & 8) ? 0 : button;
        sAnswer = (b >> 4) % 3 == 0 ? 0 : (b >> 4) % 3 == 1 ? 1 : -2;
        sPoll = (b >> 6) % 3;
        DcList_Input(&l, 1, repeat, pressed);
        FUZZ_CHECK(l.chars.top >= 0 && l.chars.top <= kDcListTopMax && l.chars.row >= 0 && l.chars.row < kDcListRows,
                   "list cursor %d %d", l.chars.top, l.chars.row);
        FUZZ_CHECK(l.itemCursor == kDcListSlotLast || !DcRec_IsSlotEmpty(&l.status.rec, l.itemCursor) ||
                       l.state != 2,
                   "item cursor %d", l.itemCursor);
        ReplayMenu_Input(1, repeat, pressed);
        ReplayMenu_WatchCard();
        ReplayMenu_RefreshSlot();
        FUZZ_CHECK(st.cursor >= 0 && st.cursor < kReplaySlots, "replay cursor %d", st.cursor);
        if (b == 0xFF) ReplayMenu_OnCardRemoved(0);
        DcPass_Input(&p, 1, DcPassPad{repeat, pressed, 0, 0}, 0, (b & 0x30) == 0x30);
        FUZZ_CHECK(p.text.cursor >= 0 && p.text.cursor <= kDcPassLast, "text cursor %d", p.text.cursor);
        FUZZ_CHECK(p.keyPos.row >= 0 && p.keyPos.row < kDcKeyRows && p.keyPos.col >= 0 && p.keyPos.col < kDcKeyCols &&
                       p.keyPos.page >= 0 && p.keyPos.page < kDcKeyPages,
                   "key position");
        if (p.flags & kDcPassLeaving) p.flags = 0;
    }
    ReplayMenu_UseStateForTest(nullptr);
    return 0;
}
