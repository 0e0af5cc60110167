// The board game's top screen: every visit starts a new run; the start plate leaves for the
// fighter pick, the ranking plate lists the ten best runs, the how-to-play plate pages its text.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/challenge/sim_result.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_screen.h"
#include "menu/challenge/ub_score.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"

// Runs the board game's top screen around one heap-allocated state record that hooks, input
// handlers and drawing reach through a shared pointer. SimTop_Run sets it up, gives the screen
// loop a table of hooks, then reads the result before the record is freed. Input goes to one of
// three handlers by the current level; these change the state, jump the movie to labels and leave
// a voice request. The voice hook turns that request into a spoken line, and drawing rebuilds the
// ranking rows from the save and the scroll position.
const s32 gSimTopPlateVoice[kSimTopPlates] = {1, 2, 3};
const s32 gSimTopIdleVoice[2] = {4, 5};
// Texture slots for the faces of the first five ranking rows. The rows are filled in a loop but
// drawn together by one Flash_Draw, so each row needs a slot of its own.
const s32 gSimTopFaceTex[5] = {20, 22, 23, 24, 25};

namespace {

// Resource entries of the section (this port's layout).
enum : int {
    kResClip = 1,
    kResBg = 2,
    kResTexA = 3,
    kResTexB = 4,
    kResIconWin = 5,
    kResIconTex = 6,
    kResFaces = 7,
    kResText = 8,
    kResSubtitles = 9,
    kResMsgWin = 10,
};
constexpr int kTexASlots = 20;
constexpr int kSixthFaceSlot = 26;
constexpr int kMenuPage = 34;
constexpr int kGuide = 1;
constexpr s32 kVoiceLineBit = 0x10;  // requests 1..5 speak lines 17..21
constexpr s32 kStarTicks = 128;
constexpr s32 kRows = 6;
constexpr s32 kCell = 64;
constexpr s32 kLastPage = kSimTopPages - 1;

SimTop *sTop;

SimTop *T() { return sTop; }

void Plate(SimTop *t, const char *label) { SimTop_ClipGoto(t->flash, 0, label); }

// The clip name is built from cur[0], so the old plate must get its off label before cur[0]
// changes and the new one its on label after.
void MovePlate(SimTop *t, s32 to) {
    const UbScreenNeighbours &n = Ub_Sn();
    Plate(t, "fl_off_start");
    t->cur[0] = to;
    Plate(t, "fl_on_start");
    n.playSe(1, kUbSeCursor);
    t->voiceReq = gSimTopPlateVoice[to];
    t->idle = 0;
}

void PlatesInput(SimTop *t, u32 pressed, u32 repeat) {
    const UbScreenNeighbours &n = Ub_Sn();
    if (repeat & kUbUp) {
        MovePlate(t, t->cur[0] == 0 ? kSimTopPlates - 1 : t->cur[0] - 1);
    } else if (repeat & kUbDown) {
        MovePlate(t, t->cur[0] == kSimTopPlates - 1 ? 0 : t->cur[0] + 1);
    } else if (pressed & kUbConfirm) {
        if (t->cur[0] == 0) {
            // The start plate leaves with result 1. Once the decided flag is set, SimTop_Input
            // returns early, so no later press can change the choice.
            t->flags |= kUbFlagDecided | kUbFlagLeaving;
            t->timer = kUbDecideFrames;
            t->result = 1;
        } else if (t->cur[0] == 1) {
            t->level = kSimTopRankLevel;
            n.gotoLabel(t->flash, "fl_senreki_plate_in");
        } else {
            t->level = kSimTopHowLevel;
            t->page = 0;
            n.gotoLabel(t->flash, "fl_asobikata_plate_in");
        }
        n.voiceStop();
        n.playSe(1, kUbSeConfirm);
        t->idle = 0;
    } else if (pressed & kUbBack) {
        t->flags |= kUbFlagDecided;
        t->result = 0;
        n.fadeOut();
        n.gotoLabel(t->flash, "fl_sim_plate_cansel");
        // Counts only the calls that bring no recognised button; moving or confirming sets the
        // count back to zero. At the limit it asks for one of the two idle lines.
        n.playSe(1, kUbSeBack);
    } else if (++t->idle >= kSimTopIdleFrames) {
        t->idle = 0;
        t->voiceReq = gSimTopIdleVoice[n.rand(2) % 2];
    }
}

// Scrolls the five-row window one entry at a time and stops at both ends instead of wrapping.
// Leaving keeps top and cursor, so the list reopens at the same place.
void RankInput(SimTop *t, u32 pressed, u32 repeat) {
    const UbScreenNeighbours &n = Ub_Sn();
    if ((repeat & kUbUp) && t->top > 0) {
        n.gotoLabel(t->flash, "fl_senreki_plate_down");
        t->top--;
        // The sixth plate shows the row that has just left the window. Going up from top 3 to 2,
        // rows 2 to 6 are listed and cursor becomes 7, the old last row.
        t->cursor = t->top + 5;
        n.playSe(1, kUbSeCursor);
    } else if ((repeat & kUbDown) && t->top < kSimTopRankTopMax) {
        n.gotoLabel(t->flash, "fl_senreki_plate_up");
        t->top++;
        // Going down, the departing row is the old first one: from top 2 to 3, cursor becomes 2.
        t->cursor = t->top - 1;
        n.playSe(1, kUbSeCursor);
    } else if (pressed & kUbBack) {
        t->level = kSimTopPlatesLevel;
        n.gotoLabel(t->flash, "fl_senreki_plate_cansel");
        n.playSe(1, kUbSeBack);
    }
}

// Pages only move forward. Right or confirm on the last page closes the text, as back does on any
// page.
void HowInput(SimTop *t, u32 pressed, u32 repeat) {
    const UbScreenNeighbours &n = Ub_Sn();
    if ((repeat & kUbRight) || (pressed & kUbConfirm)) {
        if (t->page < kLastPage) {
            t->page++;
        } else {
            t->level = kSimTopPlatesLevel;
            n.gotoLabel(t->flash, "fl_asobikata_plate_cansel");
        }
        n.playSe(1, kUbSeConfirm);
    } else if (pressed & kUbBack) {
        t->level = kSimTopPlatesLevel;
        n.gotoLabel(t->flash, "fl_asobikata_plate_cansel");
        n.playSe(1, kUbSeBack);
    }
}

// Writes the lowest digit first, so clip 0 holds the units, and unused high places show zeros.
// Digit 7 selects the strip from u 112 to 128.
void Digits(const char *parent, const char *fmt, int count, s32 value) {
    for (int d = 0; d < count; d++) {
        char name[32];
        std::snprintf(name, sizeof name, fmt, d);
        const s32 digit = value % 10;
        value /= 10;
        Clip_Uv(Clip_Ref(parent, name), digit * 16, 0, digit * 16 + 16, 32);
    }
}

GAddr Face(const SimTop *t, s32 chara) {
    const s32 entry = Sim_RankFace(chara);
    return entry && t->faces ? MenuPack_TexEntry(t->faces, entry) : 0;
}

void HUpdate(void *) {
    SimTop *t = T();
    if (++t->starTimer >= kStarTicks) {
        t->starTimer = 0;
        t->starFrame = (t->starFrame + 1) % 4;
    }
    Flash_Advance(t->flash);
}
void HVoice(void *) { SimTop_UpdateVoice(); }
void HDraw(void *) { SimTop_Draw(); }
void HInput(void *) {
    if (T()->flash->flags & kFlashInput) SimTop_Input(gPad[0].gamePressed, gPad[0].gameRepeat);
}
// Stays true until HVoice has run, since SimTop_UpdateVoice clears the request whether or not it
// was in range.
bool HPending(void *) { return T()->voiceReq != 0; }

}  // namespace

SimTop *SimTop_Get() { return sTop; }
void SimTop_UseForTest(SimTop *top) { sTop = top; }

void SimTop_ClipGoto(Flash *movie, s32 level, const char *label) {
    SimTop *t = T();
    char name[32];
    // Clip names count from 1 while cur counts from 0, so cur 2 gives mc_sim_plate03.
    std::snprintf(name, sizeof name, "mc_sim_plate%02d", static_cast<int>(t->cur[level] + 1));
    Ub_Sn().clipGoto(movie, name, label);
}

void SimTop_ShowStar(const char *parent, s32 on) { Clip_Show(Clip_Ref(parent, "mc_icon_star"), on != 0); }

void SimTop_Input(u32 pressed, u32 repeat) {
    SimTop *t = T();
    if (!t || (t->flags & kUbFlagDecided)) return;
    // The first accepted call only lights the plate and requests its voice; a button pressed in
    // that call is dropped.
    if (!(t->flags & kUbFlagFirstInput)) {
        Plate(t, "fl_on_start");
        t->voiceReq = gSimTopPlateVoice[0];
        t->flags |= kUbFlagFirstInput;
        return;
    }
    if (t->level == kSimTopPlatesLevel) PlatesInput(t, pressed, repeat);
    else if (t->level == kSimTopRankLevel) RankInput(t, pressed, repeat);
    else HowInput(t, pressed, repeat);
}

void SimTop_UpdateVoice() {
    SimTop *t = T();
    if (t->voiceReq < 1 || t->voiceReq > 5) {
        t->voiceReq = 0;
        return;
    }
    t->voiceLine = t->voiceReq | kVoiceLineBit;
    Ub_Sn().voice(t->subtitles, t->voiceLine);
    t->voiceLast = t->voiceReq;
    t->voiceReq = 0;
}

int SimTop_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(SimTop), 32, 0, kHeapAny);
    if (!a) return 0;
    std::memset(Port_Ptr<SimTop>(a), 0, sizeof(SimTop));
    sTop = Port_Ptr<SimTop>(a);
    SimTop *t = T();
    t->result = 1;
    // Zero would count as a line already spoken; -1 lets SimTop_Draw skip the voice status until
    // the first request.
    t->voiceLine = -1;
    // Every visit starts a new run.
    Sim_ResetRun();

    t->res = UbSection_Unpack(section, &t->pack);
    UbSection_Textures(t->res, kResTexA, kResTexB, kTexASlots, t->tex, kSimTopTexSlots);
    t->bg = MenuPack_TexFile(t->res, kResBg);
    t->faces = MenuPack_TexFile(t->res, kResFaces);
    t->text = MenuPack_Entry(t->res, kResText);
    t->subtitles = MenuPack_Entry(t->res, kResSubtitles);
    const GAddr clip = MenuPack_Entry(t->res, kResClip);
    if (clip) Flash_Create(t->flash, clip, Port_Addr(t->tex));
    if (!clip || !t->flash->root || !t->text) {
        Ub_DataFault("board game's top screen", section);
        SimTop_Term();
        return 0;
    }
    Flash_Play(t->flash, 1);
    UbGuides_Init(&t->guides);
    IconWin_Init(MenuPack_Entry(t->res, kResIconWin), MenuPack_TexFile(t->res, kResIconTex));
    IconWin_Open();
    MsgWin_Init(MenuPack_Entry(t->res, kResMsgWin), t->text, 1);
    MsgWin_Open();
    return 1;
}

// Clearing sTop makes a second call harmless, as after a failed SimTop_Init, which has already
// called this.
void SimTop_Term() {
    SimTop *t = T();
    if (!t) return;
    if (t->flash->root) {
        MsgWin_Term();
        IconWin_Term();
        Flash_Destroy(t->flash);
    }
    if (t->res) Heap_Free(t->res);
    Heap_Free(Port_Addr(t));
    sTop = nullptr;
}

void SimTop_Draw() {
    SimTop *t = T();
    const UbSave *save = UbSave_Get();
    Clip_Use(t->flash);
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (t->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(t->bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(t->flash, &t->guides, 0, kGuide, t->voiceLine >= 0 && Ub_Sn().voiceStat() != kUbVoiceEnded);
    Clip_Use(t->flash);
    Clip_Uv("mc_icon_play1", t->iconFrame * kCell, 0, t->iconFrame * kCell + kCell, kCell);
    t->iconFrame ^= 1;
    Clip_Show("mc_menu_yajirusi_up", t->top != 0);
    Clip_Show("mc_menu_yajirusi_down", t->top != kSimTopRankTopMax);
    for (s32 row = 0; row < kRows; row++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_senreki_plate%02d", static_cast<int>(row));
        // The first five plates follow the scroll position; the sixth takes the departing row from
        // cursor.
        const s32 entry = row < kRows - 1 ? t->top + row : t->cursor;
        const bool held = save && entry >= 0 && entry < kUbRankingPlaces;
        Clip_Show(plate, held);
        // Also keeps the code below from reading the rank table when there is no save.
        if (!held) continue;
        const UbSaveRank &r = save->rank[entry];
        const s32 place = entry + 1;
        // The place numbers sit four to a row in 64-pixel cells: place 5 is column 1, row 1, so u
        // and v both run from 64 to 128.
        Clip_Uv(Clip_Ref(plate, "mc_senreki_num"), place % 4 * kCell, place / 4 * kCell, place % 4 * kCell + kCell,
                place / 4 * kCell + kCell);
        const int slot = row < kRows - 1 ? gSimTopFaceTex[row] : kSixthFaceSlot;
        t->tex[slot] = Face(t, r.chara);
        // The score is shown times 100 and cut to nine digits: 12345 appears as 001234500.
        // Unsigned arithmetic keeps a large product from being a signed overflow.
        Digits(plate, "mc_pt_suji%02d", 9, static_cast<s32>(static_cast<u32>(r.score) * 100u % 1000000000u));
        SimTop_ShowStar(plate, r.cleared);
        if (r.cleared) {
            // The four star frames form a two by two grid; frame 3 starts at u 64, v 64.
            const s32 u = t->starFrame % 2 * kCell, v = t->starFrame / 2 * kCell;
            Clip_Uv(Clip_Ref(plate, "mc_icon_star"), u, v, u + kCell, v + kCell);
        }
    }
    Clip_Show("mc_episode_next_2", t->level == kSimTopHowLevel && t->page < kLastPage);
    Flash_Draw(t->flash);
    IconWin_Draw();
    MsgWin_Draw(0, 0, t->level == kSimTopHowLevel ? t->page : -1);
    Port_MenuPage(0);
}

int SimTop_Run(int section) {
    if (!SimTop_Init(section)) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(BoardTopOpened);
    SimTop *t = T();
    const UbScreenHooks h = {nullptr, HUpdate, HVoice,   HDraw,     HInput,   HPending,
                             nullptr, nullptr, t->flash, &t->flags, &t->timer};
    UbScreen_Loop(&h);
    // Must be read before SimTop_Term, which frees the record. Result 0 means back, the same value
    // a failed setup returns.
    const int r = T()->result;
    SimTop_Term();
    Dma_ResetBuffers();
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(BoardTopChose, r);
    return r;
}
