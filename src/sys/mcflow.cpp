// The memory-card flow driver: the work record, starting a flow, the per-frame step with the
// quick rules that skip or shorten the message box, the callbacks, and the save titles.
#include <cstring>

#include "battle/flow/battle.h"
#include "gfx/sprite.h"
#include "mcflow_private.h"
#include "menu/core/menu_util.h"
#include "port/core/settings.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"

// Drives one card flow at a time from a heap record. McFlow_Init makes the record, McFlow_Start
// sets the mode and state 35, and McFlow_Update then runs once per frame until the state is 0.
// Within a frame the quick rules go first and may change state, timer or choice; unless they end
// the frame, the mode's own routine follows. Results leave through callbacks chosen by the
// record's flags, and dialogs, settings and progress data are reached through the table sN.
GamePtr<McFlow> gMcFlow;

using namespace mcflow;

namespace {
// These two wrappers fix the extra arguments, so that the calls fit the table's simpler
// signatures.
GAddr LoadFile(int id) { return File_LoadSync(id, 0, 0); }
GAddr Unpack(GAddr pack, u32 *size) { return Sprite_Unpack(pack, 0, 0, size); }

// Filled by position, so the order must follow the fields of McFlowNeighbours; two swapped entries
// of the same signature would still compile.
constexpr McFlowNeighbours kReal = {
    Dialog_SetLayout, Dialog_SetMsg,          Dialog_SetTitle,      Dialog_SetChoices,
    Dialog_SetCursor, Dialog_Start,           Dialog_Input,         Dialog_Draw,
    Dialog_IsOpen,    Dialog_IsClosed,        Pad_GamePressed,      Snd_PlaySe,
    Port_UiSaving,    Port_UiNotice,          Port_NetActive,       Port_Setting,
    SndOpt_Apply,     Progress_ClearSession,  Progress_ClearTeams,  Progress_BaseFile,
    Progress_FlagWord, Progress_ReplayMenu,    Progress_ReplaySlots, LoadFile,
    Unpack,           BattleReplay_GetBuffer, BattleReplay_Load,    Battle_ClearWork,
};
McFlowNeighbours sN = kReal;

// Hidden runs without a box, Short shows the box but cuts its waits, and Scan runs a replay scan
// without a box until something needs showing.
constexpr int kQuickNone = 0, kQuickHidden = 1, kQuickShort = 2, kQuickScan = 3;
constexpr char kNoticeText[] = "Zarnoth progress could not be saved. Check your memory card.";

// The running flow's quick level and what its rules have seen (process lifetime).
s32 sMcQuick;
// Set only for automatic saves: Show then draws nothing, and a flow that needs the player ends
// with a notice instead.
u8 sMcAutomatic;
// The state that Tracking saw last; -1 matches none, so the first state of a flow counts as new.
s32 sMcQuickState = -1;
// Remembers that the card has answered in the current state, since the step that showed it may be
// reset afterwards.
u8 sMcQuickPolled;
u32 sResSize;  // the unpacked resource table's size

// Full-width Shift-JIS: letters from 0x8260, digits from 0x824F, the dash 0x817C.
int PutTitle(char *out, const char *ascii) {
    int n = 0;
    for (const char *c = ascii; *c; c++) {
        // Handles capitals, digits and the dash only. K is 0x8260 + 10 = 0x826A, stored high byte
        // first as 82 6A. Each character takes two bytes, so out needs twice the length plus one.
        u16 code = *c == '-' ? 0x817C : (*c >= '0' && *c <= '9') ? 0x824F + (*c - '0') : 0x8260 + (*c - 'A');
        out[n++] = static_cast<char>(code >> 8);
        out[n++] = static_cast<char>(code & 0xFF);
    }
    out[n] = 0;
    return n;
}

// Resource entry n of the unpacked table, when it lies whole inside the table's block.
GAddr Resource(const McFlow *f, int n, s32 size) {
    // The table starts with 4-byte offsets, so entry 2 needs at least 12 bytes to be there.
    if (!f->res || sResSize < static_cast<u32>(4 * (n + 1))) return 0;
    u32 off;
    memcpy(&off, Port_Ptr<u8>(f->res) + 4 * n, 4);
    off &= ~3u;
    // Testing off first keeps the subtraction from wrapping below zero.
    if (off > sResSize || sResSize - off < static_cast<u32>(size)) return 0;
    return f->res + off;
}

void Tracking(McFlow *f) {
    // A new state has not had its card answer yet, so the remembered one is dropped.
    if (f->state != sMcQuickState) {
        sMcQuickState = f->state;
        sMcQuickPolled = 0;
    }
}
void PollWait(McFlow *f) {
    Tracking(f);
    if (gMcCardCmd == kMcOpInfo && gMcCardStep > 1) {
        sMcQuickPolled = 1;
        f->timer = 0;
    } else {
        // Holds the timer at 1 until an answer has been seen in this state, and at 0 from then on.
        f->timer = 1 - sMcQuickPolled;
    }
}
void Cap(McFlow *f, s32 n) {
    Tracking(f);
    // Only ever shortens a wait; a timer already below n is left alone.
    if (f->timer > n) f->timer = n;
}

void OpenForPlayer(McFlow *f) {
    sN.dlgSetLayout(1);
    sN.dlgSetCursor(1);
    sN.dlgSetTitle(0);
    sN.dlgStart(0);
    // The quick rules may have preselected 1; the player must start from an unmade choice.
    f->choice = 0;
}

// A quick flow the card did not let through: the player now sees it, or an automatic save ends
// with the overlay's notice. True when the frame ends here.
bool FallBack(McFlow *f) {
    sMcQuick = kQuickNone;
    if (sMcAutomatic) {
        sN.uiSaving(-1);
        sN.uiNotice(kNoticeText);
        // Ends the flow without running a callback. The card step is reset too, so that the next
        // operation does not resume at the step where this one stopped.
        f->state = 0;
        McCard_ResetStep();
        return true;
    }
    // McFlow_Start does not turn the saving indicator on for a boot load, so there is none to take
    // back.
    if (f->mode != kMcFlowBootLoad) sN.uiSaving(-1);
    OpenForPlayer(f);
    // The frame goes on, so the mode's routine runs at once with the box now open.
    return false;
}

bool QuickHidden(McFlow *f) {
    bool boot = f->mode == kMcFlowBootLoad;
    switch (f->state) {
    case 35:
        // The opening state goes straight to the mode's first working state: 5 for a boot load, 10
        // for a new save, else the one McFlow_Start put in next.
        f->state = boot ? 5 : f->mode == kMcFlowNewSave ? 10 : f->next;
        f->choice = 0;
        return true;
    case 3:
    case 11:
    case 15:
    case 34: PollWait(f); return boot ? FallBack(f) : false;
    case 4:
    case 5:
    case 19:
        if (!boot) return FallBack(f);
        PollWait(f);
        return false;
    case 6: Cap(f, 1); return false;
    case 10:
    case 12:
    case 13:
    case 32:
    case 33:
        // These states belong to only some modes: 13 is not for a new save, 10 is for a new save
        // alone, and a boot load has no business in any of them.
        if (boot || (f->mode == kMcFlowNewSave && f->state == 13) || (f->mode != kMcFlowNewSave && f->state == 10))
            return FallBack(f);
        // Answers the question in the player's place and leaves at most one tick of waiting.
        f->choice = 1;
        Cap(f, 1);
        return false;
    case 16:
    case 31: Cap(f, 1); return boot ? FallBack(f) : false;
    case 20:
        if (!boot) return FallBack(f);
        Cap(f, 1);
        return false;
    case 37:
    case 38:
        // No box is open, so the closing states are skipped and the flow ends at once.
        f->state = 0;
        sMcQuick = kQuickNone;
        if (boot) f->flags |= kMcFlowOk;
        else sN.uiSaving(0);
        // Comes last because the callback may free the record, after which f must not be touched.
        McFlow_CallDone();
        return true;
    default: return FallBack(f);
    }
}

// The box is already open at this level, so an unexpected state needs no fallback: it just drops
// the quick rules for the rest of the flow.
void QuickShort(McFlow *f) {
    switch (f->state) {
    case 1:
    case 2:
    case 10:
    case 13:
    case 33:
        // Before a choice is made the timer runs normally; only the wait after it is cut.
        if (f->choice > 0) {
            Tracking(f);
            if (f->timer > 0) f->timer = 0;
        }
        return;
    case 3:
    case 4:
    case 11:
    case 15:
    case 19:
    case 34: PollWait(f); return;
    case 6:
    case 31: Cap(f, 1); return;
    case 16:
    case 20: Cap(f, 30); return;
    case 35:
    case 37:
    case 38: return;
    default: sMcQuick = kQuickNone; return;
    }
}

bool QuickScan(McFlow *f) {
    switch (f->state) {
    case 4:
    case 19: PollWait(f); return false;
    case 6:
    case 39:
    case 40: return false;
    case 35:
        f->choice = 0;
        f->index = 0;
        f->state = f->next;
        return true;
    case 37:
        // Without kMcFlowOk the scan ends quietly and no probe is made. With it, the card is
        // probed once more, and only a fatal code falls through to show the player the box.
        if (!(f->flags & kMcFlowOk) || !McCard_IsFatalError(McCard_Probe(0))) {
            f->state = 0;
            sMcQuick = kQuickNone;
            McCard_ResetStep();
            McFlow_CallModeDone();
            return true;
        }
        [[fallthrough]];
    default:
        sMcQuick = kQuickNone;
        OpenForPlayer(f);
        return false;
    }
}

// The quick rule of the current state; true when it ends the frame.
bool QuickStep(McFlow *f) {
    switch (sMcQuick) {
    case kQuickHidden: return QuickHidden(f);
    case kQuickShort: QuickShort(f); return false;
    case kQuickScan: return QuickScan(f);
    default: return false;
    }
}

typedef void (*StepFn)();
// Modes that share a routine are told apart by their starting state in next, such as 12 for a save
// and 32 for an option save. An unknown mode gives null, and McFlow_Update then runs no routine.
StepFn Routine(s32 mode) {
    switch (mode) {
    case kMcFlowSave:
    case kMcFlowOptionSave: return McFlow_UpdateSave;
    case kMcFlowLoad: return McFlow_UpdateLoad;
    case kMcFlowBootLoad: return McFlow_UpdateBootLoad;
    case kMcFlowNewSave: return McFlow_UpdateNewSave;
    case kMcFlowReplaySave: return McFlow_UpdateReplaySave;
    case kMcFlowReplayLoad: return McFlow_UpdateReplayLoad;
    case kMcFlowReplayScan:
    case kMcFlowReplayRescan: return McFlow_UpdateReplayScan;
    case kMcFlowReplayAsk: return McFlow_UpdateReplayAsk;
    default: return nullptr;
    }
}

void Callback(u32 cb, s32 arg) {
    // Callbacks are kept as 32-bit addresses, with 0 for none.
    if (cb) reinterpret_cast<McFlowCb>(static_cast<uintptr_t>(cb))(arg);
}

// The entry chosen by the flags: success, else cancel, else failure; both flags are cleared.
int DoneIndex(McFlow *f) {
    int idx = kMcCbFailed;
    if (f->flags & kMcFlowOk) idx = kMcCbDone;
    else if (f->flags & kMcFlowCancelled) idx = kMcCbCancel;
    f->flags &= ~(kMcFlowOk | kMcFlowCancelled);
    return idx;
}

// Builds the replay file from the battle's replay record.
void BuildReplay(McFlow *f) {
    McFlowReplayFile &r = f->repSave;
    s32 size = 0;
    const u8 *blob = Port_Ptr<u8>(sN.replayBuffer(&size));
    // Without a replay buffer the data keeps its old bytes, which are zeros after McFlow_Init.
    if (blob) memcpy(r.data, blob, sizeof r.data);
    for (int t = 0; t < 2; t++) {
        s32 count;
        // Each team's block is 624 bytes, with the count at 192 and five entries of 100 bytes from
        // 196. Team 1, entry 2 is read at 196 + 624 + 200 = 1,020. Entries at or past the count
        // become kMcEmptyChara.
        memcpy(&count, r.data + 192 + 624 * t, 4);
        for (int i = 0; i < 5; i++) {
            s32 chara = kMcEmptyChara;
            if (i < count) memcpy(&chara, r.data + 196 + 624 * t + 100 * i, 4);
            r.hdr.chara[t][i] = chara;
        }
    }
    // Has to precede the whole-file sum, which runs over the header as well.
    McCard_Checksum(r.hdr.hdrSum, 48, 1);
    McCard_Checksum(reinterpret_cast<u32 *>(&r), kMcReplayFileSize, 1);
}
}  // namespace

const McFlowNeighbours &McFlow_N() { return sN; }
bool McFlow_Automatic() { return sMcAutomatic != 0; }
s32 McFlow_QuickLevel() { return sMcQuick; }

void mcflow::OpenBox() {
    sN.dlgSetLayout(1);
    Cursor2();
    sN.dlgSetTitle(0);
    sN.dlgStart(0);
}

// State 37 starts the closing once and moves to 38; later calls only feed the dialog until it
// reports closed. True comes with state 0, so the caller can then run its callback.
bool mcflow::CloseBox(McFlow *f) {
    if (f->state == 37) {
        sN.dlgSetChoices(0);
        sN.dlgStart(1);
        f->state = 38;
    }
    sN.dlgInput(0);
    if (!sN.dlgIsClosed()) return false;
    f->state = 0;
    return true;
}

void mcflow::Show(McFlow *f, bool draw) {
    if (sMcAutomatic) return;
    sN.dlgSetMsg(f->msg);
    if (draw) sN.dlgDraw(1);
}

void McFlow_Init() {
    GAddr a = Heap_Alloc(sizeof(McFlow), 32, 0, kHeapAny);
    // On failure gMcFlow stays unset, and the functions below that need the record return early.
    if (!a) return;
    McFlow *f = Port_Ptr<McFlow>(a);
    memset(f, 0, sizeof *f);
    gMcFlow.set(f);
    f->pack = sN.loadFile(sN.baseFile() + 29);
    sResSize = 0;
    f->res = f->pack ? sN.unpack(f->pack, &sResSize) : 0;
    BuildReplay(f);
}

void McFlow_Term() {
    McFlow *f = F();
    if (!f) return;
    // The record holds the addresses of the other two blocks, so it is freed last.
    Heap_Free(f->res);
    Heap_Free(f->pack);
    Heap_Free(gMcFlow.addr);
    gMcFlow = {};
}

void McFlow_SetDoneCb(s32 idx, McFlowCb cb, s32 arg) {
    McFlow *f = F();
    // Bad indexes are ignored silently; the four entries are done, cancel, failure and removed.
    if (!f || idx < 0 || idx > 3) return;
    f->doneCb[idx] = Port_Addr(reinterpret_cast<const void *>(cb));
    f->doneArg[idx] = arg;
}

void McFlow_SetModeCb(s32 mode, s32 idx, McFlowCb cb, s32 arg) {
    McFlow *f = F();
    if (!f || mode < 0 || mode > 11 || idx < 0 || idx > 3) return;
    f->modeCb[mode][idx] = Port_Addr(reinterpret_cast<const void *>(cb));
    f->modeArg[mode][idx] = arg;
}

void McFlow_SetSlot(s32 slot) {
    if (McFlow *f = F()) f->slot = slot;
}

void McFlow_SetupRequest(s32 kind, s32 slot) {
    McFlow *f = F();
    if (!f) return;
    McCardFile &r = f->req;
    memset(r.title, 0, sizeof r.title);
    if (kind == 0) {
        r.icon = Resource(f, 1, kMcGameIconSize);
        r.iconSize = kMcGameIconSize;
        PutTitle(r.title, "KLX-KELVORO-MORVAST3");
        // The break counts bytes: KLX-KELVORO- is 12 characters of 2 bytes, so MORVAST3 starts the
        // second line.
        r.titleBreak = 24;
        McCardFile_SetNames(&r, "KLXM3", -1, -1, 0);
    } else {
        r.icon = Resource(f, 2, kMcReplayIconSize);
        r.iconSize = kMcReplayIconSize;
        int n = PutTitle(r.title, "KLX-MORVAST3-REPLAY-0");
        r.title[n - 1] = static_cast<char>(r.title[n - 1] + slot + 1);  // slot s shows digit s + 1
        // KLX-MORVAST3- is 13 characters, so the second line starts at byte 26.
        r.titleBreak = 26;
        McCardFile_SetNames(&r, "KLXM3R", slot, -1, 1);
    }
}

void McFlow_Start(s32 mode) {
    McFlow *f = F();
    if (!f) return;
    f->mode = mode;
    sMcAutomatic = 0;
    // Higher modes are only recorded, so that their mode callbacks can be found; the state is not
    // touched.
    if (mode > 9) return;
    bool online = sN.netActive() != 0;
    // Online play always gets the full box, whatever the setting says.
    bool quick = !online && sN.setting("save_quick", 1) != 0;
    if (mode <= 4) {
        sMcQuick = quick ? kQuickHidden : kQuickNone;
        // A load, or a new save once a save has been loaded, keeps its box so that the player
        // still sees the question.
        if (sMcQuick == kQuickHidden &&
            (mode == kMcFlowLoad || (mode == kMcFlowNewSave && (*sN.progressFlags() & kProgressSaveLoaded))))
            sMcQuick = kQuickShort;
    } else {
        sMcQuick = mode == kMcFlowReplayScan && quick ? kQuickScan : kQuickNone;
    }
    sMcQuickState = -1;
    if (mode != kMcFlowBootLoad && sMcQuick == kQuickHidden) sN.uiSaving(1);
    f->flow = Port_Addr(reinterpret_cast<const void *>(Routine(mode)));
    f->state = 35;
    if (mode == kMcFlowSave) f->next = 12;
    if (mode == kMcFlowLoad) f->next = 2;
    if (mode == kMcFlowOptionSave) f->next = 32;
    if (mode == kMcFlowReplayScan) f->next = 39;
    if (mode == kMcFlowReplayRescan) f->next = 27;
    if (mode <= 4) McFlow_SetupRequest(0, 0);
    if (mode == kMcFlowReplaySave || mode == kMcFlowReplayLoad) McFlow_SetupRequest(1, f->slot);
    // Signs the save data before it is written; a change to it after this point would no longer
    // match its checksum.
    if (mode == kMcFlowSave || mode == kMcFlowOptionSave)
        McCard_Checksum(Port_Ptr<u32>(gSaveData.addr), kSaveDataSize, 1);
    if (mode == kMcFlowReplayScan) {
        // Findings of an earlier scan must not be taken for those of this one.
        f->flags &= ~(kMcFlowFoundReplay | kMcFlowFoundDamaged | kMcFlowFoundEmpty);
        sN.clearTeams();
    }
}

void McFlow_StartAutoSave() {
    McFlow_Start(kMcFlowSave);
    if (!F()) return;
    // An automatic save is hidden even when the setting or online play turned the quick rules off.
    if (sMcQuick == kQuickNone) {
        sMcQuick = kQuickHidden;
        sN.uiSaving(1);
    }
    // Set after McFlow_Start, which clears it.
    sMcAutomatic = 1;
}

s32 McFlow_Update() {
    McFlow *f = F();
    if (!f || f->state == 0) return 0;
    // A callback may end the driver (McFlow_Term): the state is read from the record still there.
    if (!(sMcQuick != kQuickNone && QuickStep(f)))
        if (StepFn fn = Routine(f->mode)) fn();
    return F() ? F()->state : 0;
}

s32 McFlow_PollCard() {
    if (!McCard_GetInfo(0)) return 0;
    // Makes the next call issue a new query. The result is 0 while waiting, 1 for a usable card
    // and 2 otherwise.
    McCard_ResetStep();
    return IsCard() && !Fatal() ? 1 : 2;
}

void McFlow_ClearSlotInfo(s32 kind, s32 slot) {
    if ((kind != 0 && kind != 1) || slot < 0 || slot >= kMcReplaySlots) return;
    ProgressReplaySlot &s = sN.replaySlots()[slot];
    s.flags |= 1;
    for (s32 &c : s.chara) c = kMcEmptyChara;
}

void McFlow_CopySlotInfo(s32 kind, s32 slot) {
    McFlow *f = F();
    if (!f || (kind != 0 && kind != 1) || slot < 0 || slot >= kMcReplaySlots) return;
    // Kind 1 takes the header kept for that slot, kind 0 the one in the replay file held for
    // saving.
    const McFlowHeader &h = kind == 1 ? f->slotHdr[slot] : f->repSave.hdr;
    ProgressReplaySlot &s = sN.replaySlots()[slot];
    s.flags |= 1;
    memcpy(s.chara, h.chara, sizeof s.chara);
}

void McFlow_CallDone() {
    McFlow *f = F();
    if (!f) return;
    // Flags are read and cleared before the callback runs, since it may end the driver or start
    // another flow.
    int idx = DoneIndex(f);
    Callback(f->doneCb[idx], f->doneArg[idx]);
}

void McFlow_CallModeDone() {
    McFlow *f = F();
    if (!f || f->mode < 0 || f->mode > 11) return;
    int idx = DoneIndex(f);
    Callback(f->modeCb[f->mode][idx], f->modeArg[f->mode][idx]);
}

void McFlow_CallModeRemoved() {
    McFlow *f = F();
    if (!f || f->mode < 0 || f->mode > 11) return;
    // Leaves the success and cancel flags alone, unlike the two functions above.
    Callback(f->modeCb[f->mode][kMcCbRemoved], f->modeArg[f->mode][kMcCbRemoved]);
}

// A null table brings the real functions back.
void McFlow_SetNeighboursForTest(const McFlowNeighbours *n) { sN = n ? *n : kReal; }

void McFlow_ResetForTest() {
    // Only forgets the record; McFlow_Term is what frees it.
    gMcFlow = {};
    sMcQuick = kQuickNone;
    sMcAutomatic = 0;
    sMcQuickState = -1;
    sMcQuickPolled = 0;
    sResSize = 0;
}
