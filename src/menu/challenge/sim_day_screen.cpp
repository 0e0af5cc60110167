// The board game's day screen: the board with its four commands, the day's event step by step,
// stat changes, the mini-games' clips, the pause window with the quit question, and after the
// week's last day the battle intro (both fighters' portraits) before the family starts the battle.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "maths/rand.h"
#include "menu/challenge/sim_events.h"
#include "menu/challenge/sim_games.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_main.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/select/char_sel.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// Pack entries.
enum : int {
    kResBoard = 1,
    kResIntro = 2,
    kResTexBoard = 3,
    kResBg = 4,
    kResCardBase = 5,  // + the cards dealt
    kResFacesA = 6,
    kResFacesB = 7,
    kResFighters = 8,
    kResMsgWin = 9,
    kResSwap = 13,
    kResRock = 14,
    kResPause = 15,
    kResTexPause = 16,
    kResTexChange = 17,
    kResChange = 18,
    kResTexCard = 19,
    kResTexSwap = 20,
    kResTexRock = 21,
    kResDigits = 22,
    kResTexIntro = 23,
    kResMessages = 24,
    kResDefault = 31,
    kResItemNames = 32,
    kResDialog = 33,
};
// Texture slots the screen fills itself (the last of their tables).
constexpr int kSlotFaceA = 60, kSlotFaceB = 61, kSlotFighter = 62;
// Init fills slots 0 to 13 of the intro's table from the pack, so these two come right after them
// and are left to the portrait loader.
constexpr int kSlotIntroA = 14, kSlotIntroB = 15;
constexpr int kMenuPage = 32;
constexpr s32 kVoiceLineBits = 0x18;  // guide requests 1..5 speak lines 25..29
constexpr int kSeBankGame = 2;
constexpr s32 kSeDayStart = 18, kSeIntro = 20, kSeSurprise = 25, kSeWindowOpen = 4, kSeWindowClose = 5;
constexpr s32 kPauseItems = 1, kPauseQuit = 2, kPauseEntries = 3;
// Trigger bits that the board's movie raises, tested in SimDay_React.
constexpr s32 kMonitorOpens = 0x20, kBoardNextDay = 0x1, kBoardReady = 0x4, kBoardLamps = 0x8, kBoardRed = 0x2;
// Trigger bits of the change display, a separate set: the same value means something else on the
// board.
constexpr s32 kChangeApply = 0x2, kChangeNext = 0x1, kChangeEnd = 0x4, kChangeLevelEnd = 0x8;
constexpr s32 kPauseShowNames = 0x1;
constexpr s32 kFinalTurn = kSimLastTurn;

// Set from SimDay_Init to SimDay_Term and null otherwise. S() and R() do not test it, so code
// using them needs a screen.
SimDayScreen *sScr;
bool sPortraitUp;  // an event portrait is on the monitor (for the monitor's way down)
bool sWindows;     // the message window and the quit box were made

SimDayScreen *S() { return sScr; }
SimDay &R() { return sScr->rules; }

// ---- neighbours ----
void RealCancel() { File_CancelRequests(); }
// Starts reading one fighter's portrait into the buffer of its slot and returns nonzero when the
// read was accepted. A character out of range gets size -1, and a missing or oversized file is
// refused as well, so the buffer cannot overrun.
int RealRequest(int slot, s32 chara) {
    SimDayScreen *s = S();
    const int id = kSimPortraitFileBase + chara;
    const int size = chara >= 0 && chara < kSimFaces ? File_GetSize(id) : -1;
    return size > 0 && size <= kSimPortraitFileBytes && File_Request(id, s->faceFile[slot], kSimPortraitFileBytes);
}
int RealIdle() { return File_UpdateRequests(); }
// A slot whose request was refused gets texture 0 and its buffer is not looked at, as it holds no
// file.
void RealUnpack(int slot) {
    SimDayScreen *s = S();
    const GAddr pic = s->requested[slot] ? CharSel_UnpackPicture(s->faceFile[slot], kSimPortraitFileBytes,
                                                                 s->faceRes[slot], kSimPortraitResBytes)
                                         : 0;
    s->tex6[slot == 0 ? kSlotIntroA : kSlotIntroB] = pic ? MenuPack_TexEntry(pic, 0) : 0;
}
const SimFaceNeighbours kRealFaces = {RealCancel, RealRequest, RealIdle, RealUnpack};
// The copy in use. The screen calls through it, so a test can swap the file work without touching
// the loader's steps.
SimFaceNeighbours sFaces = kRealFaces;

void RealAsk() {
    Dialog_SetMsg(kSimQuitMessage);
    Dialog_SetChoices(1);
    Dialog_SetCursor(1);
    Dialog_Start(0);
}
int RealInput() { return Dialog_Input(0); }
void RealClose() {
    Dialog_SetChoices(0);
    Dialog_Start(1);
}
const SimDialogNeighbours kRealDialog = {RealAsk, RealInput, RealClose, Dialog_IsClosed};
// The quit question goes through this table in the same way, with the real dialog as the default.
SimDialogNeighbours sDialog = kRealDialog;

// Gives the movie's place even if the movie was not created, so callers that may meet that case
// test root first.
Flash *Clip(int k) { return &S()->flash[k]; }
void Goto(int k, const char *clip, const char *label) { Ub_Sn().clipGoto(Clip(k), clip, label); }
void Label(int k, const char *label) { Ub_Sn().gotoLabel(Clip(k), label); }
void Se(int bank, int id) { Ub_Sn().playSe(bank, id); }

// Maps a command number to the movie it acts on by range: up to 18 the board, 19 to 23 the pause
// window, 24 to 34 the change display, 35 to 43 the cards, 44 to 53 the swap game, and the rest
// the rock game. A new number has to fall into the range of its movie.
Flash *CmdClip(s32 cmd) {
    if (cmd <= 18) return Clip(kSimDayClipBoard);
    if (cmd <= 23) return Clip(kSimDayClipPause);
    if (cmd <= 34) return Clip(kSimDayClipChange);
    if (cmd <= 43) return Clip(kSimDayClipCard);
    if (cmd <= 53) return Clip(kSimDayClipSwap);
    return Clip(kSimDayClipRock);
}

// The format must take exactly one int. Names are cut at 39 characters.
void Named(Flash *f, const char *fmt, int n, const char *label) {
    char name[40];
    std::snprintf(name, sizeof name, fmt, n);
    Ub_Sn().clipGoto(f, name, label);
}

void Lamps(const char *label) {
    // The current day is included: on day 2 lamps 00, 01 and 02 get the label.
    for (s32 i = 0; i <= R().day; i++) Named(Clip(kSimDayClipBoard), "mc_turn_lamp%02d", i, label);
}

void Stars(const char *label) {
    const SimState *run = Sim_State();
    const s32 level = run ? std::clamp<s32>(run->level, 0, kSimLevelMax) : 0;
    // Stars fill from the highest clip number down, level + 1 of them, so level 1 uses
    // kSimLevelMax and the one below. Without a run the level counts as 0 and one star is still
    // set.
    for (s32 i = 0; i <= level; i++) Named(Clip(kSimDayClipBoard), "mc_star_anime%02d", kSimLevelMax - i, label);
}

void StartClip(Flash *f) {
    if (f->root) {
        // The reset puts the movie back at its start, so a mini-game played a second time does not
        // go on from where it ended.
        Flash_Reset(f, 1);
        Flash_Play(f, 1);
    }
}
void RewindClip(Flash *f) {
    if (f->root) {
        Flash_Reset(f, 1);
        Flash_Stop(f);
    }
}

// The message line of the command menu or the training kinds.
void MenuLine() { R().msgLine = kSimLineCommand + R().cur[0]; }

void OpenPause() {
    SimDayScreen *s = S();
    SimDay &d = R();
    // After a declined quit the window opens again from the closing state. That state must not be
    // stored, or leaving the pause would return to it; the state from the first opening is kept
    // instead.
    if (d.state != kSimStateQuitClosing) s->prevState = d.state;
    d.state = kSimStatePause;
    Label(kSimDayClipPause, "fl_window_in");
    // The cursor starts on the first plate, which is why the loop below lights plate 1 and darkens
    // the others.
    d.cur[6] = 0;
    for (int p = 1; p <= kPauseEntries; p++)
        Named(Clip(kSimDayClipPause), "mc_menu_plate_%d", p, p == 1 ? "fl_on_start" : "fl_off_start");
    // While this flag stands, SimDay_Update advances the pause movie alone and SimDay_Draw shows
    // it. SimDay_React takes it away when the window has closed.
    d.flags |= kSimDayPauseOpen;
    Se(1, kSeWindowOpen);
    s->menuText = 0;
}

// The event ended: the week's battle after the last day, else the next command.
void EventEnded() {
    SimDay &d = R();
    SimState *run = Sim_State();
    // The stats are logged before the battle is set up, so the line shows them as the event left
    // them.
    if (Port_EnvOn(Sw::RenderTest) && run)
        TEST_LINE(BoardDayStats, static_cast<int>(run->turn), static_cast<int>(run->level),
                  static_cast<int>(run->stat[0]), static_cast<int>(run->stat[1]), static_cast<int>(run->stat[2]),
                  static_cast<int>(run->stat[3]));
    if (d.day == kSimWeekDays - 1) {
        d.state = kSimStateIntroWait;
        SimDay_SetupBattle();
        // Takes effect at the next SimDay_UpdateFaceLoad, which then asks for both portraits.
        S()->loadState = kSimLoadStart;
        if (Port_EnvOn(Sw::RenderTest) && run)
            TEST_LINE(BoardDayBattle, static_cast<int>(run->turn / kSimWeekDays + 1), static_cast<int>(d.enemyChara));
    } else {
        d.state = kSimStateMenu;
    }
    SimDay_ListItems();
    // Command 5 takes the monitor down, on both ways out of the event.
    SimDay_Cmd(5);
}

void NoteEvent() {
    const SimState *run = Sim_State();
    if (Port_EnvOn(Sw::RenderTest) && run)
        TEST_LINE(BoardDayEvent, static_cast<int>(run->turn), static_cast<int>(R().cur[0]),
                  static_cast<int>(R().event));
}

// Moving uses the repeating buttons, so a held direction keeps going, while confirming needs a
// fresh press. A move wins when both arrive in one frame.
void MenuInput(u32 pressed, u32 repeat) {
    SimDay &d = R();
    if (repeat & (kUbUp | kUbDown)) {
        // The clip's name is worked out from the cursor, so the old button has to go dark before
        // the cursor moves and the new one lights up after it.
        SimDay_ClipGoto(Clip(kSimDayClipBoard), 0, "fl_off_start");
        SimDay_MoveCommand(repeat & kUbUp ? -1 : 1);
        SimDay_ClipGoto(Clip(kSimDayClipBoard), 0, "fl_on_start");
        Se(1, kUbSeCursor);
        MenuLine();
    } else if (pressed & kUbConfirm) {
        // Kept from before the choice, because SimDay_ChooseCommand may change the rules' state
        // and the test further down means the command the player confirmed.
        const s32 cmd = d.cur[0];
        SimDay_ChooseCommand();
        // The rules decide where the choice leads. Training opens a second row of buttons first;
        // the other commands go straight to their event.
        if (d.state == kSimStateTrainKinds) {
            SimDay_Cmd(14);
            d.msgLine = kSimLineTraining + d.cur[1];
        } else {
            NoteEvent();
            if (cmd == kSimCmdFullRest) SimDay_ClipGoto(Clip(kSimDayClipBoard), 0, "fl_on_start");
            SimDay_Cmd(13);
        }
        Se(1, kUbSeConfirm);
    }
}

void TrainInput(u32 pressed, u32 repeat) {
    SimDay &d = R();
    if (repeat & (kUbUp | kUbDown)) {
        SimDay_ClipGoto(Clip(kSimDayClipBoard), 1, "fl_off_start");
        // Going up adds one less than the number of kinds instead of subtracting 1, so the value
        // cannot become negative: from 0 it wraps to the last kind.
        d.cur[1] = (d.cur[1] + (repeat & kUbUp ? kSimTrainKinds - 1 : 1)) % kSimTrainKinds;
        SimDay_ClipGoto(Clip(kSimDayClipBoard), 1, "fl_on_start");
        Se(1, kUbSeCursor);
        d.msgLine = kSimLineTraining + d.cur[1];
    } else if (pressed & kUbConfirm) {
        SimDay_Cmd(15);
        SimDay_ChooseTraining();
        NoteEvent();
        Se(1, kUbSeConfirm);
    } else if (pressed & kUbBack) {
        // Command 16 plays the cancel label and also puts the state back to the menu; the message
        // line then has to follow the command cursor again.
        SimDay_Cmd(16);
        Se(1, kUbSeBack);
        MenuLine();
    }
}

void QuestionInput(u32 pressed, u32 repeat) {
    SimDay &d = R();
    if (repeat & (kUbUp | kUbDown)) {
        SimDay_ClipGoto(Clip(kSimDayClipBoard), 2, "fl_off_start");
        // The question has two answers, so up and down both flip between 0 and 1.
        d.cur[2] ^= 1;
        SimDay_ClipGoto(Clip(kSimDayClipBoard), 2, "fl_on_start");
        Se(1, kUbSeCursor);
    } else if (pressed & kUbConfirm) {
        // The upper button has cursor 0 but stands for answer 1, so the value is turned round for
        // the rules.
        d.answer = d.cur[2] == 0 ? 1 : 0;
        SimDay_Cmd(18);
        Se(1, kUbSeConfirm);
    }
}

void EventInput(u32 pressed, u32 repeat) {
    SimDay &d = R();
    // An event that waits for a confirm is not run at all. The press that ends the wait is used up
    // here, and the event goes on in the next frame without seeing it.
    if (d.flags & kSimDayWaitConfirm) {
        if (pressed & kUbConfirm) {
            d.flags &= ~kSimDayWaitConfirm;
            Se(1, kUbSeConfirm);
        }
        return;
    }
    // The mini-games read their clip's triggers and the pad.
    const int game = d.event == 28 ? kSimDayClipCard : d.event == 34 ? kSimDayClipSwap : kSimDayClipRock;
    // Triggers and pad are copied into the rules before the event runs, because the mini-games
    // read them from there. For events other than 28 and 34 the rock game's triggers are passed.
    d.gameTrig = static_cast<s32>(Clip(game)->trig);
    d.padPressed = pressed;
    d.padRepeat = repeat;
    // A nonzero answer means the event is over; until then the same event is run again in the next
    // input frame.
    if (SimEvent_Run(&d, d.event)) EventEnded();
}

void PauseInput(u32 pressed, u32 repeat) {
    SimDayScreen *s = S();
    SimDay &d = R();
    const bool items = SimDay_CountItems() > 0;
    if (repeat & (kUbUp | kUbDown)) {
        Named(Clip(kSimDayClipPause), "mc_menu_plate_%d", d.cur[6] + 1, "fl_off_start");
        // With three plates, a step of 2 modulo 3 is one step up.
        const s32 step = repeat & kUbUp ? kPauseEntries - 1 : 1;
        d.cur[6] = (d.cur[6] + step) % kPauseEntries;
        // With no item held the items plate is stepped over in the same direction: down from 0
        // passes 1 and stops at 2, and up from 2 passes 1 and stops at 0.
        if (d.cur[6] == kPauseItems && !items) d.cur[6] = (d.cur[6] + step) % kPauseEntries;
        Named(Clip(kSimDayClipPause), "mc_menu_plate_%d", d.cur[6] + 1, "fl_on_start");
        Se(1, kUbSeCursor);
    } else if (pressed & kUbConfirm) {
        if (d.cur[6] == kPauseItems) {
            if (!items) {
                Se(1, kUbSeRefused);
                return;
            }
            SimDay_Cmd(22);
            d.state = kSimStatePauseItems;
            s->menuText = 1;
        } else {
            // Closes the window for both other plates. What was chosen is read from the cursor in
            // SimDay_React once the closing has finished, so the cursor must stay as it is until
            // then.
            SimDay_Cmd(21);
        }
        Se(1, kUbSeConfirm);
    } else if (pressed & kGameStart) {
        // Start means carry on wherever the cursor stands. Moving it to 0 keeps SimDay_React from
        // taking the quit plate as chosen.
        d.cur[6] = 0;
        SimDay_Cmd(21);
    }
}

void IntroInput(u32 pressed) {
    SimDayScreen *s = S();
    SimDay &d = R();
    if (d.state == kSimStateIntroWait) {
        // The intro needs both portraits handled by the loader and a press; a press that comes
        // before that is dropped.
        if (!(d.flags & kSimDayFacesLoaded) || !(pressed & kUbConfirm)) return;
        StartClip(Clip(kSimDayClipIntro));
        Se(kSeBankGame, kSeIntro);
        Se(1, kUbSeConfirm);
        d.state = kSimStateIntro;
        const SimState *run = Sim_State();
        const UbMember *me = Ub_Team();
        // The final turn has its own line and comes before the one for kSimFighter102; other
        // fighters get a random one. SimDay_UpdateTalk speaks it and clears it.
        s->talk[0] = run && run->turn >= kFinalTurn        ? 5
                     : me && me[0].chara == kSimFighter102 ? 4
                                                           : static_cast<s32>(Ub_Sn().rand(3)) + 1;
    } else if (d.state == kSimStateIntro) {
        // The countdown starts one input frame after the movie, in a state of its own, so it is
        // set just once.
        s->wait = kSimIntroFrames;
        d.state = kSimStateIntroRun;
    } else if (d.state == kSimStateIntroRun) {
        const bool skip = (pressed & kUbConfirm) != 0;
        if (skip) Se(1, kUbSeConfirm);
        // Runs until the countdown is used up or confirm skips it. Both ways go through the same
        // ending below.
        if (--s->wait > 0 && !skip) return;
        Bgm_FadeOutStep();
        Ub_Sn().voiceStop();
        d.flags |= kUbFlagDecided | kUbFlagLeaving;
        s->timer = kUbDecideFrames;
        // Result 1 lets the battle follow, while the quit path sets 0.
        s->result = 1;
    }
}

// ---- screen loop hooks ----
void HUpdate(void *) {
    SimDay_UpdateFaceLoad();
    SimDay_Update();
}
void HVoice(void *) { SimDay_UpdateTalk(gPad[0].gamePressed); }
void HDraw(void *) { SimDay_Draw(); }
void HInput(void *) { SimDay_Input(gPad[0].gamePressed, gPad[0].gameRepeat); }
bool HPending(void *) { return S()->talk[0] != 0; }
// Leaving frees the buffers that the portrait files are read into, so the screen has to stay until
// the loader is idle.
bool HMayLeave(void *) { return S()->loadState == kSimLoadIdle; }

// A table of the pack, from its entry to the next one.
void TableView(GAddr res, int entry, SimPackView *v, SimPackTable t) {
    const GAddr at = MenuPack_Entry(res, entry), next = MenuPack_Entry(res, entry + 1);
    // The size first reaches to the end of the pack and is then cut at the next entry if that lies
    // later. With 1024 bytes left and the next entry 128 bytes on, the table gets 128. A missing
    // entry gives a null pointer and size 0.
    u32 size = at ? MenuPack_BytesFrom(at) : 0;
    if (at && next > at) size = std::min<u32>(size, next - at);
    v->data[t] = at ? Port_Ptr<u8>(at) : nullptr;
    v->size[t] = size;
}

void Fill(GAddr *slots, int count, GAddr file) {
    for (int k = 0; k < count; k++) slots[k] = MenuPack_TexEntry(file, k);
}

}  // namespace

SimDayScreen *SimDay_Screen() { return sScr; }
void SimDay_UseScreenForTest(SimDayScreen *s) {
    sScr = s;
    sPortraitUp = false;
    // The rules in use live inside the screen, so both are switched together, and null detaches
    // both.
    SimDay_Use(s ? &s->rules : nullptr);
}
void SimDay_SetFaceNeighboursForTest(const SimFaceNeighbours *n) { sFaces = n ? *n : kRealFaces; }
void SimDay_SetDialogNeighboursForTest(const SimDialogNeighbours *n) { sDialog = n ? *n : kRealDialog; }

void SimDay_ShowClip(const char *name, const char *label) {
    // Without a screen the call does nothing, so the rules can run on their own.
    if (!sScr) return;
    // The board itself, by the rules' name for it.
    if (!std::strcmp(name, "mc_sim_board")) {
        Label(kSimDayClipBoard, label);
        return;
    }
    // The rules name clips of the board and of the change display.
    Goto(kSimDayClipBoard, name, label);
    Goto(kSimDayClipChange, name, label);
}

// Picks the clip from one of the rules' cursors. The board's buttons share one number series:
// commands start at 00, the question's two answers are 04 and 05, and training kinds start at 06.
// A cursor of 1 in the question thus means mc_sim_botan05. Other kinds are ignored.
void SimDay_ClipGoto(Flash *movie, s32 kind, const char *label) {
    const SimDay &d = R();
    switch (kind) {
    case 0: Named(movie, "mc_sim_botan%02d", d.cur[0], label); break;
    case 1: Named(movie, "mc_sim_botan%02d", d.cur[1] + 6, label); break;
    case 2: Named(movie, "mc_sim_botan%02d", d.cur[2] + 4, label); break;
    case 6: Named(movie, "mc_menu_plate_%d", d.cur[6] + 1, label); break;
    default: break;
    }
}

// Swaps the picture by changing the texture slot the board's movie was created with; the clip
// itself is not touched. The default face comes from its own pack entry instead of the table of
// cells.
void SimDay_SetFaceA(s32 cell) {
    SimDayScreen *s = S();
    s->tex0[kSlotFaceA] = cell == kSimFaceDefault ? s->faceDefault : MenuPack_TexEntry(s->faceResA, cell);
}
void SimDay_SetFaceB(s32 cell) {
    SimDayScreen *s = S();
    s->tex0[kSlotFaceB] = MenuPack_TexEntry(s->faceResB, cell);
}

// Shows either the item names or the menu plates, as both belong to the same window. It is called
// each update with menuText, so changing that field is enough to switch.
void SimDay_SetMenuAlpha(s32 text) {
    Flash *f = Clip(kSimDayClipPause);
    if (!f->root) return;
    Clip_Use(f);
    for (int p = 1; p <= kPauseEntries; p++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_item_name_%d", p);
        const FlashRef n = Clip_Ref(nullptr, name);
        Flash_ClipSetAlpha(f, &n, text ? kOne : kZero);
        std::snprintf(name, sizeof name, "mc_menu_plate_%d", p);
        const FlashRef m = Clip_Ref(nullptr, name);
        Flash_ClipSetAlpha(f, &m, text ? kZero : kOne);
    }
}

void SimDay_PlayBgm() { Bgm_Play(kSimBgmBase + S()->bgm); }

// Turns a command number into movie labels and sounds. A few numbers also change the rules' state,
// such as 14, 16 and 20, so the order around a call matters. Unknown numbers do nothing.
void SimDay_ShowCmd(s32 cmd) {
    if (!sScr) return;
    SimDayScreen *s = S();
    SimDay &d = R();
    Flash *f = CmdClip(cmd);
    switch (cmd) {
    case 0: Stars("fl_on_start"); break;
    case 1: Stars("fl_on_loop"); break;
    case 4: Goto(kSimDayClipBoard, "mc_sim_monita", "fl_start"); break;
    case 5:
        // The monitor leaves with a different label when a portrait is on it, so cases 6 and 7
        // have to keep the flag true to what is shown.
        Goto(kSimDayClipBoard, "mc_sim_monita", sPortraitUp ? "fl_chara_out" : "fl_monita_off");
        sPortraitUp = false;
        break;
    case 6:
        // The picture goes into its slot before the monitor brings it in; otherwise the previous
        // face would appear.
        SimDay_SetFaceB(d.faceB);
        Goto(kSimDayClipBoard, "mc_sim_monita", "fl_chara_in");
        sPortraitUp = true;
        break;
    case 7:
        Goto(kSimDayClipBoard, "mc_sim_monita", "fl_chara_only_out");
        sPortraitUp = false;
        break;
    case 8:
        Goto(kSimDayClipBoard, "mc_icon_timer", "fl_start");
        Goto(kSimDayClipBoard, "mc_icon_sorvel_00", "fl_turn_on");
        break;
    case 9: Lamps("fl_on_start"); break;
    case 10:
        // The enemy mark belongs to the last day of the week; on other days the command has no
        // effect.
        if (d.day == kSimWeekDays - 1) Goto(kSimDayClipBoard, "mc_icon_timer", "fl_enemy_on");
        break;
    case 11:
        Lamps("fl_red_on");
        Goto(kSimDayClipBoard, "mc_icon_sorvel_00", "fl_enemy_on");
        break;
    case 12: Label(kSimDayClipBoard, "fl_botan_in"); break;
    case 13: Label(kSimDayClipBoard, "fl_botan_out"); break;
    case 14:
        Label(kSimDayClipBoard, "fl_syugyo_botan_in");
        // The cursor is reset before the highlight, because SimDay_ClipGoto picks the button from
        // it.
        d.cur[1] = 0;
        SimDay_ClipGoto(f, 1, "fl_on_start");
        break;
    case 15: Label(kSimDayClipBoard, "fl_syugyo_botan_out"); break;
    case 16:
        Label(kSimDayClipBoard, "fl_syugyo_cancel");
        d.state = kSimStateMenu;
        break;
    case 17:
        Label(kSimDayClipBoard, "fl_select_in");
        SimDay_ClipGoto(f, 2, "fl_on_start");
        break;
    case 18: Label(kSimDayClipBoard, "fl_select_out"); break;
    case 20: OpenPause(); break;
    case 21:
        Label(kSimDayClipPause, "fl_window_out");
        Se(1, kSeWindowClose);
        break;
    case 22:
        Label(kSimDayClipPause, "fl_wide");
        Se(1, kSeWindowOpen);
        break;
    case 23:
        Label(kSimDayClipPause, "fl_normal");
        Se(1, kSeWindowClose);
        break;
    case 25:
        Goto(kSimDayClipChange, "mc_surprise_icon", "fl_start");
        Se(kSeBankGame, kSeSurprise);
        break;
    case 27: Label(kSimDayClipChange, "fl_at_df_in"); break;
    case 29: Goto(kSimDayClipChange, "mc_pt_up_down", "fl_start"); break;
    case 30: Goto(kSimDayClipChange, "mc_pt_up_down", "fl_out"); break;
    case 31: Goto(kSimDayClipChange, "mc_score_up_down", "fl_start"); break;
    case 32: Goto(kSimDayClipChange, "mc_score_up_down", "fl_out"); break;
    case 36:
    case 45:
    // The same opening for all three mini-games; CmdClip has already picked the movie from the
    // number. The win, lose, leave and rewind cases below share their code in the same way.
    case 55: StartClip(f); break;
    case 37:
    case 38:
        // Covers the cards dealt, not a fixed number, since the movie is chosen by that count as
        // well.
        for (s32 i = 0; i < gSimCardCount; i++)
            Named(f, "mc_card_anime%02d", i, cmd == 37 ? "fl_on_start" : "fl_off_start");
        break;
    // The mark goes on the card the player's cursor stands on.
    case 39: Named(f, "mc_card_anime%02d", d.cur[3], "fl_on_maru_batsu"); break;
    case 40:
    case 50:
    case 59: Ub_Sn().clipGoto(f, "mc_win_text", "fl_start"); break;
    case 41:
    case 51:
    case 60: Ub_Sn().clipGoto(f, "mc_lose_text", "fl_start"); break;
    case 42: Ub_Sn().gotoLabel(f, "fl_card_out"); break;
    case 43:
    case 53:
    case 62: RewindClip(f); break;
    case 46: Ub_Sn().clipGoto(f, "mc_fukidasi_tumi", "fl_on"); break;
    case 47: Ub_Sn().clipGoto(f, "mc_fukidasi_tumi", "fl_end"); break;
    case 48:
        for (s32 i = 0; i < kSimSwapFigures; i++) Named(f, "mc_tumi%02d", i, "fl_off_start");
        break;
    case 49: Named(f, "mc_tumi%02d", d.cur[3], "fl_on_stop"); break;
    case 52:
    case 61: Ub_Sn().gotoLabel(f, "fl_game_out"); break;
    case 56: Ub_Sn().clipGoto(f, "mc_shot", "fl_shot_fait"); break;
    case 57:
        Ub_Sn().clipGoto(f, "mc_shot", "fl_shot_hit");
        Ub_Sn().clipGoto(f, "mc_rock00", "fl_bom_start");
        break;
    case 58:
        Ub_Sn().clipGoto(f, "mc_shot", "fl_off");
        Ub_Sn().clipGoto(f, "mc_rock00", "fl_off");
        break;
    default: break;
    }
    (void)s;
}

void SimDay_RefreshBoard() {
    SimDay &d = R();
    SimDay_Cmd(0);
    Goto(kSimDayClipBoard, "mc_icon_timer", "fl_start");
    Goto(kSimDayClipBoard, "mc_icon_sorvel_00", "fl_turn_on");
    const s32 held = SimDay_CountItems();
    for (s32 p = 0; p < held; p++) {
        Named(Clip(kSimDayClipBoard), "mc_plate_vossel%d", p, "fl_on_start");
        // One plate lights per held item and sets its bit, so three items leave the mask at 7.
        d.itemPlates |= 1 << p;
    }
    d.msgLine = kSimLineCommand + d.cur[std::clamp<s32>(d.state, 0, 12)];
    // A level the last battle's points reached is shown now.
    if (d.levelUp) SimDay_Cmd(33);
}

void SimDay_Input(u32 pressed, u32 repeat) {
    SimDayScreen *s = S();
    SimDay &d = R();
    // Two separate gates: the movie's own input flag and the hold that SimDay_React lifts when the
    // board is ready.
    if (!(Clip(kSimDayClipBoard)->flags & kFlashInput) || (d.flags & kSimDayInputHeld)) return;
    // In the pause the window's movie must accept input too, or a press during its opening would
    // already choose a plate.
    if ((d.state == kSimStatePause || d.state == kSimStatePauseItems) && !(Clip(kSimDayClipPause)->flags & kFlashInput))
        return;
    // The first frame that accepts input goes into bringing the board up to date; its presses are
    // dropped.
    if (!(d.flags & kUbFlagFirstInput)) {
        SimDay_RefreshBoard();
        d.flags |= kUbFlagFirstInput;
        return;
    }
    // The pause opens from the command menu alone, so it cannot interrupt an event or a question.
    if (d.state == kSimStateMenu && (pressed & kGameStart)) {
        SimDay_Cmd(20);
        return;
    }
    switch (d.state) {
    case kSimStateMenu: MenuInput(pressed, repeat); break;
    case kSimStateTrainKinds: TrainInput(pressed, repeat); break;
    case kSimStateQuestion: QuestionInput(pressed, repeat); break;
    case kSimStateEvent: EventInput(pressed, repeat); break;
    case kSimStateIntroWait:
    case kSimStateIntro:
    case kSimStateIntroRun: IntroInput(pressed); break;
    case kSimStatePause: PauseInput(pressed, repeat); break;
    case kSimStatePauseItems:
        if (pressed & kUbConfirm) {
            s->menuText = 0;
            SimDay_Cmd(23);
            // Set after the command, so SimDay_React sees the plain pause again and leaves the
            // names hidden.
            d.state = kSimStatePause;
        }
        break;
    case kSimStateQuitAsk: {
        const int r = sDialog.input();
        // Other answers mean the question is still open. Either choice closes the box; the first
        // goes on to quitting, the second back to the pause window.
        if (r == kDialogFirst || r == kDialogSecond) {
            d.state = r == kDialogFirst ? kSimStateQuit : kSimStateQuitClosing;
            sDialog.close();
        }
        break;
    }
    case kSimStateQuitClosing:
        // The window comes back when the box has fully closed. OpenPause recognises this state and
        // keeps the older return state.
        if (sDialog.closed()) SimDay_Cmd(20);
        break;
    case kSimStateQuit:
        // This state is run frame after frame while the screen fades, so the flag makes sure the
        // fade is started once.
        if (!(d.flags & kUbFlagDecided)) {
            d.flags |= kUbFlagDecided;
            s->result = 0;
            Ub_Sn().fadeOut();
        }
        break;
    default: break;
    }
}

// Turns the movies' trigger bits into steps of the rules, so the animation sets the pace: a value
// changes when its clip reaches the right frame.
void SimDay_React(u32 board, u32 change, u32 pause, bool pauseEnded) {
    SimDayScreen *s = S();
    SimDay &d = R();
    if (board & kMonitorOpens) Goto(kSimDayClipBoard, "mc_sim_monita", "fl_start");
    if (board & kBoardNextDay) {
        // A new day starts with a command still to choose. In the event and battle states the day
        // is already under way, so the sound and the faces are dealt with here.
        if (d.state == kSimStateMenu) {
            SimDay_StartDay();  // sounds the day's start itself
        } else {
            Se(kSeBankGame, kSeDayStart);
            if (d.state == kSimStateEvent) {
                SimDay_SetFaceA(d.faceA);
                SimDay_SetFaceB(d.faceB);
            } else if (d.state == kSimStateIntroWait) {
                SimDay_SetFaceA(kSimFaceDefault);
                if (d.day == kSimWeekDays - 1) Goto(kSimDayClipBoard, "mc_icon_timer", "fl_enemy_on");
                d.msgLine = kSimLineBattleIntro;
            }
        }
    }
    if (board & kBoardReady) d.flags &= ~kSimDayInputHeld;
    if (board & kBoardLamps) Lamps("fl_on_start");
    if (board & kBoardRed) SimDay_Cmd(11);

    if (change & kChangeApply) {
        // Stats up to defence take their shown step at once. The later ones go through
        // SimDay_StartApplying and are counted over several frames.
        if (d.chg.stat <= kSimStatDefence) SimDay_ApplyShownStep();
        else SimDay_StartApplying();
    }
    if (change & kChangeNext) {
        // Changes are shown one after another. While one is left the state stays on the change
        // display; after the last it returns to the event, which can then continue.
        if (SimDay_NextChange() >= 0) {
            SimDay_ShowChange();
            d.state = kSimStateChange;
        } else if (d.state == kSimStateChange) {
            d.state = kSimStateEvent;
        }
    }
    if ((change & kChangeEnd) && d.state == kSimStateChange) d.state = kSimStateEvent;
    if (change & kChangeLevelEnd) {
        d.chg.mask &= ~kSimMaskLevelUp;
        SimDay_Cmd(1);
        if (d.flags & kSimDayLevelUp) {
            // The level was either reached through the last battle's points, shown as the board
            // opened, or during an event. The first goes back to the menu and the second to the
            // event.
            if (d.levelUp) {
                d.state = kSimStateMenu;
                MenuLine();
                // Cleared so that the same level is not announced again.
                d.levelUp = 0;
            } else {
                d.state = kSimStateEvent;
            }
        }
        d.flags &= ~kSimDayLevelUp;
    }

    // Names appear when the window has widened for the item list. In the plain pause state the
    // same trigger is ignored.
    if ((pause & kPauseShowNames) && d.state != kSimStatePause) s->menuText = 1;
    if (pauseEnded && (d.flags & kSimDayPauseOpen)) {
        // The window has finished closing, and the cursor still tells why. Quit leads to the
        // question; otherwise play goes on in the state stored by OpenPause.
        if (d.state == kSimStatePause && d.cur[6] == kPauseQuit) {
            d.state = kSimStateQuitAsk;
            sDialog.ask();
        } else {
            d.state = s->prevState;
        }
        d.flags &= ~kSimDayPauseOpen;
    }
}

void SimDay_Update() {
    SimDayScreen *s = S();
    SimDay &d = R();
    Flash *pause = Clip(kSimDayClipPause);
    const bool ended = (pause->flags & kFlashEnd) != 0;
    // Taken off after reading, so one end of the pause movie is reported once.
    pause->flags &= ~kFlashEnd;
    // Triggers are handled before the movies advance below, because advancing moves them on to
    // other frames.
    SimDay_React(Clip(kSimDayClipBoard)->trig, Clip(kSimDayClipChange)->trig, pause->trig, ended);
    SimDay_ApplyFrame();
    SimDay_SetMenuAlpha(s->menuText);
    // During the pause the other movies stand still. They keep their frame and continue from there
    // afterwards.
    if (d.flags & kSimDayPauseOpen) {
        if (pause->root) Flash_Advance(pause);
        return;
    }
    static constexpr int kOrder[kSimDayClips] = {kSimDayClipBoard, kSimDayClipChange, kSimDayClipCard, kSimDayClipSwap,
                                                 kSimDayClipRock,  kSimDayClipPause,  kSimDayClipIntro};
    for (int k : kOrder)
        if (s->flash[k].root) Flash_Advance(&s->flash[k]);
}

void SimDay_UpdateTalk(u32 pressed) {
    SimDayScreen *s = S();
    if (!s->talk[0]) return;
    if (pressed & kUbConfirm) {
        s->talk[0]++;
        Se(1, kUbSeConfirm);
    } else if (pressed & kUbBack) {
        s->talk[0]++;
        Se(1, kUbSeBack);
    }
    Ub_Sn().voice(0, s->talk[0] | kVoiceLineBits);  // the pack holds no subtitles
    // The last request is kept for reference while the live one is cleared, which stops it from
    // being spoken again and ends HPending's answer.
    s->talk[1] = s->talk[0];
    s->talk[0] = 0;
}

// Loads the two portraits in steps, one per call: request, wait for the files, unpack, idle. The
// frame loop keeps running in between.
void SimDay_UpdateFaceLoad() {
    SimDayScreen *s = S();
    SimDay &d = R();
    switch (s->loadState) {
    case kSimLoadStart: {
        // Emptied first, so the intro cannot show faces from an earlier load.
        s->tex6[kSlotIntroA] = s->tex6[kSlotIntroB] = 0;
        // Older requests are dropped before the new ones, as idle() below waits for the queue as a
        // whole.
        sFaces.cancel();
        const UbMember *me = Ub_Team();
        // The answers are stored because a refused request must be skipped when unpacking. Without
        // a team the first character is asked for.
        s->requested[0] = sFaces.request(0, me ? me[0].chara : 0);
        s->requested[1] = sFaces.request(1, d.enemyChara);
        s->loadState = kSimLoadRead;
        break;
    }
    case kSimLoadRead:
        if (sFaces.idle()) s->loadState = kSimLoadUnpack;
        break;
    case kSimLoadUnpack:
        sFaces.unpack(0);
        sFaces.unpack(1);
        // Set even when a portrait could not be had, so a missing file does not block the intro.
        d.flags |= kSimDayFacesLoaded;
        s->loadState = kSimLoadIdle;
        break;
    default: break;
    }
}

namespace {
constexpr int kDigitCell = 16, kDigitHeight = 32;
constexpr int kStripWidth = 512, kStripHeight = 32;
constexpr s32 kMinusTex = 1;  // the minus digits: the texture entry after the digits'
constexpr f32 kPlateDark = F32(0x3ECCCCCD);  // 0.4

// Lowest digit first, into clip 00 of the parent: 42 over three clips gives 2, 4 and 0. Digits
// above the count are lost, and the value must not be negative.
void Digits(const char *parent, const char *fmt, int count, s32 value) {
    for (int i = 0; i < count; i++) {
        char name[40];
        std::snprintf(name, sizeof name, fmt, i);
        const s32 digit = value % 10;
        value /= 10;
        Clip_Uv(Clip_Ref(parent, name), digit * kDigitCell, 0, digit * kDigitCell + kDigitCell, kDigitHeight);
    }
}

// Attack or defence on its plate: the size in three digits; for a loss the second and third digits
// take the minus texture.
void SignedDigits(const char *fmt, s32 value) {
    Digits(nullptr, fmt, 3, std::abs(value) % 1000);
    for (int i = 1; i < 3; i++) {
        char name[40];
        std::snprintf(name, sizeof name, fmt, i);
        const FlashRef ref = Clip_Ref(nullptr, name);
        // Set on each draw, also back to 0 for a gain, because the clip would otherwise keep the
        // minus texture of an earlier loss.
        Flash_ClipSetTex(Clip_Flash(), &ref, value < 0 ? kMinusTex : 0);
    }
}

// The pause window: its three plates as text strips (the items plate dark while none is held) and
// the held items' names, oldest first.
void DrawPause(SimDayScreen *s, const SimState *run) {
    Flash *f = Clip(kSimDayClipPause);
    Clip_Use(f);
    const bool held = run && SimDay_CountItems() > 0;
    for (int p = 0; p < kPauseEntries; p++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate_%d", p + 1);
        // The three texts lie below each other in one texture, 32 high: the third plate takes 64
        // to 96.
        Clip_Uv(Clip_Ref(name, "mc_menu_text"), 0, p * kStripHeight, kStripWidth, p * kStripHeight + kStripHeight);
        if (p == kPauseItems) Clip_Color(name, held ? kOne : kPlateDark);
    }
    for (int k = 0; k < kSimHeld; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_item_name_%d", k + 1);
        // The items form a ring that starts at itemHead. With three slots and a head of 2 the
        // order is 2, 0, 1. An empty slot, or an item without a line in the text, hides its name
        // clip.
        const s32 item = run ? run->item[(run->itemHead + k) % kSimHeld] : kSimEmptySlot;
        const bool shown = item != kSimEmptySlot && UbText_HasLine(s->text, item);
        Clip_Show(name, shown);
        if (!shown) continue;
        const FlashRef ref = Clip_Ref(nullptr, name);
        TextBox_AttachLine(f, &ref, 0, 0, item, &s->box[k]);
    }
}
}  // namespace

// Writes the run's numbers into the movies before they are drawn. The digit helpers act on the
// movie last given to Clip_Use, so each group selects its own first.
void SimDay_SetBoardParts() {
    SimDayScreen *s = S();
    const SimDay &d = R();
    const SimState *run = Sim_State();
    Clip_Use(Clip(kSimDayClipBoard));
    if (run) {
        // Turns count from 0 in the run and from 1 on the board, in three digits.
        Digits("mc_icon_timer", "mc_sim_time_num%02d", 3, std::clamp<s32>(run->turn + 1, 0, 999));
        const s32 health = std::clamp<s32>(run->stat[kSimStatHealth], 0, kSimHealthMax);
        // The red bar slides left by 1.7 pixels a missing percent.
        const FlashRef red = Clip_Ref(nullptr, "mc_gauge_red");
        // Integer arithmetic: with 30 missing it is -30 * 17 / 10, so the bar moves 51 to the
        // left; at full health it stays at 0.
        Flash_ClipSetOffset(Clip(kSimDayClipBoard), &red, (health - kSimHealthMax) * 17 / 10, 0);
        Digits(nullptr, "mc_status_num%02d", 3, health);
        SignedDigits("mc_at_num%02d", run->stat[kSimStatAttack]);
        SignedDigits("mc_df_num%02d", run->stat[kSimStatDefence]);
        // Points are shown times 100, so 12345 reads 1234500. The product is formed unsigned,
        // which avoids signed overflow, and cut to the seven digits on the plate.
        Digits("mc_point_plate", "mc_score_num%02d", 7,
               static_cast<s32>(static_cast<u32>(std::clamp<s32>(run->stat[kSimStatPoints], 0, kSimPointsMax)) * 100u %
                                10000000u));
    }
    Clip_Use(Clip(kSimDayClipChange));
    // Applies to the counted stats, from health on. The sign is dropped here, as the digits can
    // show the amount alone.
    if (d.state == kSimStateChange && d.chg.stat >= kSimStatHealth)
        Digits(nullptr, "mc_pt_num%02d", 5, std::abs(d.chg.shown) % 100000);
    if (d.flags & kSimDayPauseOpen) DrawPause(s, run);
    // Compares a range of states, so the intro states must stay next to each other in the enum.
    // The waiting state before them is left out.
    if (d.state >= kSimStateIntro && d.state <= kSimStateIntroRun && run) {
        Clip_Use(Clip(kSimDayClipIntro));
        Digits(nullptr, "mc_round_num%02d", 2, run->turn / kSimWeekDays + 1);
    }
}

// Drawn from back to front: background, board, change display and mini-games, message window,
// pause, intro, and the quit question on top. The numbers are written before the movies that show
// them.
void SimDay_Draw() {
    SimDayScreen *s = S();
    const SimDay &d = R();
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (s->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(s->bg), 0, 0, 128);
    Port_MenuFill(0);
    SimDay_SetBoardParts();
    Flash_Draw(Clip(kSimDayClipBoard));
    for (int k : {kSimDayClipChange, kSimDayClipCard, kSimDayClipSwap, kSimDayClipRock})
        if (s->flash[k].root) Flash_Draw(&s->flash[k]);
    MsgWin_Draw(0, 0, d.msgLine);
    if (d.flags & kSimDayPauseOpen) Flash_Draw(Clip(kSimDayClipPause));
    if (d.state >= kSimStateIntro && d.state <= kSimStateIntroRun && Sim_State()) Flash_Draw(Clip(kSimDayClipIntro));
    if (d.state == kSimStateQuitAsk || d.state == kSimStateQuitClosing) Dialog_Draw(1);
    Port_MenuPage(0);
}

int SimDay_Init() {
    // The family's archive goes while the board runs; its handle is cleared so the family loads
    // it afresh for the next screen rather than reusing freed memory.
    MenuArc_Free(3);
    const GAddr a = Heap_Alloc(sizeof(SimDayScreen), 32, 0, kHeapAny);
    if (!a) return 0;
    // Zeroed so that SimDay_Term can tell from the null roots and handles what was made, even when
    // loading stops early.
    std::memset(Port_Ptr<SimDayScreen>(a), 0, sizeof(SimDayScreen));
    sScr = Port_Ptr<SimDayScreen>(a);
    sPortraitUp = false;
    SimDayScreen *s = S();
    s->result = 1;
    const int file = static_cast<int>(Progress_BaseFile()) + kSimDayPackFile;
    s->pack = File_LoadSync(file, 0, 0);
    s->res = s->pack ? Sprite_Unpack(s->pack, 0, 0, nullptr) : 0;

    SimPackView view{};
    static constexpr int kTableEntry[kSimTblCount] = {kSimPackRound,  kSimPackEnemy, kSimPackPool,
                                                      kSimPackEvents, kSimPackTrain, kSimPackLevel};
    for (int t = 0; t < kSimTblCount; t++) TableView(s->res, kTableEntry[t], &view, static_cast<SimPackTable>(t));
    const bool tables = s->res && SimPack_Read(view, &s->tables);
    if (!tables) {
        // The table reader has said what is wrong; the family leaves without a second line.
        if (!s->res) Ub_DataFault("board game's day screen", kSimDayPackFile);
        else Ub_DataFaultSaid();
        SimDay_Term();
        return 0;
    }
    SimDay_Reset(&s->rules, &s->tables);
    // The rules are reset with the tables just read and only then made current, so no command can
    // meet them half set up.
    SimDay_Use(&s->rules);

    Fill(s->tex0, 40, MenuPack_TexFile(s->res, kResTexBoard));
    Fill(s->tex5, 6, MenuPack_TexFile(s->res, kResTexPause));
    Fill(s->tex1, 11, MenuPack_TexFile(s->res, kResTexChange));
    Fill(s->tex2, 16, MenuPack_TexFile(s->res, kResTexCard));
    Fill(s->tex3, 15, MenuPack_TexFile(s->res, kResTexSwap));
    Fill(s->tex4, 18, MenuPack_TexFile(s->res, kResTexRock));
    Fill(s->tex6, kSlotIntroA, MenuPack_TexFile(s->res, kResTexIntro));
    s->bg = MenuPack_TexFile(s->res, kResBg);
    s->numRes = MenuPack_TexFile(s->res, kResDigits);
    s->faceResA = MenuPack_TexFile(s->res, kResFacesA);
    s->faceResB = MenuPack_TexFile(s->res, kResFacesB);
    const GAddr fighters = MenuPack_TexFile(s->res, kResFighters);
    const UbMember *me = Ub_Team();
    s->tex0[kSlotFighter] = MenuPack_TexEntry(fighters, me ? std::clamp<s32>(me[0].chara, 0, kSimFaces - 1) : 0);
    s->faceDefault = MenuPack_TexEntry(MenuPack_TexFile(s->res, kResDefault), 0);
    s->msgText = MenuPack_Entry(s->res, kResMessages);
    s->text = MenuPack_Entry(s->res, kResItemNames);
    for (TextBox &b : s->box) TextBox_Init(&b, s->text, 1);

    // The training row for the current rank says how many cards are dealt. The clamp keeps the row
    // inside the table.
    const s32 cards = gSimTrain0[std::clamp<s32>(s->rules.rank[0], 0, kSimTrainRows - 1)].param;
    static constexpr int kClipEntry[kSimDayClips] = {kResBoard, kResChange, 0,        kResSwap,
                                                     kResRock,  kResPause,  kResIntro};
    GAddr *const texOf[kSimDayClips] = {s->tex0, s->tex1, s->tex2, s->tex3, s->tex4, s->tex5, s->tex6};
    bool clips = true;
    for (int k = 0; k < kSimDayClips; k++) {
        // The card game has a movie for each number of cards, so its entry is computed and the 0
        // in the table stands unused.
        const GAddr clip = MenuPack_Entry(s->res, k == kSimDayClipCard ? kResCardBase + cards : kClipEntry[k]);
        if (clip) Flash_Create(&s->flash[k], clip, Port_Addr(texOf[k]));
        // One missing movie makes the result false for good, but the loop goes on; SimDay_Term
        // then destroys those that were created.
        clips = clips && clip && s->flash[k].root;
    }
    if (!clips || !s->msgText) {
        Ub_DataFault("board game's day screen", kSimDayPackFile);
        SimDay_Term();
        return 0;
    }
    // The mini-games wait for their start command and the intro for a confirm, so they are not
    // played here.
    for (int k : {kSimDayClipBoard, kSimDayClipChange, kSimDayClipPause}) Flash_Play(&s->flash[k], 1);
    Flash_Advance(Clip(kSimDayClipBoard));
    for (GAddr &b : s->faceFile) b = Heap_Alloc(kSimPortraitFileBytes, 64, 0, kHeapAny);
    for (GAddr &b : s->faceRes) b = Heap_Alloc(kSimPortraitResBytes, 32, 0, kHeapAny);
    MsgWin_Init(MenuPack_Entry(s->res, kResMsgWin), s->msgText, 1);
    MsgWin_Open();
    Dialog_Init(MenuPack_Entry(s->res, kResDialog), s->msgText, 0);
    // Set after both windows exist. The failure exits above come earlier, and SimDay_Term must not
    // close windows that were not opened.
    sWindows = true;

    SimState *run = Sim_State();
    // Turn 0 is a fresh run with no battle behind it. On later turns the screen opens after a
    // fight, whose result is taken into the run here.
    if (run && run->turn != 0) SimDay_AfterBattle(BattleResult_GetPtr());
    SimDay_SetFaceA(kSimFaceDefault);
    SimDay_ClipGoto(Clip(kSimDayClipBoard), 0, "fl_on_start");
    SimDay_ListItems();
    // One tune per week: the turn is clamped before the division, so the index stays within the
    // weeks of a run.
    s->bgm = gSimBgm[std::clamp<s32>(run ? run->turn : 0, 0, kSimLastTurn) / kSimWeekDays];
    SimDay_PlayBgm();
    return 1;
}

// Safe to call again, since the screen pointer is null after the first time. It also cleans up for
// SimDay_Init when loading fails.
void SimDay_Term() {
    SimDayScreen *s = S();
    if (!s) return;
    if (sWindows) {
        MsgWin_Term();
        Dialog_Term();
        sWindows = false;
    }
    // Movies go before the pack, as their clip data and textures lie in it.
    for (Flash &f : s->flash)
        if (f.root) Flash_Destroy(&f);
    for (GAddr b : s->faceFile) Heap_Free(b);
    for (GAddr b : s->faceRes) Heap_Free(b);
    if (s->res) Heap_Free(s->res);
    if (s->pack) Heap_Free(s->pack);
    // The rules are part of the screen's memory, so they are detached before it is freed.
    SimDay_Use(nullptr);
    Heap_Free(Port_Addr(s));
    sScr = nullptr;
}

int SimDay_Run(int) {
    if (!SimDay_Init()) return 0;
    SimDayScreen *s = S();
    const SimState *run = Sim_State();
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(BoardDayOpened, run ? static_cast<int>(run->turn) : 0);
    // The hooks hold pointers into the screen, so the loop has to be over before SimDay_Term.
    const UbScreenHooks h = {
        nullptr,         HUpdate,  HVoice, HDraw, HInput, HPending, nullptr, HMayLeave, Clip(kSimDayClipBoard),
        &s->rules.flags, &s->timer};
    UbScreen_Loop(&h);
    // Read out now, because SimDay_Term frees the screen that holds it.
    const int r = S()->result;
    // The next start works the disabled commands out again.
    if (SimState *st = Sim_State()) st->off = 0;
    SimDay_Term();
    Dma_ResetBuffers();
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(BoardDayQuit, r);
    return r;
}
