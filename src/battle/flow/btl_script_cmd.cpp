// The battle's script commands (see battle/flow/btl_script.h): 46 handlers handler(phase, work) -> done.
// Phase 0 begins, 4 begins while the task is aborted, 2 steps, 1 ends, 3 notifies. Unless a handler
// says otherwise it acts in phases 0 and 4 and is done in every phase. Operands are re-read from the
// command's first one in every phase.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_facade.h"
#include "battle/flow/btl_script.h"
#include "battle/flow/btl_seq.h"
#include "battle/stage/stage.h"
#include "gfx/fade.h"
#include "maths/mathf.h"
#include "menu/core/progress.h"
#include "port/core/memory.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Indexed like kBtlScriptHandlers. BtlScript_BindCommands copies these ids, so a change takes
// effect at the next binding; rows 4 and 6 get fixed ids there instead.
s32 gBtlScriptCommandIds[kBtlScriptCommandCount];

namespace {
// The extra row holds the zero entry that closes the list.
GscCommand sCommands[kBtlScriptCommandCount + 1];

// Handlers that change lasting state act in both phases, so an aborted task still applies them.
// Handlers that test kGscBegin alone leave their effect out on abort.
bool Begins(int phase) { return phase == kGscBegin || phase == kGscAbortBegin; }
// A fighter word holds the side in bit 15 and the member in the low 12 bits: 0x8002 is member 2 of
// side 1.
int SideOf(int who) { return (who >> 15) & 1; }
int MemberOf(int who) { return who & 0xFFF; }

// Degrees to radians with the single one unit below pi.
f32 Rad(f32 deg) { return deg * kMathfPi / F32(0x43340000); }
Vec4 Point(f32 x, f32 y, f32 z) { return Vec4{x, y, z, kOne}; }
Vec4 Angles() {
    const f32 x = Gsc_GetFloat(), y = Gsc_GetFloat(), z = Gsc_GetFloat();
    return Vec4{Rad(x), Rad(y), Rad(z), kOne};
}
Vec4 Position() {
    // Declarators are evaluated from left to right, so the operands arrive as x, y, z. Written as
    // arguments of one call, the reads would have no fixed order.
    const f32 x = Gsc_GetFloat(), y = Gsc_GetFloat(), z = Gsc_GetFloat();
    return Point(x, y, z);
}

// A story word that is not there reads as 0, which callers treat as an ordinary value.
s32 StoryWord(int n) {
    const s32 *w = Progress_StoryWord(n);
    return w ? *w : 0;
}
// Level 5 becomes 11 at difficulty 1 and 14 at difficulty 2; any other value leaves it at 5.
// Nothing is capped here.
int RaiseCpuLevel(int level) {
    const s32 difficulty = StoryWord(15);
    return level + (difficulty == 2 ? 9 : difficulty == 1 ? 6 : 0);
}
int AltVoice() { return gSaveData ? gSaveData->flags & 1 : 0; }

// ---- rows 0 to 8 ----

int Wait(int phase, void *) {
    // An aborted task does not wait, so this command is done at once.
    if (phase == kGscAbortBegin) return 1;
    if (phase == kGscBegin) return 0;
    if (phase != kGscUpdate) return 1;
    // Script times are in seconds and the task clock counts 300 per second: a wait of 1.5 ends at
    // 450.
    const int limit = (Gsc_GetFloat() * F32(0x43960000)).toInt();  // 300.0
    return Gsc_GetCurrentTime() >= limit ? 1 : 0;
}

// The text, lip and voice file numbers are all built from the story, so a script has to run this
// before the commands that load or speak.
int SetStory(int phase, void *) {
    if (Begins(phase)) BtlScript_SetStory(Gsc_GetInt());
    return 1;
}

int Nop(int, void *) { return 1; }

int EndEvent(int phase, void *) {
    if (!Begins(phase)) return 1;
    const u8 f = static_cast<u8>(BtlScript_CurrentEventFlags());
    // A scene event of group 1 to 4 keeps its motions and camera. In every other case, including
    // no current event, both are released.
    if (BtlScriptEvent_Group(f) != 0 && (f & kBtlEvCmd4B1)) return 1;
    BtlFacade_StopCharMotion(0);
    BtlFacade_StopCharMotion(1);
    BtlFacade_ClearFixedCamera();
    return 1;
}

void PlaceBoth() {
    for (int side = 0; side < 2; side++) {
        Vec4 pos{}, rot{};
        BtlStage_GetStartPlace(side, &pos, &rot, 0);
        BtlFacade_SetCharPos(side, &pos);
        BtlFacade_SetCharRot(side, &rot);
    }
    // Motion 0 is started as a loop, and not before both fighters stand in their places.
    for (int side = 0; side < 2; side++) BtlFacade_PlayCharMotion(side, 0, 1, 0);
}

int BeginScene(int phase, void *) {
    if (!Begins(phase)) return 1;
    const GAddr cur = BtlScript_GetCurrentEvent();
    const u8 f = static_cast<u8>(BtlScript_CurrentEventFlags());
    // There are three cases: a script without an event places the fighters and no more, an event
    // flagged as a scene also interrupts the battle, and an event without the flag does nothing.
    // The flag comes from BtlScript_ScanActions finding this very command, so the scan has to run
    // before the event.
    if (cur && !(f & kBtlEvCmd4B1)) return 1;
    if (cur) {
        BtlFacade_BeginInterrupt();
        BtlScene_Reset(2);
        BtlScene_Reset(3);
    }
    PlaceBoth();
    return 1;
}

int EndScene(int phase, void *) {
    if (!Begins(phase)) return 1;
    const GAddr cur = BtlScript_GetCurrentEvent();
    const u8 f = static_cast<u8>(BtlScript_CurrentEventFlags());
    // This is the same test as in BeginScene, so each interrupt begun there has its end here, and
    // a script without an event does not end one it never began.
    if (cur && !(f & kBtlEvCmd4B1)) return 1;
    BtlFacade_SetCtrlFF(0);
    BtlFacade_SetCtrlFF(1);
    BtlFacade_ClearCtrl101(0);
    BtlFacade_ClearCtrl101(1);
    BtlFacade_ShakeCamera(kZero);
    if (cur) BtlFacade_EndInterrupt();
    return 1;
}

int Battle(int phase, void *) {
    if (!Begins(phase)) return 1;
    const int word = Gsc_GetInt(), arg = Gsc_GetInt();
    // 0x8012 splits into side 1 and code 18, which changes that side to member 2.
    const int code = word & 0xFFF, side = SideOf(word);
    // The wait begins before the request and the clock is reset after it, even for a code that no
    // case handles.
    BtlFacade_BeginWait();
    switch (code) {
    case 1: BtlFacade_CallSeqExtra(); break;
    case 2: BtlFacade_CallSeqExtra2(); break;
    case 3: BtlFacade_RequestStageChange(); break;
    case 4: BtlFacade_ForceBoth110(); break;
    case 5:
    case 6:
    case 7: BtlFacade_ForceBoth111(); break;
    case 8: BtlFacade_ForceActions(2, 2); break;
    case 9: BtlFacade_ForceActions(2, 3); break;
    case 10: {
        const GscTask *t = Gsc_GetCurrentTask();
        // Action 10014 in story 33 is the one combination that passes 4 as the second action;
        // everything else passes 2.
        const bool special = BtlScript_GetStory() == 33 && t && t->action == 10014;
        BtlFacade_ForceActions(3, special ? 4 : 2);
        break;
    }
    case 11: BtlFacade_ForceActions(3, 3); break;
    case 12: BtlFacade_ForceActions(4, 4); break;
    // BtlScript_ScanActions sorts codes 16 to 23 into event kinds, which decide when an event may
    // start, so both places must agree.
    case 16:
    case 17:
    case 18:
    case 19:
    case 20: BtlFacade_ChangeMember(side, code - 16); break;
    case 21:
    case 22: BtlFacade_Transform(side, arg); break;
    case 23: BtlFacade_Fuse(side, arg); break;
    case 24: BtlFacade_SetMaxPower(side, 1); break;
    case 25:
    case 26: BtlFacade_ForceAction01(side, code - 25); break;
    case 27:
    case 28: BtlFacade_ForceAction23(side, code - 27); break;
    case 29: BtlFacade_ForceAction4(side); break;
    default: break;
    }
    BtlFacade_ResetSubClock();
    return 1;
}

// Work: the steps seen outside the Finish state.
int SetResult(int phase, void *work) {
    s32 *outside = static_cast<s32 *>(work);
    const int kind = Gsc_GetInt();
    // A negative result sets nothing and is done in every phase, so the work is not touched.
    if (kind < 0) return 1;
    if (Begins(phase)) {
        BtlFacade_SetResult(kind);
        *outside = 0;
        return phase == kGscAbortBegin ? 1 : 0;
    }
    if (phase != kGscUpdate) return 1;
    if (!BtlFacade_IsNotFinished()) return 0;
    // Updates in the Finish state are not counted. The command ends at the second update outside
    // it, and the two need not follow each other, as the count is not reset.
    return ++*outside >= 2 ? 1 : 0;
}

int SetTriggers(int phase, void *) {
    if (!Begins(phase)) return 1;
    // The new list replaces the old one, and this also ends any text, shake, camera path and
    // voices. It has to come before the adding, or the new requests would be wiped.
    BtlScript_ResetView();
    for (int n = 0; Gsc_FindOptionN('a', n); n++) {
        const int trigger = Gsc_GetInt(), action = Gsc_GetInt();
        BtlScript_AddEvent(trigger, action);
    }
    // Events and lines share the 50 requests, with the events placed first; when the table is
    // full, the remaining lines are dropped. Each line plays once.
    for (int n = 0; Gsc_FindOptionN('v', n); n++) {
        const int trigger = Gsc_GetInt(), line = Gsc_GetInt();
        BtlScript_AddLine(trigger, line, 1);
    }
    return 1;
}

// ---- rows 9 to 15: the battle's set-up ----

int SetRule(int phase, void *) {
    if (!Begins(phase)) return 1;
    // The operands come in another order than the arguments of the set-up call: stage is read
    // first but passed next to last. Keep the reads in script order.
    const int stage = Gsc_GetInt(), bgm = Gsc_GetInt(), time = Gsc_GetInt(), announcer = Gsc_GetInt();
    const int rule = Gsc_GetInt();
    Battle_ClearWork();
    BattleSetup_SetRule(0, 1, bgm, time, announcer, stage, rule);
    return 1;
}

int SetSide(int phase, void *) {
    if (!Begins(phase)) return 1;
    const int side = Gsc_GetInt(), count = Gsc_GetInt();
    BattleSetup_SetSide(side, side == 1 ? 2 : 0, 0, count, 0, 0, 0, nullptr);
    return 1;
}

int SetMember(int phase, void *) {
    if (!Begins(phase)) return 1;
    const int who = Gsc_GetInt(), chara = Gsc_GetInt(), costume = Gsc_GetInt(), variant = Gsc_GetInt();
    const int level = Gsc_GetInt();
    s32 items[8];
    // The script gives the eighth item before the health and the other seven, so the reads cannot
    // be merged into one loop.
    items[7] = Gsc_GetInt();
    const int health = Gsc_GetInt();
    for (int i = 0; i < 7; i++) items[i] = Gsc_GetInt();
    const int side = SideOf(who), member = MemberOf(who);
    // A side holds five members; others are dropped.
    if (chara < 0 || member > 4) return 1;
    BattleSetup_SetMemberByItemIds(side, member, chara, costume, variant, RaiseCpuLevel(level), f32::fromInt(health),
                                   items);
    // The copy lets SetStatus change single items later and still hand over a full list of eight.
    std::memcpy(gBtlScript.items[side][member].id, items, sizeof items);
    return 1;
}

// Options in their fixed order; v >= 1 raises, v <= 0 lowers by -v.
template <void (*Raise)(int, int, f32), void (*Lower)(int, int, f32)>
void RaiseOrLower(int side, int member, int v) {
    if (v >= 1) Raise(side, member, f32::fromInt(v));
    else Lower(side, member, f32::fromInt(-v));
}

// Small letters raise or lower by the operand's sign, while capitals pass the signed number on to
// an add call. Without 'C' the change goes to the member now fighting.
int SetStatus(int phase, int side) {
    if (!Begins(phase)) return 1;
    int member = Gsc_FindOption('C') ? Gsc_GetInt() : BtlFacade_GetActiveMember(side);
    if (member < 0 || member > 4) return 1;
    if (side == 1 && Gsc_FindOption('l')) BtlFacade_SetCpuParam8(RaiseCpuLevel(Gsc_GetInt()));
    if (Gsc_FindOption('h')) RaiseOrLower<BtlFacade_RaiseHp, BtlFacade_LowerHp>(side, member, Gsc_GetInt());
    if (Gsc_FindOption('H')) BtlFacade_AddHp(side, member, f32::fromInt(Gsc_GetInt()));
    if (Gsc_FindOption('f')) RaiseOrLower<BtlFacade_RaiseGaugeC, BtlFacade_LowerGaugeC>(side, member, Gsc_GetInt());
    if (Gsc_FindOption('F')) BtlFacade_AddGaugeC(side, member, f32::fromInt(Gsc_GetInt()));
    if (Gsc_FindOption('b')) RaiseOrLower<BtlFacade_RaiseGauge14, BtlFacade_LowerGauge14>(side, member, Gsc_GetInt());
    if (Gsc_FindOption('B')) BtlFacade_AddGauge14(side, member, f32::fromInt(Gsc_GetInt()));
    BtlScriptCmdItems &items = gBtlScript.items[side][member];
    for (int i = 0; i < 7; i++)
        if (Gsc_FindOption('0' + i)) items.id[i] = Gsc_GetInt();
    if (side == 1 && Gsc_FindOption('a')) items.id[7] = Gsc_GetInt();
    BtlFacadeItem list[8];
    for (int i = 0; i < 8; i++) list[i] = {static_cast<u16>(items.id[i]), 0};
    // The whole list is set even when no item option was given, so the stored copy must already
    // hold what SetMember put there.
    BtlFacade_SetMemberItems(side, member, list);
    return 1;
}
int SetStatus0(int phase, void *) { return SetStatus(phase, 0); }
int SetStatus1(int phase, void *) { return SetStatus(phase, 1); }

int SetSpeakers(int phase, void *) {
    if (!Begins(phase)) return 1;
    // Speakers not named here keep their former entry, since events and restarts do not reset the
    // speaker table.
    for (int n = 0; Gsc_FindOptionN('v', n); n++) {
        const int speaker = Gsc_GetInt(), who = Gsc_GetInt();
        BtlScript_SetSpeaker(speaker, who);
    }
    return 1;
}

int SetRewards(int phase, void *) {
    if (!Begins(phase)) return 1;
    // Operand groups in order go to reward groups 0, 1, 3, 2, 4.
    static constexpr int kFirstWord[5] = {16, 19, 25, 22, 28};
    for (int g = 0; g < 5; g++)
        for (int k = 0; k < 3; k++) {
            // The operand is read before the target is looked up, so a missing story word does not
            // shift the values that follow.
            const s32 v = Gsc_GetInt();
            if (s32 *w = Progress_StoryWord(kFirstWord[g] + k)) *w = v;
        }
    return 1;
}

// ---- rows 16 to 27: fighters ----

int PlaceChar(int phase, void *) {
    if (!Begins(phase)) return 1;
    // Only the side is used; the member bits are ignored, and the fighter of that side is moved.
    const int side = SideOf(Gsc_GetInt());
    const Vec4 pos = Position();
    // The script gives degrees, which Angles turns into radians.
    const Vec4 rot = Angles();
    BtlFacade_SetCharPos(side, &pos);
    BtlFacade_SetCharRot(side, &rot);
    return 1;
}

int SetCharPos(int phase, void *) {
    if (!Begins(phase)) return 1;
    const int side = SideOf(Gsc_GetInt());
    const Vec4 pos = Position();
    BtlFacade_SetCharPos(side, &pos);
    return 1;
}

int SetCharDir(int phase, void *) {
    if (!Begins(phase)) return 1;
    const int side = SideOf(Gsc_GetInt());
    const Vec4 rot = Angles();
    BtlFacade_SetCharRot(side, &rot);
    return 1;
}

// Makes one handler for each facade call that needs nothing but a side; the handler table picks
// the call through the template argument.
template <void (*Op)(int)>
int CtrlOp(int phase, void *) {
    if (Begins(phase)) Op(SideOf(Gsc_GetInt()));
    return 1;
}

int SetCtrl101(int phase, void *) {
    // An aborted task does not set this, although clearing it through CtrlOp works in the abort
    // phase too.
    if (phase == kGscBegin) BtlFacade_SetCtrl101(SideOf(Gsc_GetInt()));
    return 1;
}

// Work: the side whose motion is waited for.
int MoveChar(int phase, void *work) {
    s32 *side = static_cast<s32 *>(work);
    if (Begins(phase)) {
        *side = SideOf(Gsc_GetInt());
        const int motion = Gsc_GetInt();
        const f32 value = Gsc_FindOption('t') ? Gsc_GetFloatOr(kZero) : kZero;
        const int loop = Gsc_FindOption('l');
        const int wait = Gsc_FindOption('w');
        BtlFacade_ClearCtrl100(*side);
        BtlFacade_PlayCharMotion(*side, motion, loop, value.toInt());
        // A looping motion would not end by itself, so 'w' has no effect together with 'l', and an
        // abort does not wait either.
        return wait && !loop && phase == kGscBegin ? 0 : 1;
    }
    if (phase != kGscUpdate) return 1;
    return BtlFacade_IsCharMotionPlaying(*side) ? 0 : 1;
}

int StopCharMoves(int phase, void *) {
    if (Begins(phase)) {
        BtlFacade_StopCharMotion(0);
        BtlFacade_StopCharMotion(1);
    }
    return 1;
}

// ---- rows 28 to 34: files, windows, fades ----

int LoadText(int phase, void *) {
    if (!Begins(phase)) return 1;
    const s32 kind = StoryWord(0);
    // The base is the file of story 0: story 7 under menu 0 asks for 561 + 7 = 568, or 630 in the
    // variant.
    const int base = kind == 1 ? (gPortVariant ? 623 : 611) : kind == 0 ? (gPortVariant ? 623 : 561) : -1;
    // An unknown story menu has no text file (the console asked for file story - 1).
    if (base >= 0) BtlScript_RequestTextFile(base + BtlScript_GetStory());
    return 1;
}

int LoadFile8(int phase, void *) {
    if (!Begins(phase)) return 1;
    // The choice uses the same save flag as BtlScript_GetVoiceFile, so the lip data belongs to the
    // voice that will be heard.
    const int base = AltVoice() ? (gPortVariant ? 846 : 711) : (gPortVariant ? 734 : 661);
    BtlScript_RequestFile8(base + BtlScript_GetStory());
    return 1;
}

u32 Rgba() {
    const u32 r = static_cast<u32>(Gsc_GetIntOr(255)) & 0xFF, g = static_cast<u32>(Gsc_GetIntOr(255)) & 0xFF;
    const u32 b = static_cast<u32>(Gsc_GetIntOr(255)) & 0xFF, a = static_cast<u32>(Gsc_GetIntOr(128)) & 0xFF;
    // Red is the lowest byte and alpha the highest: 255, 0, 0, 128 gives 0x800000FF. With all
    // operands left out the result is 0x80FFFFFF, the same as the windows' default.
    return r + g * 256 + b * 65536 + a * 16777216;
}

int SetWindow(int phase, void *) {
    if (!Begins(phase)) return 1;
    // Without 'l' set to 1 the window is left exactly as it was.
    if (!Gsc_FindOption('l') || Gsc_GetInt() != 1) return 1;
    const int n = Gsc_FindOption('n') ? Gsc_GetIntOr(0) : 0;
    BtlScriptWindow *win = BtlScript_GetWindow(n);
    if (!win) return 1;  // only windows 0 and 1 exist
    // The current font style is the starting point, so fields not written below keep its values.
    // Those written below return to their defaults whenever an option is missing, and nothing of
    // an earlier set-up of the window remains in them.
    Font_GetStyle(&win->style);
    FontStyle &s = win->style;
    win->x = win->y = 0;
    if (Gsc_FindOption('d')) {
        win->x = Gsc_GetIntOr(0);
        win->y = Gsc_GetIntOr(0);
    }
    s.scaleX = s.scaleY = s.scale = kOne;
    if (Gsc_FindOption('a')) {
        s.scaleX = Gsc_GetFloatOr(kOne);
        s.scaleY = Gsc_GetFloatOr(kOne);
    }
    if (Gsc_FindOption('s')) s.scale = Gsc_GetFloatOr(kOne);
    s.color = 0x80FFFFFFu;
    if (Gsc_FindOption('c')) s.color = Rgba();
    s.spacingX = 2;
    s.spacingY = 5;
    if (Gsc_FindOption('p')) {
        s.spacingX = Gsc_GetIntOr(2);
        s.spacingY = Gsc_GetIntOr(5);
    }
    s.align = Gsc_FindOption('w') ? Gsc_GetIntOr(0) : 0;
    s.shadowMode = Gsc_FindOption('T') ? Gsc_GetIntOr(2) : 2;
    s.shadowDx = 1;
    s.shadowDy = 2;
    if (Gsc_FindOption('O')) {
        s.shadowDx = Gsc_GetIntOr(1);
        s.shadowDy = Gsc_GetIntOr(2);
    }
    s.shadowColor = 0x80FFFFFFu;
    if (Gsc_FindOption('C')) s.shadowColor = Rgba();
    return 1;
}

struct FadeWork {
    s32 slot, frames, wait;
};
// These handlers hold their work to 32 bytes; a larger struct stops the build here instead of
// writing past the area.
static_assert(sizeof(FadeWork) <= 32);

int Fade(int phase, void *work, int direction) {
    FadeWork &w = *static_cast<FadeWork *>(work);
    if (Begins(phase)) {
        const f32 seconds = Gsc_GetFloat();
        // Capital 'W' chooses the second fade slot, while small 'w' makes the command wait.
        w.slot = Gsc_FindOption('W') ? 1 : 0;
        w.wait = Gsc_FindOption('w');
        w.frames = 0;
        Fade_Start(w.slot, direction, seconds);
        return w.wait && phase == kGscBegin ? 0 : 1;
    }
    if (phase == kGscUpdate) {
        // Updates are counted while the fade reports done, and the command ends at the second one,
        // so one more step passes after the fade is complete.
        if (Fade_IsDone(w.slot)) w.frames++;
        return w.frames >= 2 ? 1 : 0;
    }
    // A fade that was waited for is reset at the end; one without 'w' is left running after the
    // command is over.
    if (phase == kGscEnd && w.wait) Fade_Reset(w.slot);
    return 1;
}
int FadeIn(int phase, void *work) { return Fade(phase, work, 1); }
int FadeOut(int phase, void *work) { return Fade(phase, work, 0); }

int ResetFades(int phase, void *) {
    if (Begins(phase)) {
        Fade_Reset(0);
        Fade_Reset(1);
    }
    return 1;
}

// ---- rows 35 to 39: cameras ----

void StopCamPath() {
    gBtlScript.cam.active = 0;
    gBtlScript.cam.time = 0;
    gBtlScript.cam.index = 0;
}

int SetCamera(int phase, void *) {
    if (!Begins(phase)) return 1;
    const Vec4 pos = Position();
    const Vec4 rot = Angles();
    // A running path must end first, or the next BtlScript_UpdateView would overwrite this camera.
    StopCamPath();
    BtlFacade_SetFixedCamera(&pos, &rot);
    return 1;
}

int MoveCamera(int phase, void *) {
    BtlScriptCam &cam = gBtlScript.cam;
    if (phase == kGscAbortBegin) {
        StopCamPath();  // the camera stays where the path had brought it
        return 1;
    }
    // BtlScript_UpdateView moves the camera; this waits until it clears active after the last key.
    if (phase == kGscUpdate) return cam.active ? 0 : 1;
    if (phase != kGscBegin) return 1;
    StopCamPath();
    // Bit 0 marks a key in use. Without this, a path of two points after one of five would run on
    // into the old keys.
    for (BtlScriptCamKey &k : cam.key) k.flags &= ~1;
    if (Gsc_FindOption('l')) {
        // The path starts from where the camera is now, so the first point's time is the time
        // taken to get there from the present pose.
        BtlFacade_GetFixedCamera(&cam.key[0].pos, &cam.key[0].rot);
        cam.key[0].flags |= 1;
        cam.key[0].time = kZero;
        // Nine keys: the start pose and at most eight points; further points are dropped.
        for (int n = 0; n < kBtlScriptCamKeys - 1 && Gsc_FindOptionN('l', n); n++) {
            BtlScriptCamKey &k = cam.key[n + 1];
            k.time = Gsc_GetFloat();
            k.pos = Position();
            k.rot = Angles();
            k.flags |= 1;
        }
        cam.active = 1;
    }
    // With 'w' but no points, active stays 0 and the first update ends the command.
    return Gsc_FindOption('w') ? 0 : 1;
}

int ClearCamera(int phase, void *) {
    if (Begins(phase)) BtlFacade_ClearFixedCamera();
    return 1;
}

int ShakeCamera(int phase, void *) {
    if (phase != kGscBegin) return 1;
    const f32 strength = Gsc_GetFloat();
    BtlFacade_ShakeCamera(strength);
    // The shake is asked for once, and with 'l' BtlScript_UpdateView repeats it until StopShake, a
    // reset or a new event ends it.
    if (Gsc_FindOption('l')) gBtlScript.shakeTime = strength;
    return 1;
}

int StopShake(int phase, void *) {
    if (Begins(phase)) {
        // The kept strength has to go as well, or the next view update would start the shake
        // again.
        gBtlScript.shakeTime = kZero;
        BtlFacade_ShakeCamera(kZero);
    }
    return 1;
}

// ---- rows 40 to 45: sound, talk, buttons ----

int PlayBgm(int phase, void *) {
    if (Begins(phase)) Bgm_Play(Gsc_GetInt() + 2070);
    return 1;
}

int StopBgm(int phase, void *) {
    if (Begins(phase)) {
        Bgm_FadeOutStep();
        // An abort fades the music out but does not wait for silence, even with 'w'.
        return phase == kGscBegin && Gsc_FindOption('w') ? 0 : 1;
    }
    return phase == kGscUpdate ? Bgm_IsStopped() : 1;
}

int PlaySe(int phase, void *) {
    // Sounds are left out in the abort phase, so skipping an event does not play its remaining
    // ones all at once.
    if (phase == kGscBegin) Snd_PlaySe(4, Gsc_GetInt());
    return 1;
}

// The voice player of a 'h' option: 0 or 1, -1 for any other.
int Player() {
    const int p = Gsc_FindOption('h') ? Gsc_GetIntOr(0) : 0;
    return p == 0 || p == 1 ? p : -1;
}

int PlayVoice(int phase, void *) {
    const int line = Gsc_GetInt();
    const int player = Player();
    if (player < 0) return 1;
    if (phase == kGscAbortBegin) {
        // The voice is stopped only if this command had already begun; otherwise it would cut off
        // one that another command started.
        if (Gsc_IsCurrentBegun()) Voice_Stop(player);
        return 1;
    }
    if (phase == kGscBegin) {
        Voice_PlayDefault(player, BtlScript_GetVoiceFile(line));
        return Gsc_FindOption('w') ? 0 : 1;
    }
    return phase == kGscUpdate ? Voice_IsStopped(player) : 1;
}

struct TalkWork {
    s32 channel, line, timer, side;
    GAddr lip;
    s32 lipStarted;
};
static_assert(sizeof(TalkWork) <= 32);

int Talk(int phase, void *work) {
    TalkWork &w = *static_cast<TalkWork *>(work);
    const int who = Gsc_GetInt(), line = Gsc_GetInt();
    const int channel = Player();
    if (channel < 0) return 1;
    if (phase == kGscAbortBegin) {
        // The work is filled in the begin phase, so channel and side can be read here only if that
        // phase has run.
        if (Gsc_IsCurrentBegun()) {
            Voice_Stop(w.channel);
            BtlFacade_EndObjSubState3(w.side);
        }
        return 1;
    }
    if (phase == kGscBegin) {
        const int side = SideOf(who);
        const bool active = MemberOf(who) == BtlFacade_GetActiveMember(side);
        // This follows the window rule of BtlScript_GetSpeakerSlot, but takes the member from the
        // operand and not from the speaker table.
        BtlScript_SetText(active ? 0 : 1, line);
        w = TalkWork{channel, line, 600, side, 0, 0};
        Voice_PlayDefault(channel, BtlScript_GetVoiceFile(line));
        // Lip data is fetched for the member now fighting alone; for the others lip stays 0 and
        // the voice plays without it.
        if (active) w.lip = BtlScript_GetFile8Entry(line);
        return Gsc_FindOption('w') ? 0 : 1;
    }
    if (phase == kGscEnd) {
        // Removes the text only if it is still this line's, so a line that began meanwhile stays
        // on screen.
        BtlScript_ClearText(line);
        return 1;
    }
    if (phase != kGscUpdate) return 1;
    // The lips wait until the voice channel's status reads 3, so they start with the voice and not
    // with the request. lipStarted makes this happen once.
    if (w.lip && !w.lipStarted && Adx_GetStat(w.channel + kAdxChVoice) == 3) {
        BtlFacade_SetObjSubState14(w.side, static_cast<int>(w.lip));
        w.lipStarted = 1;
    }
    if (!Voice_IsStopped(w.channel)) return 0;
    BtlFacade_EndObjSubState3(w.side);
    const int before = w.timer;
    w.timer -= 10;
    // After the voice stops, the text stays for 60 more steps: the timer falls from 600 by 10 each
    // time, and the step that finds 10 is the last.
    return before <= 10 ? 1 : 0;
}

struct ButtonWork {
    s32 pressed, button;
};

int WaitButton(int phase, void *work) {
    ButtonWork &w = *static_cast<ButtonWork *>(work);
    const int bit = Gsc_GetInt();
    // A bit outside the pad word can never be pressed: done at once.
    if (bit < 0 || bit > 31 || phase == kGscAbortBegin) return 1;
    if (phase == kGscBegin) {
        w = ButtonWork{0, bit};
        return 0;
    }
    if (phase != kGscUpdate) return 1;
    // A press is noted in one update and ends the command in the next, so the following command
    // does not begin in the same step as the press.
    if (w.pressed) return 1;
    if (Pad_GamePressed(0) & (1u << bit)) w.pressed = 1;
    return 0;
}
}  // namespace

// A handler's position ties it to the id at the same index of gBtlScriptCommandIds. Moving
// BeginScene from row 4 or Battle from row 6 also means changing BtlScript_BindCommands.
const GscHandler kBtlScriptHandlers[kBtlScriptCommandCount] = {
    // row 0
    Wait,
    SetStory,
    Nop,
    EndEvent,
    BeginScene,
    EndScene,
    Battle,
    SetResult,
    SetTriggers,
    SetRule,
    // row 10
    SetSide,
    SetMember,
    SetStatus0,
    SetStatus1,
    SetSpeakers,
    SetRewards,
    PlaceChar,
    SetCharPos,
    SetCharDir,
    CtrlOp<BtlFacade_ClearCtrl100>,
    // row 20
    CtrlOp<BtlFacade_SetCtrl100>,
    CtrlOp<BtlFacade_SetCtrlFE>,
    CtrlOp<BtlFacade_SetCtrlFF>,
    SetCtrl101,
    CtrlOp<BtlFacade_ClearCtrl101>,
    CtrlOp<BtlFacade_SetCtrl102>,
    MoveChar,
    StopCharMoves,
    LoadText,
    LoadFile8,
    // row 30
    Nop,
    SetWindow,
    FadeIn,
    FadeOut,
    ResetFades,
    SetCamera,
    MoveCamera,
    ClearCamera,
    ShakeCamera,
    StopShake,
    // row 40
    PlayBgm,
    StopBgm,
    PlaySe,
    PlayVoice,
    Talk,
    WaitButton,
};

void BtlScript_BindCommands() {
    for (int i = 0; i < kBtlScriptCommandCount; i++)
        sCommands[i] = {gBtlScriptCommandIds[i], Gsc_HandlerAddr(kBtlScriptHandlers[i])};
    // These two ids are fixed because BtlScript_ScanActions looks for them in the script files.
    // They are written after the loop, which would otherwise overwrite them.
    sCommands[4].id = kBtlScriptCmdBeginScene;
    sCommands[6].id = kBtlScriptCmdBattle;
    sCommands[kBtlScriptCommandCount] = {0, 0};
}

// Binds again on each call, so the list carries the ids as they are now. The table is shared, so
// an earlier returned pointer sees the new ids too.
const GscCommand *BtlScript_Commands() {
    BtlScript_BindCommands();
    return sCommands;
}
