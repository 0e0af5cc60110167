// The fighter's input block: one record a frame from the pad, an injected input, a network pad or
// the replay, taken through a small queue into the delivered words the battle reads.
#include "battle/fighter/btl_input.h"

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/hud/hud.h"
#include "battle/tag/tag_battle.h"
#include "btl_char_private.h"
#include <cstdio>
#include <cstdlib>

#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/fpu/mathf.h"
#include "port/netplay/net_session.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// Middle of the 0 to 254 stick range: BtlInput_StickToByte turns 0.0 into 127, so a centred stick
// and a silent pad give the same byte.
constexpr u8 kNeutral = 127;
// The counters are s8, so they stop at 100 instead of running past 127 and turning negative.
constexpr s8 kCounterMax = 100;

constexpr f32 kSmallAxis = F32(0x3C23D70A);  // 0.01
// Bits 4 to 7 are the directions in the remapped word: 4 is low stick Y, 5 high Y, 6 low X, 7 high
// X.
constexpr u32 kDirBits = 0xF0;
// Button of key-row entry k: circle, cross, square, triangle, L1, L2, R1, R2.
constexpr u32 kKeyButtons[8] = {0x2000, 0x4000, 0x8000, 0x1000, 0x400, 0x100, 0x800, 0x200};

bool Bit(u32 w, int b) { return (w >> b) & 1; }
int Actor(const BtlChar *chr) { return chr->player; }
bool NetTag() { return TagBattle_Active() && TagBattle_Network(); }

// A network pad's bytes; a missing pad reads as a neutral one.
struct NetPad {
    u8 b[18];
};
NetPad ReadNetPad(int actor) {
    NetPad p{};
    // Zero bytes would mean a stick pushed fully to one corner, so the two stick bytes start
    // centred.
    p.b[4] = p.b[5] = kNeutral;
    if (const u8 *src = TagBattle_NetPad(actor))
        for (int i = 0; i < 18; i++) p.b[i] = src[i];
    return p;
}
// Button words from outside (network, replay) may carry bit 31, which no button has.
u32 NetButtons(const NetPad &p) {
    u32 w = u32(p.b[0]) | u32(p.b[1]) << 8 | u32(p.b[2]) << 16 | u32(p.b[3]) << 24;
    return w & 0x7FFFFFFF;
}

f32 Abs(f32 v) { return v < kZero ? -v : v; }
bool Away(const f32 v[2]) { return Abs(v[0]) > kSmallAxis || Abs(v[1]) > kSmallAxis; }

// Shared by all fighters, so whichever gets there first uses up the press until
// BtlInput_ResetTestsForTest.
bool sTargetTestDone;  // the target test's single press of the program run

// Tag battles: the pad's target press and direction steer the fighter's target, or in the dev
// combat view the camera.
void TagTargetInput(BtlChar *chr, const Pad *pad) {
    if (!TagBattle_Active() || chr->injectOn) return;
    const int actor = Actor(chr);
    const bool net = TagBattle_Network() != 0;
    const NetPad np = ReadNetPad(actor);
    // Network byte 6 packs both inputs: bit 0 is the target press, shifted here onto bit 1 to
    // match the test for press & 2, and bits 1 to 3 are the direction. For example, 0x0A gives
    // direction 5 and no press.
    u32 press = net ? u32(np.b[6]) << 1 : pad ? pad->pressed : 0;
    // A local pad's direction counts only while bit 7 of data[17] is set. Direction 0 means none.
    int dir = net ? (np.b[6] >> 1) & 7 : pad && Bit(pad->data[17], 7) ? pad->data[17] & 7 : 0;
    // The old target and focus are kept so that the cue at the end sounds only when something
    // really changed, not on each press.
    const int oldTarget = TagBattle_Target(actor);
    const bool camera = TagBattle_DevCombatActive() && BattleSide_GetControl(actor) == 0;
    int oldFocus = 0;
    if (camera) {
        oldFocus = TagBattle_Focus(actor);
        u32 buttons = net ? NetButtons(np) : BtlInput_RemapButtons(pad ? pad->held : 0, chr->input.mask);
        u32 raw = pad ? pad->held : 0;
        if (net) {
            const GAddr cp = TagBattle_CommandPad(actor);
            raw = cp ? Port_Ptr<Pad>(cp)->held : 0;
        }
        if (raw & kPadR3) press = 0;  // R3 belongs to the camera's own controls
        // Holding remapped buttons 3 and 4 together also cancels the press and the direction.
        if (Bit(buttons, 3) && Bit(buttons, 4)) press = 0, dir = 0;
    }
    const bool targetTest = Port_EnvOn(Sw::TagTargetTest);
    if (BtlChar_TestFlag(chr, BtlFlag::FightOn)) {
        if (targetTest && !sTargetTestDone && BtlChar_FrameMod(240) == 0) press |= 2, sTargetTestDone = true;
        if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagHudSweep) && BtlChar_FrameMod(30) == 0) press |= 2;
    }
    // For the camera the press wins over a direction; in the other branch the direction wins over
    // the press.
    if (camera) {
        if (press & 2) TagBattle_CycleCameraTarget(actor);
        else if (dir) TagBattle_NavigateCamera(actor, dir);
    } else if (dir) {
        TagBattle_TargetDirection(actor, dir);
    } else if (press & 2) {
        TagBattle_CycleTarget(actor);
        if (targetTest) TEST_LINE(TagTargetL3, actor, TagBattle_Target(actor));
    }
    // In a network battle each machine handles remote fighters too, so only the local actor's
    // change is heard.
    const bool changed = TagBattle_Target(actor) != oldTarget || (camera && TagBattle_Focus(actor) != oldFocus);
    if (changed && (!net || actor == TagBattle_LocalActor()))
        Port_SeTagCue(Battle_IsSplitScreen() ? (chr->player == 1 ? 1 : -1) : 0);
}

// The beam-defence test: the chosen fighter guards and sways from clock tick 158 on.
bool BeamDefenseTest(BtlChar *chr, u32 *buttons, u8 stick[2]) {
    // On a false return the buttons and stick are left untouched; on true they have been replaced
    // and the caller must rebuild the commands.
    if (!Port_EnvOn(Sw::RenderTest) || !Port_EnvOn(Sw::TestBeamDefense) || NetTag()) return false;
    const char *t = Port_GetEnv(Sw::TestTarget);
    const int target = t && *t ? std::atoi(t) : 1;
    const BtlClock *clock = BtlSeq_GetClock();
    if (chr->player != target || !clock || clock->ticks < 158) return false;
    *buttons = 1u << 0 | 1u << 20;
    stick[1] = kNeutral;
    // Bit 2 of the clock flips every four ticks, so the stick swings from side to side: ticks 160
    // to 163 push to 254, 164 to 167 to 0. The matching direction bit is set by hand because
    // BtlInput_MergeStick has already run.
    if (Port_EnvOn(Sw::TestBeamStill)) {
        stick[0] = kNeutral;
    } else if (clock->ticks & 4) {
        stick[0] = 0, *buttons |= 1u << 6;
    } else {
        stick[0] = 254, *buttons |= 1u << 7;
    }
    return true;
}

}  // namespace

void BtlInput_ResetTestsForTest() { sTargetTestDone = false; }

BtlCharInput *BtlInput_Get(BtlChar *chr) { return &chr->input; }

// Maps -1..1 to 0..254, clamping anything outside. The top is 254 rather than 255 so that the
// centre falls on a whole number, 127.
u8 BtlInput_StickToByte(f32 v) {
    int t = ((v * kHalf + kHalf) * F32(0x437E0000)).toInt();  // 254.0
    return u8(t < 0 ? 0 : t > 254 ? 254 : t);
}

// Inverse of BtlInput_StickToByte. The byte 255 that BtlInput_MergeStick writes for a digital
// direction comes out slightly above 1, about 1.008; BtlInput_Update limits the smoothed stick's
// length but leaves the raw one as it is.
f32 BtlInput_ByteToStick(u8 b) {
    f32 t = f32::fromInt(b) * F32(0x3B810204);  // 1/254
    return (t + t) - kOne;
}

u32 BtlInput_GetKeyMask(BtlChar *chr, int action) {
    // Tag battles can have more fighters than the save has key rows, so there the row follows the
    // pad instead of the player number.
    int row = TagBattle_Active() ? chr->pad : chr->player;
    if (row < 0 || row > 1 || !gSaveData) return 0;  // the save keeps two rows
    // The first button bound to the action wins. An unbound action yields 0, a mask that no held
    // button can match.
    for (int k = 0; k < 8; k++)
        if (gSaveData->key[row][k] == action) return kKeyButtons[k];
    return 0;
}

// Entry i holds the raw pad buttons that light bit i of the remapped word, so the order of the
// list is the bit layout used by everything below. It is a copy of the save's bindings: a changed
// key takes effect only when the table is built again.
void BtlInput_BuildMaskTable(BtlChar *chr) {
    u32 *m = chr->input.mask;
    // Entries 21 and 22 stay 0 because no button maps to them; BtlInput_AddDoubleTaps raises those
    // bits. Entry 20 answers to any of the keys 0 to 3.
    auto key = [chr](int a) { return BtlInput_GetKeyMask(chr, a); };
    const u32 t[31] = {key(2), key(1), key(3), key(0), 0x10, 0x40, 0x80, 0x20,
                       0x100000, key(5), 0x200000, key(6), key(7), 0x4, key(4), 0x6,
                       0x800000, 0x400000, 0x100000, 0x200000, key(0) | key(1) | key(2) | key(3), 0, 0, 0x1,
                       key(3), 0x800000, 0x400000, 0x2000, 0x4000, 0x1000, 0x8000};
    for (int i = 0; i < 31; i++) m[i] = t[i];
}

void BtlInput_Init(BtlChar *chr) { BtlInput_BuildMaskTable(chr); }
void BtlInput_Stub(BtlChar *) {}

u32 BtlInput_RemapButtons(u32 rawHeld, const u32 *mask) {
    u32 out = 0;
    for (int i = 0; i < 31; i++) {
        // Entry 15 is a chord and needs all of its buttons; the others need just one. Raw 0x4
        // lights bit 13 alone, raw 0x6 lights 13 and 15. The test for a nonzero mask keeps an
        // empty chord from matching when nothing is held.
        bool on = i == 15 ? (mask[i] && (rawHeld & mask[i]) == mask[i]) : (rawHeld & mask[i]) != 0;
        if (on) out |= 1u << i;
    }
    return out;
}

// Brings the direction bits and the stick into agreement, whichever of the two the player used.
// Digital directions win and overwrite only their own axis; without them the stick raises a single
// direction bit.
u32 BtlInput_MergeStick(BtlChar *, u32 buttons, u8 stick[2]) {
    if (buttons & kDirBits) {
        // With opposite directions held together, bit 7 beats bit 6 and bit 5 beats bit 4.
        if (Bit(buttons, 7)) stick[0] = 255;
        else if (Bit(buttons, 6)) stick[0] = 0;
        if (Bit(buttons, 4)) stick[1] = 0;
        if (Bit(buttons, 5)) stick[1] = 255;
        return buttons;
    }
    int dx = stick[0] > kNeutral ? stick[0] - kNeutral : kNeutral - stick[0];
    int dy = stick[1] > kNeutral ? stick[1] - kNeutral : kNeutral - stick[1];
    // One step off centre on either axis counts as centred.
    if (dx < 2 && dy < 2) return buttons;
    // The larger deflection picks the direction and a tie goes to Y. A stick at 200, 60 is 73 and
    // 67 off centre, so it gives 0x80.
    if (dy >= dx) return buttons | (stick[1] < 128 ? 0x10u : 0x20u);
    return buttons | (stick[0] < 128 ? 0x40u : 0x80u);
}

u32 BtlInput_AddDoubleTaps(BtlChar *chr, u32 buttons, u32 prev, s32 padStatus) {
    // Any other status, such as the 255 of a missing pad, gets no double taps.
    if (padStatus != 0 && padStatus != 1) return buttons;
    // The counters have not been ticked yet for this frame, so this value runs two behind the real
    // gap. A second press 8 frames after the first reads 6 and counts; after 9 frames it reads 7
    // and does not.
    const s8 *since = chr->input.recCount.prevSincePress;
    u32 fresh = buttons & ~prev;
    if (Bit(fresh, 11) && since[11] < 7) buttons |= 1u << 21;
    if (Bit(fresh, 12) && since[12] < 7) buttons |= 1u << 22;
    return buttons;
}

// The two flags replace the usual test, the first taking precedence. Otherwise the prompt row
// names a direction 0 to 3, which must be held while button 3 is freshly pressed.
int BtlInput_TestSwitch(BtlChar *chr, int arg, u32 held, u32 pressed) {
    if (BtlChar_TestFlag(chr, BtlFlag::SwitchWhileReleased)) return !Bit(held, 2);
    if (BtlChar_TestFlag(chr, BtlFlag::SwitchOnPress)) return Bit(pressed, 2);
    const u8 *row = BtlSuper_GetPromptRow(chr, arg);
    if (!row) return 0;
    // Read as signed, so a byte of 0x80 or more becomes negative and is rejected below.
    int dir = s8(row[2]);
    if (dir < 0 || dir > 3) return 0;
    return Bit(held, 4 + dir) && Bit(pressed, 3);
}

// Derives the command word from this frame's buttons, the last record's buttons and the record
// counters. It changes no state, so BtlInput_BuildRecord can call it again whenever a later step
// alters the buttons, provided the counters have not been ticked in between.
u32 BtlInput_BuildCommands(BtlChar *chr, u32 held, u32 prev) {
    const BtlInputCounters &rc = chr->input.recCount;
    u32 p = held & ~prev;
    u32 c = 0;
    auto add = [&c](int b) { c |= 1u << b; };
    if (Bit(held, 1)) add(Bit(held, 9) ? 3 : 0);
    if (Bit(p, 1)) {
        add(2), add(18), add(23);
        if (Bit(held, 9)) add(1);
        if (Bit(held, 6)) add(16), add(26);
        if (Bit(held, 7)) add(16), add(27);
        if (Bit(held, 5)) add(16), add(29);
        if (Bit(held, 4)) add(16), add(28);
        // With no direction held, the press acts as if button 4 were held, and a quick second
        // press adds 17.
        if (!(held & kDirBits)) {
            add(16), add(28);
            if (rc.prevSincePress[1] < 7) add(17);
        }
    }
    if (Bit(held, 0)) {
        add(4), add(20);
        if (Bit(p, 6) || Bit(p, 7)) add(19);
    }
    if (Bit(held, 9)) {
        // With button 9 held, this press gives exactly one of 11, 10 or 9, with button 5 checked
        // first.
        if (Bit(p, 2)) add(Bit(held, 5) ? 11 : Bit(held, 4) ? 10 : 9);
        if (Bit(p, 0)) add(Bit(held, 4) ? 15 : 14);
    }
    // A short tap is recognised on release: button 3 let go within 7 frames of its press.
    if (Bit(prev, 3) && !Bit(held, 3) && rc.sincePress[3] < 7) add(5);
    if (!Bit(held, 3)) {
        add(8);
    } else {
        if (Bit(p, 3)) add(24);
        // True on a single frame, the seventh after the press, so a continued hold raises command
        // 6 once.
        if (rc.sincePress[3] == 6) add(6);
        if (Bit(held, 4)) add(28), add(7);
        else if (Bit(held, 5)) add(29), add(7);
        else if (Bit(held, 6)) add(26), add(7);
        else add(7);
        // Outside the chain, so 27 can join 28 or 29, while button 6 counts only when 4 and 5 are
        // up.
        if (Bit(held, 7)) add(27);
    }
    if (Bit(p, 2) && !Bit(held, 9)) {
        add(21);
        // Without a direction this falls back to 29, unlike the press of button 1 above, which
        // falls back to 28.
        add(Bit(held, 4) ? 28 : Bit(held, 6) ? 26 : Bit(held, 7) ? 27 : 29);
    }
    if (Bit(p, 14)) add(22);
    if (p & kDirBits) add(25);
    if (chr->switchPrompt >= 2 && BtlInput_TestSwitch(chr, chr->switchPrompt, held, p)) add(12);
    return c;
}

s8 BtlInput_TickCounter(int cond, s8 count) {
    if (!cond) return 0;
    return count >= kCounterMax ? count : s8(count + 1);
}

void BtlInput_TickCounters(BtlInputCounters *c, u32 held, u32 pressed, u32 released) {
    // Saved before the update below, because a press resets sincePress to 0 and the distance to
    // the earlier press would be lost. Pressed again 5 frames later, sincePress reads 0 and
    // prevSincePress 4.
    for (int i = 0; i < 32; i++) c->prevSincePress[i] = c->sincePress[i];
    auto up = [](s8 v) { return v >= kCounterMax ? v : s8(v + 1); };
    for (int i = 0; i < 32; i++) {
        // The frame of the press itself already counts as 1 held frame.
        if (Bit(held, i)) c->held[i] = up(c->held[i]), c->notHeld[i] = 0;
        else c->held[i] = 0, c->notHeld[i] = up(c->notHeld[i]);
        c->sincePress[i] = Bit(pressed, i) ? 0 : up(c->sincePress[i]);
        c->sinceRelease[i] = Bit(released, i) ? 0 : up(c->sinceRelease[i]);
    }
}

// Picks one source, then lets training, the test, gating, the replay and the emotes alter it in
// that order. Each step that changes the buttons rebuilds the commands, so the stored pair always
// matches. Returns the commands that are new this frame.
u32 BtlInput_BuildRecord(BtlChar *chr) {
    BtlCharInput &in = chr->input;
    // Read before the record is overwritten at the end; all edges in this function are measured
    // against the last record.
    const u32 prevButtons = in.rec.buttons;
    const u32 prevCommands = in.rec.commands;
    const int actor = Actor(chr);
    const bool net = NetTag();
    Pad *pad = BtlChar_GetPad(chr);
    u32 buttons;
    u8 stick[2];
    bool taps = false;
    // While training controls actor 1, player 1 is driven from the first port, but through its own
    // button table.
    if (Training_ControlledActor() == 1 && chr->player == 1) {
        buttons = BtlInput_RemapButtons(gPad[0].held, in.mask);
        stick[0] = BtlInput_StickToByte(gPad[0].left[0]);
        stick[1] = BtlInput_StickToByte(gPad[0].left[1]);
    } else if (chr->injectOn) {
        // Injected words are already in remapped layout. The lines below fill in bits that share a
        // raw button in the mask table: 0 implies 20, 2 implies 24, and 16 and 17 are copied to 25
        // and 26.
        buttons = chr->injectButtons & 0x7FFFFFFF;
        if (Bit(buttons, 0)) buttons |= 1u << 20;
        if (Bit(buttons, 2)) buttons |= 1u << 24;
        buttons = (buttons & ~(3u << 25)) | ((buttons >> 16) & 3u) << 25;
        stick[0] = BtlInput_StickToByte(chr->injectStickX);
        stick[1] = BtlInput_StickToByte(chr->injectStickY);
        if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::AiInputTrace))
            TEST_LINE(InputInject, actor, chr->injectButtons, chr->injectStickX.bits, chr->injectStickY.bits, buttons,
                      stick[0], stick[1]);
    } else if (net) {
        NetPad np = ReadNetPad(actor);
        buttons = NetButtons(np);
        stick[0] = np.b[4], stick[1] = np.b[5];
        taps = true;
    } else {
        buttons = BtlInput_RemapButtons(in.rawHeld, in.mask);
        stick[0] = in.rawStickX, stick[1] = in.rawStickY;
        taps = true;
    }
    buttons = BtlInput_MergeStick(chr, buttons, stick);
    if (taps) buttons = BtlInput_AddDoubleTaps(chr, buttons, prevButtons, in.padStatus);
    u32 commands = BtlInput_BuildCommands(chr, buttons, prevButtons);
    if (Training_ControlledActor() >= 0) {
        // The filter may change both buttons and stick, so the two are merged again before the
        // commands are rebuilt.
        Training_FilterInput(chr->player, &buttons, stick);
        buttons = BtlInput_MergeStick(chr, buttons, stick);
        commands = BtlInput_BuildCommands(chr, buttons, prevButtons);
    }
    if (BeamDefenseTest(chr, &buttons, stick)) commands = BtlInput_BuildCommands(chr, buttons, prevButtons);
    const bool loading = TagBattle_IsActorLoading(actor) != 0;
    // A gated frame becomes neutral input, and is neither played from nor written to a replay, so
    // both skip such frames alike.
    const bool gated = (!BtlChar_TestFlag(chr, BtlFlag::F002) && !BtlChar_TestFlag(chr, BtlFlag::FightOn)) ||
                       BtlChar_TestFlag(chr, BtlFlag::InputBlocked) || loading;
    const bool replay = !gated && BattleReplay_IsActive();
    const BtlReplayChr rchr{chr->player};
    if (gated) {
        buttons = commands = 0;
        stick[0] = stick[1] = kNeutral;
    } else if (replay) {
        BtlReplay_Play(&rchr, &buttons, stick);
        buttons &= 0x7FFFFFFF;
        // The replay supplies only buttons and stick; commands are derived afresh, so they depend
        // on the record counters having run the same way.
        commands = BtlInput_BuildCommands(chr, buttons, prevButtons);
    }
    int selection = 0, idle = 0;
    // Selections are read from real pads only, never for injected or replayed input.
    if (!chr->injectOn && !replay && BtlChar_SeqState() == 3) {
        if (net) {
            NetPad np = ReadNetPad(actor);
            selection = np.b[16];
            // Selection 27 has a second form, told apart by one bit of byte 17: bit 5 in the
            // network layout, bit 3 on a local pad.
            if (selection == 27 && Bit(np.b[17], 5)) selection = 28;
        } else if (pad) {
            selection = pad->data[16];
            if (selection == 27 && Bit(pad->data[17], 3)) selection = 28;
        }
        idle = BtlAct_GetCurrent(chr) == 11;
    }
    // When the emote code takes the input, these buttons are removed so that the same press does
    // not also act in the fight. This comes before recording, so the replay stores the reduced
    // word.
    if (BtlEmote_Input(chr->objId, buttons, idle, selection)) {
        buttons &= ~(1u << 0 | 1u << 20 | 1u << 27);
        commands = BtlInput_BuildCommands(chr, buttons, prevButtons);
    }
    if (!gated && !replay) BtlReplay_Record(&rchr, buttons, commands, stick);
    in.rec = BtlInputRecord{{'O', 'P', 'R', 'T'}, u8(chr->player), 0, stick[0], stick[1], buttons, commands};
    // Counters stand still while the actor loads. Other gated frames still tick, and there a held
    // button counts as released.
    if (!loading) {
        BtlInput_TickCounters(&in.recCount, buttons, buttons & ~prevButtons, prevButtons & ~buttons);
        BtlInput_TickCounters(&in.recCmdCount, commands, commands & ~prevCommands, prevCommands & ~commands);
    }
    return commands & ~prevCommands;
}

// Gathers the raw pad state and then builds the record from it. BtlInput_Init must have run first,
// since the button table is used here and in the remapping.
void BtlInput_Sample(BtlChar *chr) {
    BtlCharInput &in = chr->input;
    Pad *pad = BtlChar_GetPad(chr);  // null for a pad number past the two ports: a silent pad
    TagTargetInput(chr, pad);
    if (NetTag()) {
        in.padLastStatus = pad ? pad->status : 255;
        // In network battles the status that allows double taps comes from the network pad, not
        // from the local port.
        in.padStatus = ReadNetPad(Actor(chr)).b[7];
    } else {
        in.padStatus = pad ? pad->status : 255;
        in.padLastStatus = pad ? pad->lastStatus : 255;
    }
    in.rawHeld = pad ? pad->held : 0;
    // Outside tag battles a direction in data[17] acts as the button bound to entry 14; in tag
    // battles it steers the target instead.
    if (pad && !TagBattle_Active() && !chr->injectOn && Bit(pad->data[17], 7) && (pad->data[17] & 7))
        in.rawHeld |= in.mask[14];
    in.rawStickX = pad ? BtlInput_StickToByte(pad->left[0]) : kNeutral;
    in.rawStickY = pad ? BtlInput_StickToByte(pad->left[1]) : kNeutral;
    // The pad that operates the pause menu in a network session goes silent here, so menu presses
    // do not reach its fighter.
    if (Port_NetActive() && (Battle_WorkFlags() & kBwPauseMenu) && BtlPause_GetMenuPad() == chr->pad) {
        in.rawHeld = 0;
        in.rawStickX = in.rawStickY = kNeutral;
    }
    BtlInput_BuildRecord(chr);
}

void BtlInput_Push(BtlChar *chr, u32 buttons, u32 commands, const u8 stick[2]) {
    BtlCharInput &in = chr->input;
    int w = in.ringWrite & 7;
    // One of the 8 slots stays unused to tell full from empty, so at most 7 entries wait. With
    // read at 0 and write at 7 the next write index would equal read.
    if (((w + 1) & 7) == (in.ringRead & 7)) return;  // full: the new entry is dropped
    in.ringButtons[w] = buttons;
    in.ringCommands[w] = commands;
    in.ringStick[w][0] = stick[0], in.ringStick[w][1] = stick[1];
    in.ringWrite = s16((w + 1) & 7);
}
void BtlInput_RingPush(BtlChar *chr, u32 buttons, u32 commands, const u8 stick[2]) {
    BtlInput_Push(chr, buttons, commands, stick);
}

// An empty queue delivers no buttons and a centred stick instead of repeating the last entry. Any
// of the output pointers may be null.
void BtlInput_Pop(BtlChar *chr, u32 *buttons, u32 *commands, u8 *stick) {
    BtlCharInput &in = chr->input;
    int r = in.ringRead & 7;
    u32 b = 0, c = 0;
    u8 s[2] = {kNeutral, kNeutral};
    if (r != (in.ringWrite & 7)) {
        b = in.ringButtons[r], c = in.ringCommands[r];
        s[0] = in.ringStick[r][0], s[1] = in.ringStick[r][1];
        in.ringRead = s16((r + 1) & 7);
    }
    if (buttons) *buttons = b;
    if (commands) *commands = c;
    if (stick) stick[0] = s[0], stick[1] = s[1];
}
void BtlInput_RingPop(BtlChar *chr, u32 *buttons, u32 *commands, u8 *stick) {
    BtlInput_Pop(chr, buttons, commands, stick);
}

// Adding 8 keeps the difference positive after the write index wraps: write 1 and read 6 give 3.
int BtlInput_GetQueued(BtlChar *chr) { return (chr->input.ringWrite - chr->input.ringRead + 8) & 7; }

// Pushes the current record and pops the oldest, so an empty queue delivers the same frame's input
// and each entry already waiting adds one call of delay. The buttons and commands pointers must
// not be null here.
void BtlInput_Fetch(BtlChar *chr, u32 *buttons, u32 *commands, u8 stick[2]) {
    const BtlInputRecord &r = chr->input.rec;
    const u8 recStick[2] = {r.stickX, r.stickY};
    BtlInput_Push(chr, r.buttons, r.commands, recStick);
    BtlInput_Pop(chr, buttons, commands, stick);
    const u64 flags = Battle_WorkFlags();
    // Under this flag the input is either silenced or cut down to a fixed set of bits; the
    // commands that survive are 0, 4, 16 and 26 to 29.
    if (flags & kBwFightBegun) {
        if (BtlChar_IsStage4Or27()) {
            *buttons = *commands = 0;
            stick[0] = stick[1] = kNeutral;
        } else {
            *buttons &= 0x8F18F3;
            *commands &= 0x3C010011;
        }
    }
    // Muting comes after the pop, so the queue keeps moving and no old input is left over when it
    // ends.
    if ((flags & kBwInputLocked) || BtlChar_TestFlag(chr, BtlFlag::InputMuted) ||
        BtlChar_TestFlag(chr, BtlFlag::StoryTechAllowed) || BtlChar_TestFlag(chr, BtlFlag::OppDead)) {
        *buttons = *commands = 0;
        stick[0] = stick[1] = kNeutral;
    }
}

// Turns the delivered words into the state that the queries below read: edges, smoothed stick,
// turn and counters. Call it once a frame, as a second call would wipe out the press edges.
void BtlInput_Update(BtlChar *chr) {
    BtlCharInput &in = chr->input;
    u32 b, c;
    u8 s[2];
    BtlInput_Fetch(chr, &b, &c, s);
    // The old held word must be used before it is replaced. Since edges come from the delivered
    // word, muting a held button shows up as a release.
    in.prev = in.held, in.pressed = b & ~in.held, in.released = in.held & ~b, in.held = b;
    in.cmdPrev = in.cmdHeld, in.cmdPressed = c & ~in.cmdHeld, in.cmdReleased = in.cmdHeld & ~c, in.cmdHeld = c;
    for (int k = 0; k < 2; k++) {
        in.stickPrev[k] = in.stick[k];
        in.stickRawPrev[k] = in.stickRaw[k];
        in.stickRaw[k] = BtlInput_ByteToStick(s[k]);
    }
    const bool loading = TagBattle_IsActorLoading(Actor(chr)) != 0;
    // The stick moves halfway to its new position each frame: from 0 to a full push it reads 0.5,
    // 0.75, 0.875. During loading it jumps straight there.
    for (int k = 0; k < 2; k++)
        in.stick[k] = loading ? in.stickRaw[k] : in.stick[k] + (in.stickRaw[k] - in.stick[k]) * kHalf;
    f32 len = Port_sqrtf(in.stick[0] * in.stick[0] + in.stick[1] * in.stick[1]);
    // Limits the stick to the unit circle, so a diagonal is no stronger than a straight push: 1, 1
    // becomes about 0.71 on each axis.
    if (len > kOne) {
        f32 inv = kOne / len;
        in.stick[0] *= inv, in.stick[1] *= inv;
    }
    // A centred stick has no angle, so the turn is measured only when both this frame and the last
    // are off centre.
    if (Away(in.stickRaw) && Away(in.stickRawPrev))
        in.stickTurn = BtlUtil_WrapAngle(Port_atan2f(in.stickRaw[0], in.stickRaw[1]) -
                                         Port_atan2f(in.stickRawPrev[0], in.stickRawPrev[1]));
    else
        in.stickTurn = kZero;
    if (!loading) {
        BtlInput_TickCounters(&in.count, in.held, in.pressed, in.released);
        BtlInput_TickCounters(&in.cmdCount, in.cmdHeld, in.cmdPressed, in.cmdReleased);
    }
    // Frame marks are dropped here, so they last from one update to the next.
    BtlInput_ClearFrameBits(chr);
}

// ---- queries ----
namespace {
// A bit outside 0 to 31 reads as 0 frames instead of running past the row.
int Row(const s8 *row, int bit) { return bit >= 0 && bit < 32 ? row[bit] : 0; }
}  // namespace

int BtlInput_IsHeld(BtlChar *chr, u32 mask) { return (chr->input.held & mask) != 0; }
int BtlInput_IsPressed(BtlChar *chr, u32 mask) { return (chr->input.pressed & mask) != 0; }
int BtlInput_IsReleased(BtlChar *chr, u32 mask) { return (chr->input.released & mask) != 0; }
// Stricter than BtlInput_IsPressed for masks of several bits: if any of them was held last frame,
// the result is 0 even when another is freshly pressed.
int BtlInput_IsHeldNotPrev(BtlChar *chr, u32 mask) {
    return (chr->input.prev & mask) ? 0 : (chr->input.held & mask) != 0;
}
int BtlInput_IsCmdHeld(BtlChar *chr, u32 mask) { return (chr->input.cmdHeld & mask) != 0; }
int BtlInput_IsCmdPressed(BtlChar *chr, u32 mask) { return (chr->input.cmdPressed & mask) != 0; }
int BtlInput_IsCmdReleased(BtlChar *chr, u32 mask) { return (chr->input.cmdReleased & mask) != 0; }
int BtlInput_GetHeldFrames(BtlChar *chr, int bit) { return Row(chr->input.count.held, bit); }
int BtlInput_GetNotHeldFrames(BtlChar *chr, int bit) { return Row(chr->input.count.notHeld, bit); }
int BtlInput_GetFramesSincePress(BtlChar *chr, int bit) { return Row(chr->input.count.sincePress, bit); }
int BtlInput_GetFramesSinceRelease(BtlChar *chr, int bit) { return Row(chr->input.count.sinceRelease, bit); }
int BtlInput_GetPrevFramesSincePress(BtlChar *chr, int bit) { return Row(chr->input.count.prevSincePress, bit); }
int BtlInput_GetCmdHeldFrames(BtlChar *chr, int bit) { return Row(chr->input.cmdCount.held, bit); }
int BtlInput_GetCmdNotHeldFrames(BtlChar *chr, int bit) { return Row(chr->input.cmdCount.notHeld, bit); }
int BtlInput_GetCmdPrevFramesSincePress(BtlChar *chr, int bit) {
    return Row(chr->input.cmdCount.prevSincePress, bit);
}
f32 BtlInput_GetStickX(BtlChar *chr) { return chr->input.stick[0]; }
f32 BtlInput_GetStickY(BtlChar *chr) { return chr->input.stick[1]; }
// Uses the smoothed stick, whereas the angle below comes from the raw one, so the length lags
// behind the angle when the stick moves.
f32 BtlInput_GetStickLength(BtlChar *chr) {
    const f32 *s = chr->input.stick;
    return Port_sqrtf(s[0] * s[0] + s[1] * s[1]);
}
// Angle 0 points to low Y and high X gives a quarter turn. A centred stick also returns 0, so the
// angle alone cannot show whether the stick is pushed.
f32 BtlInput_GetStickAngle(BtlChar *chr) {
    const f32 *r = chr->input.stickRaw;
    if (Abs(r[0]) < kSmallAxis && Abs(r[1]) < kSmallAxis) return kZero;
    return Port_atan2f(r[0], -r[1]);
}
f32 BtlInput_GetStickTurnFromFacing(BtlChar *chr) {
    return BtlUtil_WrapAngle(BtlInput_GetStickAngle(chr) - BtlAct_GetFacingRelCam(chr));
}

// Each id has two separate marks, one for set and one for not set, in neighbouring bytes. Id 13
// with set lands in byte 3, bit 5; without set in byte 2, bit 5.
void BtlInput_SetFrameBit(BtlChar *chr, int bit, int set) {
    if (bit < 0 || bit >= 120) return;  // the marks cover ids 0..119
    chr->input.frameBits[(bit / 8) * 2 + (set ? 1 : 0)] |= u8(1u << (bit % 8));
}
int BtlInput_TestFrameBit(BtlChar *chr, int bit, int set) {
    if (bit < 0 || bit >= 120) return 0;
    return (chr->input.frameBits[(bit / 8) * 2 + (set ? 1 : 0)] >> (bit % 8)) & 1;
}
void BtlInput_ClearFrameBits(BtlChar *chr) {
    for (u8 &b : chr->input.frameBits) b = 0;
}
