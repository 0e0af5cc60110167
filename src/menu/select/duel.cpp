// The versus family loop and the duel settings menu: record, start and end, the frame loop, the
// input of every level, the start sequence and the reset dialog.
#include "menu/core/clip_draw.h"
#include "menu/select/duel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "maths/rand.h"
#include "menu/core/menu_families.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/options/option_res.h"
#include "menu/select/char_sel.h"
#include "menu/select/team_sel.h"
#include "port/audio/ma_music.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// Runs the versus family of menu modes and, inside it, the duel settings menu. Duel_Main loops on
// the mode in the progress record, going from the settings menu to character or team select, until
// it returns 1 for a battle or 0 to hand over to another family. DuelMenu_Run creates the menu
// record, turns the frames and frees the record; its result decides the next mode. A frame updates
// and draws before it reads input for the current level. DuelMenu_ClipGoto builds plate names from
// the current selections, so a plate must be switched off before its selection changes.
constexpr int kMenuArcDuel = 5;
constexpr int kVoiceDone = 5;
constexpr int kPadAbsent = 255;
// Each count serves as the clamp for a stored rule and as the wrap count while it is edited. Word
// 2 has 7 choices, so its values run from 0 to 6.
constexpr s32 kRuleChoices[kDuelRuleRows] = {5, 5, 7, 2, 2, 2};  // by rule word

// Texture slot <- (entry, picture).
struct SlotPick {
    s8 slot, entry, picture;
};
// Slots 0 to 48 each appear once, and the order of the rows does not matter because each carries
// its own slot. Slots 47 and 48 both come from entry 10 and are rewritten by DuelMenu_SetupValue
// whenever a value is opened.
constexpr SlotPick kSlots[] = {
    {0, 2, 0},   {1, 2, 1},   {8, 2, 2},   {2, 5, 0},   {3, 5, 1},   {4, 5, 2},   {5, 5, 3},   {6, 5, 4},
    {7, 5, 5},   {9, 8, 2},   {10, 7, 1},  {11, 8, 3},  {12, 6, 0},  {13, 8, 0},  {14, 6, 2},  {15, 6, 1},
    {16, 8, 1},  {17, 7, 2},  {18, 12, 1}, {19, 12, 2}, {20, 13, 0}, {21, 13, 1}, {22, 15, 0}, {23, 15, 1},
    {24, 16, 0}, {25, 16, 1}, {26, 18, 0}, {27, 18, 1}, {28, 17, 2}, {29, 17, 3}, {30, 17, 4}, {31, 17, 5},
    {32, 17, 0}, {33, 17, 1}, {34, 14, 0}, {35, 4, 0},  {36, 4, 1},  {37, 4, 3},  {38, 3, 0},  {39, 3, 1},
    {40, 3, 3},  {41, 9, 0},  {42, 10, 0}, {43, 12, 0}, {44, 14, 1}, {45, 11, 1}, {46, 11, 0}, {47, 10, 1},
    {48, 10, 2},
};
constexpr s32 kValueSlotWide = 47, kValueSlotNarrow = 48;

// Session state: the menu record while DuelMenu_Run runs, and the test drive's frame count.
GamePtr<DuelMenu> gDuelMenu;
// Counts only while the tag-team type is selected in capture mode; passing through level 0 clears
// it.
s32 sCaptureFrames;

// Real neighbours ---------------------------------------------------------------------------------

int RealTagOffline(int mode, int origin, int reselect) { return PortTagOffline_Run(mode, origin, reselect); }
void RealVoice(GAddr subtitles, int line) { Voice_PlayWithSubtitle(subtitles, kDuelVoiceBase, line); }
int RealVoiceStat() { return Voice_GetStat(0); }
void RealFadeOut() { ColorFade_StartOut(0, 0, 0, 20); }
void RealSe(int bank, int id) { Snd_PlaySe(bank, id); }
void RealIconWin(int open) { open ? IconWin_Open() : IconWin_Close(); }

// The entries are positional, so their order must match the fields of DuelNeighbours. The Real
// wrappers above fill in fixed arguments such as the voice base or the fade colour.
constexpr DuelNeighbours kReal = {
    DuelMenu_Run, CharSel_Run,   TeamSel_Run,    RealTagOffline,   Adx_StopAll,    Bgm_Play,
    Port_NetSession, Port_NetLobbyOwnerSide, Clip_Goto, Clip_GotoLabel, RealSe, RealVoice,
    RealVoiceStat, Voice_StopWithLip, RealFadeOut, MsgWin_SetText, RealIconWin, Dialog_Input,
    Dialog_IsClosed,
};
// Calls to the neighbours go through this copy, so a test can replace them and later restore
// kReal.
DuelNeighbours sN = kReal;

// Helpers -----------------------------------------------------------------------------------------

DuelMenu *M() { return gDuelMenu.get(); }
s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// Handles a single step past either end: with a count of 4, -1 becomes 3 and 4 becomes 0. A larger
// overshoot also lands on the first or last choice instead of being taken modulo the count.
s32 Wrap(s32 v, s32 count) { return v < 0 ? count - 1 : v >= count ? 0 : v; }
void Se(int id) { sN.playSe(1, id); }
// Moves the whole flash to a label, whereas DuelMenu_ClipGoto moves one named clip. Callers pass
// the selection plus one, so kind 0 gives "fl_mode_1".
void Label(const char *format, int n) {
    char label[32];
    snprintf(label, sizeof label, format, n);
    sN.gotoLabel(M()->flash, label);
}
// Sets the text and the sound together: the drawing code shows voiceLine in the message window and
// moves the mouth of the talker. Places that write voiceLine alone change the text without
// starting a voice.
void Say(s32 talker, s32 line) {
    DuelMenu *m = M();
    m->talker = talker;
    m->voiceLine = line;
    sN.voice(m->subtitles, line);
}
bool NoSecondPad() { return (M()->flags & kDuelNoSecondPad) != 0; }
// A kind stored as two players cannot start without the second pad.
bool TwoPlayersRefused() { return M()->sel[0] == 1 && NoSecondPad(); }

ViewProgress *Prog() { return gProgress.get(); }

// The rule word `w` as a choice of its sheet: a card value outside the choices picks no sheet row.
s32 RuleChoice(int w) {
    // The same clamp covers reading and editing, so a stored 9 in word 0 counts as choice 4.
    // Without save data the first choice is used.
    const SaveData *s = gSaveData.get();
    return s ? Clamp(s->rule[w], 0, kRuleChoices[w] - 1) : 0;
}


void ValuePlate(int column, const char *label) {
    DuelMenu *m = M();
    // DuelMenu_ClipGoto takes both the plate letter and its value from the current column, so the
    // column is switched for one call and then put back.
    const s32 keep = m->column;
    m->column = column;
    DuelMenu_ClipGoto(4, label);
    m->column = keep;
}
// Both value plates of row 3, the one plate of the other rows.
void ValuePlatesOff() {
    DuelMenu *m = M();
    if (m->sel[4] == 3) {
        ValuePlate(0, "fl_off_start");
        ValuePlate(1, "fl_off_start");
    } else {
        DuelMenu_ClipGoto(4, "fl_off_start");
    }
}

// Level inputs -------------------------------------------------------------------------------------

void KindLevel(u32 pressed, u32 repeat, s32 *result) {
    // Input for level 0, the choice of kind. Cross opens level 1, or level 3 for kind 3; triangle
    // ends the menu with result 0.
    DuelMenu *m = M();
    if (repeat & (kGameUp | kGameDown)) {
        const bool up = repeat & kGameUp;
        DuelMenu_ClipGoto(0, "fl_off_start");
        m->sel[0] = Wrap(m->sel[0] + (up ? -1 : 1), 4);
        // Skips the two-player kind in the direction of travel: up from 2 lands on 0, and down
        // from 0 lands on 2.
        if (m->sel[0] == 1 && NoSecondPad()) m->sel[0] = up ? 0 : 2;
        DuelMenu_ClipGoto(0, "fl_on_start");
        Say(0, m->sel[0] + 1);
        Se(0);
    } else if (pressed & kGameCross) {
        // The skip above is not enough, because the kind can come from the progress record or the
        // second pad can vanish while kind 1 is selected.
        if (TwoPlayersRefused()) {
            Se(7);
            return;
        }
        DuelMenu_ClipGoto(0, "fl_ok");
        Label("fl_mode_%d", m->sel[0] + 1);
        if (m->sel[0] == 3) {
            m->level = 3;
            sN.iconWin(0);
            sN.msgText(m->setText);
            m->voiceLine = m->sel[3] + 5;
            sN.voiceStop();
        } else {
            m->level = 1;
            Say(0, m->sel[1] + 5);
        }
        DuelMenu_ClipGoto(m->level, "fl_on_start");
        Se(1);
    } else if (pressed & kGameTriangle) {
        sN.fadeOut();
        *result = 0;
        sN.gotoLabel(m->flash, "fl_exit");
        Se(2);
    } else {
        DuelMenu_Idle();
    }
}

void TypeLevel(u32 pressed, u32 repeat, s32 *result) {
    DuelMenu *m = M();
    if (repeat & (kGameUp | kGameDown)) {
        DuelMenu_ClipGoto(1, "fl_off_start");
        // Type 3, the local tag-team battle, is offered only outside a net session, so the wrap
        // count drops to 3 during one.
        m->sel[1] = Wrap(m->sel[1] + ((repeat & kGameUp) ? -1 : 1), sN.netSession() ? 3 : 4);
        DuelMenu_ClipGoto(1, "fl_on_start");
        if (m->sel[1] < 3) Say(0, m->sel[1] + 5);
        else sN.voiceStop();
        Se(0);
    } else if (pressed & kGameCross) {
        if (TwoPlayersRefused()) {
            Se(7);
            return;
        }
        if (m->sel[1] == 3) {
            *result = m->sel[0] + 2;
            // The result is the kind plus 2, which gives 2 to 4 because kind 3 never reaches this
            // level. Duel_Main subtracts 1 to get the tag-team mode. This route fades at once and
            // does not store the selections in the progress record.
            sN.gotoLabel(m->flash, "fl_exit");
            sN.fadeOut();
        } else if (m->sel[1] == 2) {
            DuelMenu_ClipGoto(1, "fl_ok");
            // Type 2 needs one more choice, the cost level; types 0 and 1 go straight to the start
            // sequence.
            m->level = 2;
            DuelMenu_ClipGoto(2, "fl_on_start");
            Label("fl_dp_%d", m->sel[0] + 1);
        } else {
            DuelMenu_ClipGoto(1, "fl_ok");
            m->startState = 1;
        }
        Se(1);
    } else if (pressed & kGameTriangle) {
        DuelMenu_ClipGoto(1, "fl_off_start");
        // Going back from the tag-team type restores the stored type, so the selection does not
        // stay on 3. The record may itself hold 3, which the clamp allows.
        if (m->sel[1] == 3 && Prog()) m->sel[1] = Clamp(Prog()->unk624, 0, 3);
        m->level = 0;
        DuelMenu_ClipGoto(0, "fl_on_start");
        Label("fl_mode_%d_cansel", m->sel[0] + 1);
        Say(0, m->sel[0] + 1);
        Se(2);
    } else if (m->sel[1] != 3) {
        DuelMenu_Idle();
    }
}

void CostLevel(u32 pressed, u32 repeat) {
    DuelMenu *m = M();
    if (repeat & (kGameUp | kGameDown)) {
        DuelMenu_ClipGoto(2, "fl_off_start");
        m->sel[2] = Wrap(m->sel[2] + ((repeat & kGameUp) ? -1 : 1), 3);
        DuelMenu_ClipGoto(2, "fl_on_start");
        Se(0);
    } else if (pressed & kGameCross) {
        if (TwoPlayersRefused()) {
            Se(7);
            return;
        }
        DuelMenu_ClipGoto(2, "fl_ok");
        // Only requests the start. DuelMenu_UpdateStart takes over on the next frame, and input
        // stays blocked while startState is set.
        m->startState = 1;
        Se(1);
    } else if (pressed & kGameTriangle) {
        DuelMenu_ClipGoto(2, "fl_off_start");
        m->level = 1;
        DuelMenu_ClipGoto(1, "fl_on_start");
        Label("fl_dp_%d_cansel", m->sel[0] + 1);
        Se(2);
    } else {
        DuelMenu_Idle();
    }
}

void SettingsLevel(u32 pressed, u32 repeat) {
    DuelMenu *m = M();
    if (repeat & (kGameUp | kGameDown)) {
        DuelMenu_ClipGoto(3, "fl_off_start");
        m->sel[3] = Wrap(m->sel[3] + ((repeat & kGameUp) ? -1 : 1), kDuelRuleRows);
        DuelMenu_ClipGoto(3, "fl_on_start");
        // Only the text follows the row; no voice is played on the settings page.
        m->voiceLine = m->sel[3] + 5;
        Se(0);
    } else if (pressed & kGameCross) {
        DuelMenu_ClipGoto(3, "fl_ok");
        // Row 5 has no value to edit. It opens the reset dialog, and the level stays at 3 so the
        // page is still there when the dialog closes.
        if (m->sel[3] == 5) {
            m->reset.state = 1;
        } else {
            // The values, the column and sel[4] must be in place before the plate is lit, since
            // the plate name is made from all three. Row 3 with a first value of 1 lights
            // "mc_set_4a_2".
            DuelMenu_SetupValue();
            m->level = 4;
            m->sel[4] = m->sel[3];
            DuelMenu_ClipGoto(4, "fl_on_start");
            // Row 3 edits two rule words side by side. Editing starts in column 0, so the other
            // column is shown as chosen but not active.
            if (m->sel[3] == 3) ValuePlate(1, "fl_ok");
            sN.gotoLabel(m->flash, "fl_value");
        }
        Se(1);
    } else if (pressed & kGameTriangle) {
        DuelMenu_ClipGoto(3, "fl_off_start");
        m->level = 0;
        DuelMenu_ClipGoto(0, "fl_on_start");
        Label("fl_mode_%d_cansel", m->sel[0] + 1);
        sN.iconWin(1);
        // Puts back the icon window and the menu texts that KindLevel swapped out on entry, before
        // the kind's line is spoken again.
        sN.msgText(m->msgText);
        Say(0, m->sel[0] + 1);
        Se(2);
    }
}

void ValueLevel(u32 pressed, u32 repeat) {
    DuelMenu *m = M();
    // Row 3 is the only one with two columns; in the other rows left and right do nothing and the
    // column stays 0.
    const bool pair = m->sel[4] == 3;
    if (repeat & (kGameUp | kGameDown)) {
        DuelMenu_ClipGoto(4, "fl_off_start");
        // Edits the copy in the menu record. The save data is untouched until cross, so triangle
        // only has to drop the copy.
        s32 &v = m->value[m->column & 1];
        v = Wrap(v + ((repeat & kGameUp) ? -1 : 1), m->valueCount);
        DuelMenu_ClipGoto(4, "fl_on_start");
        Se(0);
    } else if (pair && (repeat & (kGameLeft | kGameRight))) {
        // The column being left keeps its chosen look, and only then does the column flip, because
        // the plate name depends on it.
        DuelMenu_ClipGoto(4, "fl_ok");
        m->column ^= 1;
        DuelMenu_ClipGoto(4, "fl_on_start");
        Se(0);
    } else if (pressed & (kGameCross | kGameTriangle)) {
        const bool store = pressed & kGameCross;
        // Must run while the column values and sel[4] still describe the plates on screen. Both
        // cross and triangle pass here; only cross goes on to store.
        ValuePlatesOff();
        SaveData *s = gSaveData.get();
        if (store && s && m->rule >= 0 && m->rule < kDuelRuleRows) {
            s->rule[m->rule] = m->value[0];
            // Row 3 holds words 3 and 4, so the second column goes into the word after the first.
            if (pair && m->rule + 1 < kDuelRuleRows) s->rule[m->rule + 1] = m->value[1];
        }
        m->level = 3;
        DuelMenu_ClipGoto(3, "fl_on_start");
        sN.gotoLabel(m->flash, "fl_value_cansel");
        Se(store ? 1 : 2);
    }
}

// The local tag-team test drive: pad 0 chooses the kind and the tag-team type by itself.
void TagOfflineDrive(s32 n) {
    DuelMenu *m = M();
    Pad &pad = gPad[0];
    // DuelMenu_Update has just set this flag from the real second pad, so it is cleared again on
    // each driven frame; otherwise the two-player kind would be refused.
    if (n == 2 || n == 4) m->flags &= ~kDuelNoSecondPad;
    if (m->level == 0) {
        sCaptureFrames = 0;
        // Values 1, 2 and 3 pick kinds 0, 1 and 2, and 4 picks kind 1 as well. The press is added
        // to the pad before DuelMenu_Input reads it in the same frame.
        m->sel[0] = n == 4 ? 1 : Clamp(n - 1, 0, 3);
        pad.gamePressed |= kGameCross;
    } else if (m->level == 1) {
        if (m->sel[1] != 3) {
            // Up is the short way to type 3 outside a net session: from type 0 it wraps there in
            // one step, while from type 2 it takes three frames.
            pad.gameRepeat |= kGameUp;
        } else if (Port_EnvOn(Sw::TagDuelCapture)) {
            // Testing for equality takes the capture once, on the 32nd frame. No cross is sent in
            // this mode, so the menu stays on the tag-team type.
            if (++sCaptureFrames == 32) Port_TagUiCapture(94);
        } else {
            pad.gamePressed |= kGameCross;
        }
    }
}

}  // namespace

DuelMenu *DuelMenu_Get() { return M(); }
void DuelMenu_UseForTest(DuelMenu *m) { gDuelMenu = m ? GamePtr<DuelMenu>::of(m) : GamePtr<DuelMenu>{}; }

void Duel_SetNeighboursForTest(const DuelNeighbours *n) { sN = n ? *n : kReal; }

void Duel_ResetForTest() {
    gDuelMenu = {};
    sCaptureFrames = 0;
    sN = kReal;
}

// Family loop --------------------------------------------------------------------------------------

int Duel_Main() {
    ViewProgress *p = Prog();
    if (!p) return 0;
    // Loaded once around the whole loop, so returning from character or team select can rebuild
    // the menu without loading the archive again.
    MenuArc_Load(kMenuArcDuel);
    bool music = false;
    int finished = -1;
    while (finished < 0) {
        switch (p->mode) {
        case 38: {
            if (!music) sN.bgmPlay(Bgm_FileOf(PortSongs_SelectorTrack(nullptr, 0)));
            const s32 r = sN.menuRun(1);
            sN.adxStopAll();
            // A result above 1 asks for a local tag-team battle: 3 runs mode 2. If that run
            // returns 0, the mode is still 38 and the settings menu opens again with its music.
            if (r > 1) {
                music = false;
                if (sN.tagOfflineRun(r - 1, 38, 0)) finished = 1;
            } else if (r == 0) {
                p->mode = 4;
                finished = 0;
            } else {
                // unk624 was written by DuelMenu_Run just before its closing fade. Type 0 goes to
                // character select; types 1 and 2 go to team select.
                p->mode = p->unk624 == 0 ? 39 : 40;
                music = true;
            }
            if (r <= 1 && Port_EnvOn(Sw::RenderTest)) TEST_LINE(DuelMenuChoseMode, p->mode);
            break;
        }
        case 39: {
            const int r = sN.charSelRun(2);
            sN.adxStopAll();
            if (r) {
                finished = 1;
                break;
            }
            // Backing out returns to the settings menu, except in a net session, where the family
            // ends with mode 4.
            p->mode = 38;
            if (sN.netSession()) {
                p->mode = 4;
                finished = 0;
            } else {
                music = false;
            }
            break;
        }
        case 40: {
            const s32 r = sN.teamSelRun(2);
            sN.adxStopAll();
            if (r) {
                finished = 1;
                break;
            }
            p->mode = 38;
            // In a net session a lobby owner side of 1 or more runs team select again instead of
            // leaving the family.
            if (sN.netSession() && sN.lobbyOwnerSide() >= 1) {
                p->mode = 40;
                music = false;
            } else if (sN.netSession()) {
                p->mode = 4;
                finished = 0;
            } else {
                music = false;
            }
            break;
        }
        case 41:
            // The previous battle again: the setup record is used as it stands.
            sN.adxStopAll();
            p->mode = 39;
            finished = 1;
            break;
        default:
            sceGsSyncPath(0, 0);
            // A mode outside the family hands back to the dispatcher, which runs that mode's family.
            if (p->mode < 38 || p->mode > 41) finished = 0;
            continue;
        }
        sceGsSyncPath(0, 0);
    }
    sceGsSyncPath(0, 0);
    MenuArc_Free(kMenuArcDuel);
    return finished;
}

// Menu record --------------------------------------------------------------------------------------

void DuelMenu_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(DuelMenu), 32, 0, kHeapAny);
    if (!a) return;
    // The zeroed record supplies the starting state: level 0, no flags, no start sequence and no
    // dialog.
    memset(Port_Ptr<DuelMenu>(a), 0, sizeof(DuelMenu));
    gDuelMenu = GamePtr<DuelMenu>{a};
    DuelMenu *m = M();
    m->pack = OptionRes_Section(gMenuArc5, section);
    m->res = OptionRes_Unpack(m->pack);
    const GAddr res = m->res;
    m->bg = OptionRes_Texture(res, 1);
    for (const SlotPick &s : kSlots) m->tex[s.slot] = MenuPack_TexEntry(MenuPack_TexFile(res, s.entry), s.picture);
    // Kept so that DuelMenu_SetupValue can fetch the value textures later without searching the
    // resource again.
    m->setRes = MenuPack_TexFile(res, 10);
    Flash_Create(m->flash, OptionRes_Entry(res, 19), Port_Addr(m->tex));
    Flash_Play(m->flash, 1);
    IconWin_Init(OptionRes_Entry(res, 23), OptionRes_Entry(res, 24));
    IconWin_Open();
    m->msgText = OptionRes_Entry(res, 21);
    m->subtitles = OptionRes_Entry(res, 26);
    MsgWin_Init(OptionRes_Entry(res, 22), m->msgText, 1);
    MsgWin_Open();
    m->setText = OptionRes_Entry(res, 27);
    Dialog_Init(OptionRes_Entry(res, 25), m->setText, 0);
    Dialog_SetLayout(0);
    m->blink[0] = static_cast<s32>(Rand_Range(32));
    m->blink[1] = static_cast<s32>(Rand_Range(32));
    m->voiceLine = -1;
    // The progress words pick plates and clips: values from an old card stay on the plates.
    if (const ViewProgress *p = Prog()) {
        m->sel[0] = Clamp(p->unk620, 0, 3);
        m->sel[1] = Clamp(p->unk624, 0, 3);
        m->sel[2] = Clamp(p->unk628[2], 0, 2);
    }
}

void DuelMenu_Term() {
    DuelMenu *m = M();
    if (!m) return;
    // The windows and the flash were set up from entries inside m->res, so they end before it is
    // freed. The record goes last because the steps before it still read it.
    Dialog_Term();
    MsgWin_Term();
    IconWin_Term();
    Flash_Destroy(m->flash);
    if (m->res) Heap_Free(m->res);
    Heap_Free(Port_Addr(m));
    gDuelMenu = {};
}

s32 DuelMenu_Run(int section) {
    // The normal start leaves this at 1; only TypeLevel and KindLevel change it. A failed
    // allocation returns 0, which Duel_Main treats as backing out.
    s32 result = 1;
    DuelMenu_Init(section);
    if (!M()) return 0;
    ColorFade_StartIn(0, 0, 0, 20);
    for (;;) {
        DuelMenu *m = M();
        Gfx_BeginFrame();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        DuelMenu_Update();
        DuelMenu_UpdateStart();
        DuelMenu_Draw();
        // Runs after DuelMenu_Draw so that the dialog lies over the menu, and before the fade so
        // that the fade covers both.
        DuelMenu_UpdateReset();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        File_Stub264D90();

        if (ColorFade_IsInDone() && !(m->flags & kDuelGreeted) && (m->flash->flags & kFlashInput)) {
            m->flags |= kDuelGreeted;
            Say(0, 0);
        }
        // The fade may finish within the frame it was started in: its end counts as fading too.
        if (ColorFade_IsFadingOut() || ColorFade_IsOutDone()) {
            Voice_FadeOutStep(0);
            Bgm_FadeOutStep();
            if (ColorFade_IsOutDone()) break;
            continue;
        }
        // The selections are stored only on this route, when the countdown has run out. Duel_Main
        // needs them to choose the next screen, and the next DuelMenu_Init reads them back.
        if (m->flags & kDuelLeaving) {
            if (m->timer > 0) {
                m->timer--;
            } else {
                sN.fadeOut();
                if (ViewProgress *p = Prog()) {
                    p->unk620 = m->sel[0];
                    p->unk624 = m->sel[1];
                    p->unk628[2] = m->sel[2];
                }
            }
            continue;
        }
        // The start sequence and the reset dialog read the pad themselves, so the levels must not
        // act on the same presses.
        if (m->startState || m->reset.state) continue;
        if (Port_EnvOn(Sw::RenderTest) && ColorFade_IsInDone() && (m->flash->flags & kFlashInput))
            if (const char *n = Port_GetEnv(Sw::TagOfflineTest)) TagOfflineDrive(atoi(n));
        DuelMenu_Input(&result);
    }
    DuelMenu_Term();
    Dma_ResetBuffers();
    return result;
}

// Per frame ----------------------------------------------------------------------------------------

void DuelMenu_Update() {
    DuelMenu *m = M();
    if (!m) return;
    // Checked on each frame, so plugging in or removing the second pad changes what may be chosen
    // straight away.
    if (gPad[1].status == kPadAbsent) m->flags |= kDuelNoSecondPad;
    else m->flags &= ~kDuelNoSecondPad;
    // Once the greeting has ended, the selected kind is announced. Say changes voiceLine to 1 or
    // more, so this happens only once per greeting.
    if ((m->flags & kDuelGreeted) && m->voiceLine == 0 && sN.voiceStat() == kVoiceDone) Say(0, m->sel[0] + 1);
    Flash_Advance(m->flash);
}

void DuelMenu_Idle() {
    DuelMenu *m = M();
    if (++m->idle < kDuelIdleFrames) return;
    Say(1, 8);
    m->idle = 0;
}

void DuelMenu_Input(s32 *result) {
    DuelMenu *m = M();
    if (!m || !(m->flash->flags & kFlashInput)) return;
    // The first plate is lit only when the flash accepts input, and the flag keeps it from being
    // restarted on later frames.
    if (!(m->flags & kDuelPlateOn)) {
        DuelMenu_ClipGoto(0, "fl_on_start");
        m->flags |= kDuelPlateOn;
    }
    const u32 pressed = gPad[0].gamePressed, repeat = gPad[0].gameRepeat;
    if (pressed | repeat) m->idle = 0;
    switch (m->level) {
    case 0: KindLevel(pressed, repeat, result); break;
    case 1: TypeLevel(pressed, repeat, result); break;
    case 2: CostLevel(pressed, repeat); break;
    case 3: SettingsLevel(pressed, repeat); break;
    case 4: ValueLevel(pressed, repeat); break;
    default: break;
    }
}

void DuelMenu_UpdateStart() {
    DuelMenu *m = M();
    if (!m) return;
    switch (m->startState) {
    case 1:
        if (m->level == 2) Say(0, 11);
        else if (m->sel[1] == 1) Say(1, 10);
        else Say(0, 9);
        m->startState = 2;
        break;
    case 2:
        if (sN.voiceStat() == kVoiceDone) {
            // Waits for the spoken line to end, but cross cuts the wait short.
            m->startState = 3;
        } else if (gPad[0].gamePressed & kGameCross) {
            Se(1);
            m->startState = 3;
        }
        break;
    case 3:
        // The leaving flag is set in the same step that clears startState, so there is no frame in
        // between in which the menu takes input again.
        m->flags |= kDuelStartDone | kDuelLeaving;
        m->timer = kDuelLeaveFrames;
        m->startState = 0;
        break;
    default: break;
    }
}

void DuelMenu_UpdateReset() {
    DuelMenu *m = M();
    if (!m) return;
    DuelReset &r = m->reset;
    switch (r.state) {
    case 1:
        Dialog_SetLayout(0);
        Dialog_Start(0);
        Dialog_SetCursor(1);
        r.answer = 0;
        r.state = 2;
        [[fallthrough]];
    case 2:
        Dialog_SetChoices(1);
        Dialog_Start(0);
        r.msg = 1;
        // Zero means no answer yet. A positive answer is kept and not asked for again, and the
        // timer starts at 12 and drops in the same frame, so the rules are reset on the 12th
        // frame. A negative answer closes without the delay.
        if (r.answer == 0) {
            r.answer = sN.dialogInput(1);
            r.timer = 12;
        }
        if (r.answer < 0) {
            Dialog_SetCursor(1);
            r.timer = 120;
            r.state = 3;
        } else if (r.answer > 0 && --r.timer <= 0) {
            Save_ResetRules();
            r.timer = 120;
            r.state = 3;
        }
        break;
    case 3:
        Dialog_SetChoices(0);
        // Lights the reset row again, which SettingsLevel had set to its chosen look when the
        // dialog was opened.
        DuelMenu_ClipGoto(3, "fl_on_start");
        Dialog_Start(1);
        sN.dialogInput(0);
        r.state = 4;
        break;
    case 4:
        sN.dialogInput(0);
        // Input stays blocked until the dialog reports that it has closed; the early return below
        // then skips drawing it.
        if (sN.dialogClosed()) r.state = 0;
        break;
    default: return;
    }
    if (r.state == 0) return;
    Dialog_SetMsg(r.msg);
    Dialog_Draw(1);
}

// Plates and values --------------------------------------------------------------------------------

void DuelMenu_ClipGoto(int level, const char *label) {
    DuelMenu *m = M();
    if (!m) return;
    char name[40];
    const s32 row = Clamp(m->sel[3], 0, kDuelRuleRows - 1);
    switch (level) {
    case 0:
        snprintf(name, sizeof name, "mc_menu_plate_%d", Clamp(m->sel[0], 0, 3) + 1);
        break;
    case 1:
        // The tag-team type has no plate clip of its own, so callers may pass any label for it and
        // nothing moves.
        if (m->sel[1] == 3) return;
        snprintf(name, sizeof name, "mc_mode_%d", Clamp(m->sel[1], 0, 2) + 1);
        break;
    case 2:
        snprintf(name, sizeof name, "mc_dp_%d", Clamp(m->sel[2], 0, 2) + 1);
        break;
    case 3:
        snprintf(name, sizeof name, "mc_battle_set_text_%d", row + 1);
        sN.clipGoto(m->flash, name, label);
        // A settings row moves with the plate that shows its current value. Row 3 has two such
        // plates, and row 5, the reset, has none.
        if (row == 3) {
            sN.clipGoto(m->flash, "mc_set_4as", label);
            sN.clipGoto(m->flash, "mc_set_4bs", label);
        } else if (row < 5) {
            snprintf(name, sizeof name, "mc_set_%d", row + 1);
            sN.clipGoto(m->flash, name, label);
        }
        return;
    case 4: {
        const s32 edited = Clamp(m->sel[4], 0, kDuelRuleRows - 1);
        if (edited == 5) return;
        const s32 column = m->column & 1;
        const s32 v = Clamp(m->value[column], 0, 6);
        // Row 3 puts the column letter into the name: column 1 with value 0 gives "mc_set_4b_1".
        // The other rows use their number alone, so row 4 with value 1 gives "mc_set_5_2".
        if (edited == 3) snprintf(name, sizeof name, column ? "mc_set_%db_%d" : "mc_set_%da_%d", 4, v + 1);
        else snprintf(name, sizeof name, "mc_set_%d_%d", edited + 1, v + 1);
        break;
    }
    default: return;
    }
    sN.clipGoto(m->flash, name, label);
}

void DuelMenu_SetupValue() {
    DuelMenu *m = M();
    // Maps settings rows to rule words. Row 3 covers words 3 and 4, which is why row 4 continues
    // at word 5.
    static constexpr s32 kRowRule[5] = {0, 1, 2, 3, 5};
    const s32 row = Clamp(m->sel[3], 0, 4);
    m->rule = kRowRule[row];
    m->valueCount = kRuleChoices[m->rule];
    m->column = 0;
    m->value[0] = RuleChoice(m->rule);
    m->value[1] = row == 3 ? RuleChoice(4) : 0;
    const bool wide = row <= 2;
    // Only one of the two slots is filled at a time: rows 0 to 2 use the wide one, rows 3 and 4
    // the narrow one, and the other is set to 0.
    m->tex[kValueSlotWide] = wide ? MenuPack_TexEntry(m->setRes, 1) : 0;
    m->tex[kValueSlotNarrow] = wide ? 0 : MenuPack_TexEntry(m->setRes, 2);
}
