// The emote wheel's battle side: which emote each battle object runs and for how long, decided
// from the fighter's raw buttons; the wheel, poses and audio belong to the platform and drawing.
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/tag/tag_battle.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"

namespace {

constexpr int kObjects = 12;
constexpr u32 kChord = 0x4001;
constexpr u32 kBlocking = 0x1AFE;
constexpr int kLastEmote = 28;
constexpr int kIdleAction = 11;

struct BtlEmoteState {
    u32 previous;  // last frame's raw buttons
    u32 steps;     // frames since the emote started
    s32 selected;  // running emote 1..28, 0 none
};
BtlEmoteState sEmotes[kObjects];

// Negative ids (an unloaded side's -1) are no object.
BtlEmoteState *State(int objId) { return objId >= 0 && objId < kObjects ? &sEmotes[objId] : nullptr; }

// Standing still: the only action from which the wheel may open.
bool Standing(int actor) {
    BtlChar *c = BtlChar_Get(actor);
    return c && BtlAct_GetCurrent(c) == kIdleAction;
}

}  // namespace

void BtlEmote_Reset() {
    for (BtlEmoteState &s : sEmotes) s = BtlEmoteState{};
}

int BtlEmote_Input(int objId, u32 buttons, int idle, int selected) {
    BtlEmoteState *s = State(objId);
    if (!s) return 0;
    const bool free = idle && !(buttons & kBlocking);
    const bool claimed = free && (buttons & kChord) == kChord && selected >= 1 && selected <= kLastEmote;
    if (claimed && (s->previous & kChord) != kChord) {
        s->selected = selected;
        s->steps = 0;
    } else if (free) {
        if (s->selected) s->steps++;
    } else {
        s->selected = 0;
    }
    s->previous = buttons;
    return claimed ? 1 : 0;
}

int BtlEmote_Frame(int objId, f32 *frame) {
    BtlEmoteState *s = State(objId);
    if (!s || !s->selected) return 0;
    f32 rate = F32(0x40000000);  // 2.0
    if (s->selected >= 23) {
        int speed = Port_SpeedMilli();
        if (speed == 0) speed = 1000;  // no speed reported: normal speed
        rate = (s->selected == kLastEmote ? F32(0x44FA0000) : F32(0x447A0000)) / f32::fromInt(speed);
    }
    if (frame) *frame = rate * f32::fromUint(s->steps);
    return s->selected;
}

int BtlEmote_Pose(int objId, int *emote, int *frame) {
    f32 f = kZero;
    int id = BtlEmote_Frame(objId, &f);
    if (!id) return 0;
    if (emote) *emote = id;
    if (frame) *frame = f.toInt();
    return 1;
}

int BtlEmote_AudioActive() { return BtlSeq_IsFighting() && !(Battle_WorkFlags() & (kBwPaused | kBwStageLoad)) ? 1 : 0; }

int BtlEmote_WheelSeats() {
    int first = 0, last = 1;  // actors considered
    bool online = false;
    if (TagBattle_Active()) {
        if (TagBattle_Network()) {
            if (Port_NetSpectating()) return 0;
            first = last = TagBattle_LocalActor();
            if (first < 0 || first >= kBtlMaxChars) return 0;
            online = true;
        } else {
            last = TagBattle_Count() - 1;
        }
    } else if (Port_NetActive()) {
        if (Port_NetSpectating()) return 0;
        first = last = Port_NetMe();
        if (first < 0 || first > 1) return 0;
        online = true;
    }
    int seats = 0;
    for (int actor = first; actor <= last; actor++) {
        int bit = 0;
        if (!online) {
            bit = BattleSide_GetPad(actor);
            if (bit < 0 || bit > 1) continue;
        }
        if (BattleSide_GetControl(actor) != 0 || !Standing(actor)) continue;
        seats |= 1 << bit;
    }
    if (!online && Battle_IsSplitScreen()) seats |= 4;
    return seats;
}
