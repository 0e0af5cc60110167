// Free training: the five settings pages inside the pause menu, their texts, and the layer between
// the pads and the two fighters (resource levels, opponent behaviours, recordings, simulated delay).
#include <cstdio>
#include <cstring>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/hud/btl_menu.h"
#include "battle/hud/hud.h"
#include "battle/tag/tag_battle.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"

namespace {
// Battle lifetime: cleared by Training_Init at every battle set-up.
Training sTraining;

// Texts made for the pages (the text engine reads them at the flush, so they live in the image).
u16 sLines[0x51][160];
// Ring of translation buffers shared by all callers of Training_L. A returned pointer stays valid
// through the next seven calls, enough for the three texts that one composed row can hold at once.
char sTr[8][192];
int sTrNext;

// Rows per page, with the closing Back row counted. The resources page has 8: the fighter, a level
// and a freeze row for each of three gauges, and Back.
constexpr int kRows[TRAIN_PAGES] = {5, 8, 3, 6, 3};
constexpr u32 kGuardMask = 0x100001;
constexpr u32 kSkillMask[2] = {0x201, 0x211};
const char *const kResourceNames[3] = {"Health", "Ki", "Blast Stocks"};
// Indexed directly by the behaviour number, so the order has to match the cases tested in
// Training_FilterInput.
const char *const kBehaviorNames[TRAIN_BEHAVIORS] = {
    "Normal", "Stand still", "Guard", "Melee only", "Super attack 1", "Super attack 2", "Blast 1", "Blast 2",
    "Swift Counter", "Guard after hit", "Blast 1 after hit", "Blast 2 after hit",
};
const char *const kRecordingRows[4] = {"Record", "Play loop", "Stop", "Clear slot"};
const char *const kRootRows[4] = {"Resources", "Opponent", "Record and Playback", "Input Delay Simulator"};

Training &S() { return sTraining; }

// Rebuilds each page from blank items. Row ids are 0x7200 + 16 * page + row, and Compose and
// Training_Choose undo the same sum, so a page can't hold more than 16 rows. Page 1, row 3 gives
// 0x7213.
void BuildPages() {
    Training &t = S();
    for (int p = 0; p < TRAIN_PAGES; p++) {
        BtlMenu &m = t.menus[p];
        m = BtlMenu{};
        m.items = Port_Addr(t.items[p]);
        m.count = kRows[p];
        m.scale = kOne;
        m.padX = 14;
        m.padY = 12;
        m.open = -1;
        for (int r = 0; r < kRows[p]; r++) {
            BtlMenuItem &it = t.items[p][r];
            it = BtlMenuItem{};
            const int id = 0x7200 + 16 * p + r;
            it.text[0] = it.text[1] = static_cast<s16>(id);
            it.id = id;
            it.type = BTL_MENU_ITEM_VALUE;
            it.func = kHudCbMenuTraining;
            if (r == kRows[p] - 1) {
                it.type = BTL_MENU_ITEM_BACK;
                it.func = 0;
            } else if (p == TRAIN_ROOT) {
                it.func = 0;
                it.sub = Port_Addr(&t.menus[r + 1]);
            }
        }
    }
}

// p percent of max, the 64-bit product divided toward zero.
s32 Percent(s32 max, s32 p) { return static_cast<s32>(static_cast<s64>(p) * max / 100); }

const char *OnOff(int on) { return Training_L(on ? "On" : "Off"); }

// The composed UTF-8 line of a row, or null for an id that names no row.
const char *Compose(int id, char *buf, int size) {
    Training &t = S();
    // The title is tested before the split: 0x50 / 16 would give page 5, which lies past the five
    // pages.
    if (id == 0x7250) return Training_L("Training Settings");
    const int page = (id - 0x7200) / 16, row = id & 15;
    if (page >= TRAIN_PAGES || row >= kRows[page]) return nullptr;
    if (row == kRows[page] - 1) return Training_L("Back");
    const TrainingResources &res = t.resources[t.actor & 1];
    switch (page) {
    case TRAIN_ROOT: return Training_L(kRootRows[row]);
    case TRAIN_RESOURCES:
        if (row == 0) {
            snprintf(buf, size, "%s  %s", Training_L("Fighter"), Training_L(t.actor ? "Opponent" : "Player"));
        } else if (row & 1) {
            // Odd rows 1, 3 and 5 map to gauges 0, 1 and 2. The even rows below use the same
            // formula, since the division drops the remainder: row 4 gives (4 - 1) / 2 = 1.
            const int k = (row - 1) / 2, p = res.percent[k];
            if (p < 0) snprintf(buf, size, "%s  %s", Training_L(kResourceNames[k]), Training_L("Normal"));
            else snprintf(buf, size, "%s  %d%%", Training_L(kResourceNames[k]), p);
        } else {
            const int k = (row - 1) / 2;
            snprintf(buf, size, "%s %s  %s", Training_L("Freeze"), Training_L(kResourceNames[k]), OnOff(res.freeze[k]));
        }
        return buf;
    case TRAIN_OPPONENT:
        if (row == 0) snprintf(buf, size, "%s  %s", Training_L("Behavior"), Training_BehaviorName());
        else snprintf(buf, size, "%s  %s", Training_L("Control"), Training_L(t.manual ? "Opponent" : "Player"));
        return buf;
    case TRAIN_RECORDING:
        if (row == 0) {
            snprintf(buf, size, "%s %d  %d/900", Training_L("Slot"), (t.slot & 3) + 1, t.lengths[t.slot & 3]);
        } else {
            const bool mark = (row == 1 && t.recording == TRAIN_RECORD) || (row == 2 && t.recording == TRAIN_PLAY);
            snprintf(buf, size, "%s%s", Training_L(kRecordingRows[row - 1]), mark ? " *" : "");
        }
        return buf;
    default:
        if (row == 0) snprintf(buf, size, "%s  %d", Training_L("Input Delay"), t.delayFrames);
        else snprintf(buf, size, "%s  %s", Training_L("Jitter"), OnOff(t.jitter));
        return buf;
    }
}

// True for bytes of the form 10xxxxxx. The terminating zero fails the test, which is what stops
// the decoder at the end of a text.
bool Cont(u8 c) { return (c & 0xC0) == 0x80; }

// Detects a hit first, then writes the wanted levels, then remembers the result. The order
// matters: with health frozen at 500, a drop to 420 sets the hit flag, health goes back to 500,
// and 500 is stored, so the next tick sees no new hit.
void ApplyResources(int side) {
    Training &t = S();
    BtlChar *chr = BtlChar_Get(side);
    BtlMemberGauge *g = chr ? BtlMember_GetActiveGauge(chr) : nullptr;
    if (!g || g->healthMax <= 0) return;
    TrainingResources &r = t.resources[side];
    t.hit[side] = g->health < t.previousHealth[side] ? 1 : 0;
    // A gauge frozen while its level is still "Normal" (-1) is held at 100 percent.
    const auto level = [&](int k) { return r.percent[k] >= 0 ? r.percent[k] : 100; };
    // A pending level is written once and then left to change in play; a frozen one is written
    // again on each tick.
    if (r.pending[0] || r.freeze[0]) {
        const s32 h = Percent(g->healthMax, level(0));
        // A level of 0 percent leaves one point of health instead of none.
        g->health = h > 1 ? h : 1;
        r.pending[0] = 0;
    }
    if (r.pending[1] || r.freeze[1]) {
        g->ki = Percent(g->kiMax, level(1));
        r.pending[1] = 0;
    }
    if (r.pending[2] || r.freeze[2]) {
        g->blast = Percent(g->blastMax, level(2));
        r.pending[2] = 0;
    }
    t.previousHealth[side] = g->health;
}
}  // namespace

Training *Training_State() { return &sTraining; }

// The gate for the whole layer: battle mode 6, no net session, no replay, and a tag battle only
// when it is offline training. The other functions here test it before they touch input or gauges.
int Training_Active() {
    return Battle_GetMode() == 6 && !Port_NetActive() && (!TagBattle_Active() || Port_TagOfflineTraining()) &&
                   !BattleReplay_IsActive()
               ? 1
               : 0;
}

// Fills the ring with neutral input, no buttons and a stick at 127, so a delayed read of a slot
// not yet written yields no movement and nothing from before the reset.
void Training_ClearDelay() {
    for (TrainingFrame &f : S().delay) f = {0, {127, 127}};
    S().delayCursor = 0;
}

// The wipe has to come first, as the menus live in the same object. Levels then become -1, because
// the zero left by the wipe would mean 0 percent, not "Normal".
void Training_Init() {
    std::memset(&sTraining, 0, sizeof sTraining);
    if (Training_Active()) MenuTranslation_Ensure();
    for (TrainingResources &r : S().resources)
        for (s32 &p : r.percent) p = -1;
    Training_ClearDelay();
    BuildPages();
}

BtlMenu *Training_Menu() { return &S().menus[TRAIN_ROOT]; }

// Applies a chosen row to the settings. It returns 1 on every path, also when the event is
// ignored.
s32 Training_Choose(BtlMenuEvent *ev) {
    if (!ev->selected || !Training_Active() || ev->id < 0x7200) return 1;
    Training &t = S();
    const int page = (ev->id - 0x7200) / 16, row = ev->id & 15;
    switch (page) {
    case TRAIN_RESOURCES: {
        TrainingResources &r = t.resources[t.actor & 1];
        if (row == 0) {
            t.actor ^= 1;
        } else if (row <= 6 && (row & 1)) {
            const int k = (row - 1) / 2;
            s32 &p = r.percent[k];
            // Steps from Normal to 0, then by 5 up to 100, then back to Normal.
            p = p < 0 ? 0 : p >= 100 ? -1 : p + 5;
            // Queues the new level for the next ApplyResources. Going back to Normal queues
            // nothing, so the gauge keeps its present value.
            r.pending[k] = p >= 0 && p <= 100 ? 1 : 0;
        } else if (row <= 6) {
            r.freeze[(row - 1) / 2] ^= 1;
        }
        return 1;
    }
    case TRAIN_OPPONENT:
        if (row == 0) {
            t.behavior = (t.behavior + 1) % 12;
            // Drops the running timers so that a reaction begun under the old behaviour doesn't
            // carry over into the new one.
            t.guardTicks[1] = 0;
            t.escapeTicks = 0;
        } else if (row == 1) {
            Training_SwapControl();
        }
        return 1;
    case TRAIN_RECORDING: {
        // Each choice on this page first ends the current recording or playback, which is all that
        // "Stop" in row 3 has to do.
        t.recording = TRAIN_OFF;
        t.cursor = 0;
        s32 &len = t.lengths[t.slot & 3];
        if (row == 0) t.slot = (t.slot + 1) % 4;
        else if (row == 1) {
            len = 0;
            t.recording = TRAIN_RECORD;
        } else if (row == 2) {
            // An empty slot can't be played, so the mode stays off.
            if (len != 0) t.recording = TRAIN_PLAY;
        } else if (row == 4) {
            len = 0;
        }
        Training_ClearDelay();
        return 1;
    }
    case TRAIN_NETWORK:
        // Runs from 0 to 8 frames; the nine-entry ring holds the current frame and the eight
        // before it.
        if (row == 0) t.delayFrames = (t.delayFrames + 1) % 9;
        else if (row == 1) t.jitter ^= 1;
        Training_ClearDelay();
        return 1;
    default: return 1;
    }
}

// Returns the translated text in a ring buffer, or the untranslated text itself when there is no
// translation. The ring moves on in both cases.
const char *Training_L(const char *text) {
    const char *en = PortOnline_Text(text);
    char *buf = sTr[sTrNext];
    sTrNext = (sTrNext + 1) & 7;
    if (!Port_TrLine(en, buf, sizeof sTr[0])) return en;
    buf[sizeof sTr[0] - 1] = 0;
    return buf;
}

const char *Training_BehaviorName() {
    const int b = S().behavior;
    return Training_L(kBehaviorNames[b >= 0 && b < TRAIN_BEHAVIORS ? b : 0]);
}

// Converts UTF-8 to 16-bit units and returns their count without the terminator. The terminator
// takes one of the cap units, so cap must be at least 1. Bytes that don't form a valid two- or
// three-byte sequence, four-byte characters included, are copied one by one.
int Training_Utf8To16(const char *in, u16 *out, int cap) {
    const u8 *p = reinterpret_cast<const u8 *>(in);
    int n = 0;
    // Every continuation byte is read only after the one before it proved not to end the text.
    while (*p && n < cap - 1) {
        const u8 c = p[0];
        if (c >= 0xC2 && c <= 0xDF && Cont(p[1])) {
            // C3 A9 gives 3 << 6 | 0x29 = 0xE9.
            out[n++] = static_cast<u16>((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF && Cont(p[1]) && Cont(p[2])) {
            out[n++] = static_cast<u16>((c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else {
            out[n++] = c;
            p++;
        }
    }
    out[n] = 0;
    return n;
}

// Each id owns a line, so texts for different rows can be held together; asking again for the same
// id overwrites its line. The range check keeps the index within the 0x51 lines.
const u16 *Training_Text(int id) {
    if (id < 0x7200 || id > 0x7250) return nullptr;
    char buf[256];
    const char *s = Compose(id, buf, sizeof buf);
    if (!s) return nullptr;
    u16 *line = sLines[id - 0x7200];
    Training_Utf8To16(s, line, 160);
    return line;
}

// Which fighter the pad drives, or -1 outside training. Recording hands the pad to fighter 1 even
// without manual control, since it is the opponent's input that gets stored.
int Training_ControlledActor() {
    if (!Training_Active()) return -1;
    return S().manual || S().recording == TRAIN_RECORD ? 1 : 0;
}

void Training_SwapControl() {
    Training &t = S();
    // Must read the recording mode before the next line clears it. During a recording the pad
    // already drives fighter 1, so the swap yields 0 and control returns to fighter 0.
    t.manual = Training_Active() && t.manual == 0 && t.recording != TRAIN_RECORD ? 1 : 0;
    t.recording = TRAIN_OFF;
    t.guardTicks[1] = 0;
    t.escapeTicks = 0;
    Training_ClearDelay();
}

// Rewinds the running state but keeps the settings. A playback starts over, a recording begins
// again in an emptied slot, and chosen levels are queued anew for the fresh gauges.
void Training_Restart() {
    BtlMenu_NoteStep(__func__);
    if (!Training_Active()) return;
    Training &t = S();
    Training_ClearDelay();
    t.frames = 0;
    t.cursor = 0;
    // With a previous health of 0, the first tick can't mistake the starting health for a drop.
    for (int i = 0; i < 2; i++) t.previousHealth[i] = t.hit[i] = t.guardTicks[i] = 0;
    t.escapeTicks = 0;
    if (t.recording == TRAIN_RECORD) t.lengths[t.slot & 3] = 0;
    for (TrainingResources &r : t.resources)
        for (int k = 0; k < 3; k++) r.pending[k] = r.percent[k] >= 0 && r.percent[k] <= 100 ? 1 : 0;
}

void Training_Tick() {
    BtlMenu_NoteStep(__func__);
    if (!Training_Active() || BtlSeq_GetState() != 3 || (gBattleWork.flags & kBwPaused)) return;
    Training &t = S();
    t.frames++;
    const u32 held = gPad[0].gameHeld, pressed = gPad[0].gamePressed;
    constexpr u32 kRestartHeld = kGameL1 | kGameR1, kSwapHeld = kGameL2 | kGameR2;
    // The shoulder pair may be held, but Select must be newly pressed, so one press asks for one
    // restart. This test comes before the swap and wins if both pairs are held.
    if ((held & kRestartHeld) == kRestartHeld && (pressed & kGameSelect)) {
        gBattleWork.flags |= kBwRestart;
        return;
    }
    if ((held & kSwapHeld) == kSwapHeld && (pressed & kGameSelect)) Training_SwapControl();
    ApplyResources(0);
    ApplyResources(1);
}

// Rewrites one fighter's input in place, in three stages: a behaviour or neutral input replaces
// it, then it is recorded or overwritten by playback, and last the delay is applied to the fighter
// under pad control.
void Training_FilterInput(int actor, u32 *buttons, u8 stick[2]) {
    const int controlled = Training_ControlledActor();
    if (actor > 1 || actor < 0 || controlled < 0) return;
    Training &t = S();
    // Taken now because storing the last frame switches recording off further down, and that frame
    // still has to bypass the delay.
    const bool recordingAtEntry = t.recording == TRAIN_RECORD;
    if (actor != controlled && !(actor == 1 && t.recording == TRAIN_PLAY)) {
        // Only fighter 1 under the native behaviour keeps the input it came with.
        if (actor == 0 || t.behavior != TRAIN_NATIVE) {
            *buttons = 0;
            stick[0] = stick[1] = 127;
        }
        if (actor == 1) {
            // The modulo tests below press for a single frame and leave the rest neutral, so the
            // buttons are released between presses.
            const int f = t.frames;
            switch (t.behavior) {
            case TRAIN_GUARD: *buttons = kGuardMask; break;
            case TRAIN_MELEE:
                if (f % 4 == 0) *buttons = 0x8;
                break;
            case TRAIN_SUPER1:
                if (f % 90 == 0) *buttons = 0x204;
                break;
            case TRAIN_SUPER2:
                if (f % 90 == 0) *buttons = 0x214;
                break;
            case TRAIN_SKILL1:
                if (f % 90 == 0) *buttons = 0x201;
                break;
            case TRAIN_SKILL2:
                if (f % 90 == 0) *buttons = 0x211;
                break;
            case TRAIN_COUNTER:
                if (f % 4 == 0) *buttons = 0x18;
                break;
            case TRAIN_POST_GUARD:
                // A new hit sets the count back to 30 guarded calls, including this one.
                if (t.hit[1]) t.guardTicks[1] = 30;
                if (t.guardTicks[1] > 0) {
                    *buttons = kGuardMask;
                    t.guardTicks[1]--;
                }
                break;
            case TRAIN_ESCAPE:
            case TRAIN_ESCAPE2: {
                const int skill = t.behavior == TRAIN_ESCAPE ? 0 : 1;
                BtlChar *chr = BtlChar_Get(1);
                // Once the skill is under way the retries end. Until then a hit presses it at once
                // and sets 11; the countdown presses again at 10, 8, 6, 4 and 2, six presses over
                // twelve calls. Further hits during the countdown don't restart it.
                if (chr && BtlAct_GetCurrent(chr) == BtlAct_GetSkillAction(chr, skill)) {
                    t.escapeTicks = 0;
                } else if (t.escapeTicks == 0 && t.hit[1]) {
                    *buttons = kSkillMask[skill];
                    t.escapeTicks = 11;
                } else if (t.escapeTicks > 0) {
                    if (t.escapeTicks % 2 == 0) *buttons = kSkillMask[skill];
                    t.escapeTicks--;
                }
                break;
            }
            default: break;
            }
        }
    }
    // Done before the recording stage, so stored frames already carry the added bit.
    if (*buttons & 0x4) *buttons |= 0x1000000;
    if (actor == 1 && t.recording == TRAIN_RECORD) {
        const int slot = t.slot & 3;
        if (t.cursor >= 0 && t.cursor < kTrainingFrames) t.recordings[slot][t.cursor] = {*buttons, {stick[0], stick[1]}};
        t.cursor++;
        // Updated on each frame, so a recording stopped early already has its right length.
        t.lengths[slot] = t.cursor;
        if (t.cursor >= kTrainingFrames) {
            t.recording = TRAIN_OFF;
            t.cursor = 0;
        }
    } else if (actor == 1 && t.recording == TRAIN_PLAY) {
        const int slot = t.slot & 3, n = t.lengths[slot];
        if (n > 0 && n <= kTrainingFrames) {
            // A cursor outside the recording, as after a change of length, falls back to the first
            // frame.
            const int c = t.cursor >= 0 && t.cursor < n ? t.cursor : 0;
            *buttons = t.recordings[slot][c].buttons;
            stick[0] = t.recordings[slot][c].stick[0];
            stick[1] = t.recordings[slot][c].stick[1];
            t.cursor = (c + 1) % n;
        }
    }
    if (actor == controlled && !recordingAtEntry) {
        int d = t.delayFrames;
        // Jitter shifts the delay by -1, 0 and +1 in turn, changing every 15 frames: a setting of
        // 4 runs 3, 4, 5. A setting of 0 stays without jitter.
        if (d > 0 && t.jitter) d = t.delayFrames + ((t.frames / 15) % 3) - 1;
        // A delay of 9 would wrap round to the slot just written and give no delay at all.
        if (d > 8) d = 8;
        if (d < 0) d = 0;
        const int at = t.delayCursor >= 0 && t.delayCursor < 9 ? t.delayCursor : 0;
        t.delay[at] = {*buttons, {stick[0], stick[1]}};
        // The write comes before this read, so d = 0 returns the current input. With at = 2 and d
        // = 5 it reads slot 6, written five calls earlier.
        const TrainingFrame out = t.delay[(at - d + 9) % 9];
        *buttons = out.buttons;
        stick[0] = out.stick[0];
        stick[1] = out.stick[1];
        t.delayCursor = (at + 1) % 9;
    }
}
