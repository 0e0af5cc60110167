// The main menu: carousel of entry plates, the guides' lines, the entry table, the hidden unlock
// sequence with its automatic save, and the online lobby's shortcut.
#include "menu/title/main_menu.h"
#include "menu/core/clip_draw.h"

#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "maths/rand.h"
#include "menu/core/menu_families.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Runs one visit to the main menu: MainMenu_Run hands a set of hooks to the shared screen loop,
// which sets up, updates, draws, reads input and tears down. The record at gMainMenu lives from
// MainMenu_Init to MainMenu_Term and holds the textures, the clip and the carousel. Confirming an
// entry writes its mode to the progress record and keeps the result at 1, while cancelling makes
// it 0. The hidden button sequence is tested before ordinary input, and its save blocks that input
// until it is done. Sounds, voices, clip jumps and the save go through the sN table, so a test can
// replace them.
GamePtr<MainMenu> gMainMenu;

namespace {

// Raw pad bits: both shoulder buttons held switch ordinary input off for the hidden sequence.
constexpr u32 kRawShoulders = kPadL1 | kPadR1;
// The shoulders are held all through the sequence, so they are taken out before the other buttons
// are compared.
constexpr u32 kRawOthers = kPadButtons & ~kRawShoulders;
constexpr int kVoiceBase = 34553;
constexpr s32 kAllTokens = 0x7F;
constexpr s32 kMenuCounterWrap = 24;

// The hidden sequence: up, down, square, circle, then left and right together.
constexpr u32 kUnlockMasks[5] = {kPadUp, kPadDown, kPadSquare, kPadCircle, kPadLeft | kPadRight};

struct Entry {
    s32 mode, line, icon;
};
// Description line base (-1 none); the line is base + guide.
constexpr Entry kEntries[12] = {
    {6, 16, 0},  {13, 20, 1}, {33, 24, 2}, {38, 28, 3}, {80, -1, 3},  {48, 36, 5},
    {44, 40, 6}, {53, 44, 7}, {60, 48, 8}, {62, 52, 9}, {70, 56, 10}, {80, -1, 4},
};
// Built-in English descriptions of the online entry, one per guide (message lines 32-35).
constexpr char16_t kOnline0[] = u"\uFEFFFight with faraway friends\nand other players.";
constexpr char16_t kOnline1[] = u"\uFEFFCompete with players\nfrom faraway places!";
constexpr char16_t kOnline2[] = u"\uFEFFBoth hero families can\ncompete online now!";
constexpr char16_t kOnline3[] = u"\uFEFFCompete with players\nfrom around the world.\nAmazing!";
struct Builtin {
    const char16_t *text;
    int units;  // with the terminator
};
// Units count 16-bit values, including the leading mark and the terminator; MainMenu_BuildMessages
// copies one fewer and relies on zeroed room for the end.
constexpr Builtin kOnline[4] = {{kOnline0, sizeof kOnline0 / 2},
                                {kOnline1, sizeof kOnline1 / 2},
                                {kOnline2, sizeof kOnline2 / 2},
                                {kOnline3, sizeof kOnline3 / 2}};
static_assert(sizeof kOnline0 / 2 == 47 && sizeof kOnline1 / 2 == 43 && sizeof kOnline2 / 2 == 44 &&
              sizeof kOnline3 / 2 == 54);

// Entry ids in the order of the plates: 11 stands between 4 and 5, and 10 is not listed.
// MainMenu_Init adds kMenuWish behind them when all tokens are held.
constexpr s32 kCarousel[11] = {0, 1, 2, 3, 4, 11, 5, 6, 7, 8, 9};

// Visit lifetime: hidden-sequence step, the automatic save's flag, the rebuilt message table,
// the greeting's follow-up, the tag-team text and the test drivers' frames.
s32 sUnlockStep;
// Stays 1 from the end of the sequence until saveStep returns 0. The Input hook skips
// MainMenu_Input meanwhile, so no entry can be chosen during the save.
s32 sUnlockSaving;
GAddr sOnlineDescriptions;
bool sGreetingPending;
u16 sTagText[253];
s32 sDriverFrames, sDriverHits, sReviewFrame;
bool sReviewLogged;
// Process lifetime: the video fixture has sent the run through the options screen once.
bool sHudRecorded;

void RealPlaySe(int mask, int id) { Snd_PlaySe(mask, id); }
void RealVoice(GAddr subtitles, int line) { Voice_PlayWithSubtitle(subtitles, kVoiceBase, line); }
int RealVoiceStat() { return Voice_GetStat(0); }
// Opens a card flow that only RealSaveStep closes, so that function has to be called until it
// returns 0.
void RealUnlockSave() {
    Save_UnlockFromMenu(gSaveData.get());
    McFlow_Init();
    McFlow_StartAutoSave();
}
int RealSaveStep() {
    if (McFlow_Update()) return 1;
    McFlow_Term();
    return 0;
}
void RealMsgWin(int open) { open ? MsgWin_Open() : MsgWin_Close(); }
void RealIconWin(int open) { open ? IconWin_Open() : IconWin_Close(); }
void RealFadeOut() { ColorFade_StartOut(0, 0, 0, 20); }

const MainMenuNeighbours kReal = {Clip_Goto,
                                  Clip_GotoLabel,
                                  RealPlaySe,
                                  RealVoice,
                                  RealVoiceStat,
                                  Rand_Range,
                                  RealUnlockSave,
                                  RealSaveStep,
                                  Port_LobbyWantsScreen,
                                  PortScreen_Set,
                                  RealMsgWin,
                                  RealIconWin,
                                  RealFadeOut,
                                  Port_GameProfileEnglish};
MainMenuNeighbours sN = kReal;

MainMenu *M() { return gMainMenu.get(); }
SaveData *S() { return gSaveData.get(); }
bool AllTokens() { return S() && (S()->unlockFlags & kAllTokens) == kAllTokens; }

// top is the item just before the first plate, hence the + 1. With 11 items, top 10 and cursor 0
// give 11 % 11 = 0, the first item.
s32 Highlighted(const MainMenu *m) {
    if (m->itemCount <= 0) return 0;
    return m->items[(m->cursor + m->top + 1) % m->itemCount];
}

// An entry without a line sets voiceLine to -1 and starts no voice.
void Describe(MainMenu *m) {
    const s32 line = MainMenu_EntryLine(Highlighted(m), m->guide);
    m->voiceLine = line;
    if (line >= 0) sN.voice(m->subtitles, line);
}

void Confirm(MainMenu *m) {
    const s32 id = Highlighted(m);
    if (gProgress.get()) gProgress->mode = MainMenu_EntryMode(id);
    if (id == kMenuTagTeam) sN.setScreen(PORT_SCREEN_TAG);
    if (id == kMenuOnline) sN.setScreen(PORT_SCREEN_MKO);
    // Whole-program test runs follow the menus by this line.
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(MainMenuChoseMode, static_cast<int>(MainMenu_EntryMode(id)));
    if (SaveData *s = S()) s->unkA0C = s->unkA0C + 1 >= kMenuCounterWrap ? 0 : s->unkA0C + 1;
    // Leaving is left to the shared loop: the Input hook sees the confirmed flag and copies this
    // timer to the screen.
    m->flags |= kMainMenuLeaves | kMainMenuConfirmed;
    m->timer = 15;
    sN.gotoLabel(m->flash, "fl_out");
    MainMenu_PlateGoto(0, "fl_ok");
    sN.playSe(1, 1);
}

void Cancel(MainMenu *m, s32 *result) {
    sN.gotoLabel(m->flash, "fl_cancel");
    sN.iconWin(0);
    sN.msgWin(0);
    sN.fadeOut();
    *result = 0;
    sN.playSe(1, 2);
}

// The highlight moves over plates 0 to 3, and the carousel turns only when it would pass an end.
// With 12 items, top 11 and cursor 3, a step on keeps the cursor at 3, makes top 0 and leaves 11
// in extra.
void Step(MainMenu *m, bool next) {
    // MainMenu_PlateGoto works on the current cursor, so the old plate has to be switched off
    // before the cursor changes and the new one on afterwards.
    MainMenu_PlateGoto(0, "fl_off_start");
    m->iconTimer = m->iconFrame = 0;
    const s32 n = m->itemCount;
    if (!next) {
        if (--m->cursor < 0) {
            m->cursor = 0;
            sN.gotoLabel(m->flash, "fl_menu_down");
            // Adding n keeps the value from going negative: top 0 of 12 becomes 11, and extra (11
            // + 6) % 12 = 5.
            m->top = (m->top - 1 + n) % n;
            m->extra = (m->top + 6) % n;
        }
    } else if (++m->cursor > 3) {
        m->cursor = 3;
        sN.gotoLabel(m->flash, "fl_menu_up");
        m->extra = m->top;
        m->top = (m->top + 1) % n;
    }
    MainMenu_PlateGoto(0, "fl_on_start");
    m->guide = static_cast<s32>(sN.rand(4));
    // A step during the greeting cancels its follow-up, which would otherwise talk over the new
    // description.
    sGreetingPending = false;
    Describe(m);
    sN.playSe(1, 0);
}

// The hidden sequence; true while both shoulder buttons hold ordinary input off.
bool HiddenSequence() {
    const Pad &pad = gPad[0];
    // Letting go of either shoulder button starts the sequence over.
    if ((pad.held & kRawShoulders) != kRawShoulders) {
        sUnlockStep = 0;
        return false;
    }
    // Only a fresh press is judged. After the fifth step nothing more happens until the shoulders
    // are released, but ordinary input stays off.
    if (!(pad.pressed & kRawOthers) || sUnlockStep >= 5) return true;
    const u32 held = pad.held & kRawOthers;
    const u32 want = kUnlockMasks[sUnlockStep];
    // The buttons held must match the step exactly. For the last step left alone is part of the
    // mask, so it neither advances nor resets.
    if (held == want) {
        if (++sUnlockStep == 5) {
            // Read before the save, which may add tokens: the loops are started only if they were
            // not all there already.
            const bool hadAll = AllTokens();
            if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(MainMenuUnlockCode);
            sN.unlockSave();
            if (!hadAll) MainMenu_StartTokenLoops();
            sN.playSe(1, 1);
            sUnlockSaving = 1;
        }
    } else if (held & ~want) {
        // A wrong button starts over, but up alone already counts as the first step. Up still held
        // when down is pressed gives both together and falls back to 0, so each button must be
        // released before the next.
        sUnlockStep = held == kUnlockMasks[0] ? 1 : 0;
    }
    return true;
}

// Test drivers: each writes the game-side bits of pad 0.
void RunDrivers(MainMenu *m) {
    // MainMenu_Input calls this before it reads the pad, so bits set here count in the same frame.
    // Outside a render test nothing is touched.
    if (!Port_EnvOn(Sw::RenderTest)) return;
    const s32 f = sDriverFrames++;
    Pad &pad = gPad[0];
    if (Port_EnvOn(Sw::MainMenuTagTest)) {
        if (f == 400) Port_TagUiCaptureRequest(1);
        if (f == 430 && Port_EnvOn(Sw::TagMenuCapture)) pad.gamePressed |= kGameCross;
    }
    if (Port_EnvOn(Sw::MainMenuReview) && !sReviewLogged) {
        if (Highlighted(m) != kMenuOnline) {
            // One step every 18 frames from frame 90 on: 90, 108, 126 and so forth.
            if (f >= 90 && (f - 90) % 18 == 0) pad.gameRepeat |= kGameDown;
            // Keeps the last frame on which another entry was highlighted, so the capture comes 60
            // frames after the online entry was reached.
            sReviewFrame = f;
        } else if (f - sReviewFrame >= 60) {
            Port_TagUiCaptureRequest(1);
            TEST_LINE(MainMenuReviewOnline, static_cast<int>(32 + m->guide), sN.english() ? 1 : 0);
            sReviewLogged = true;
        }
    }
    if (Port_EnvOn(Sw::TagVideoTest) && f >= 90 && (f - 90) % 18 == 0) {
        // The HUD recording runs from the options screen; once it is done the online entry.
        const bool toOptions = Port_EnvOn(Sw::TagRecordHud) && !sHudRecorded;
        const s32 goal = toOptions ? kMenuOptions : kMenuOnline;
        if (Highlighted(m) != goal) {
            pad.gameRepeat |= kGameDown;
        } else if (++sDriverHits == 4) {
            pad.gamePressed |= kGameCross;
            if (toOptions) sHudRecorded = true;
            TEST_LINE(TagVideoMainMenuChoice, toOptions ? "Options" : "Morvast Kelvoro Online");
        }
    }
}

// Every line of a text block, each copied within the block: its extent bounds the copy.
struct Line {
    const u16 *text;
    u32 units;  // without the terminator
};
// A line the table does not have gives a null text and length 0, which MainMenu_BuildMessages
// turns into an empty line.
Line SourceLine(GAddr table, int n) {
    const u16 *t = TextBlock_Line(table, n);
    Line l = {t, 0};
    if (t)
        while (t[l.units]) l.units++;
    return l;
}

// The shared frame loop's hooks.
struct Visit {
    int section;
    s32 result;
};
// Points at a local of MainMenu_Run, so it is null outside a run.
MenuScreen *sScreen;
void SetUp(void *ctx) { MainMenu_Init(static_cast<Visit *>(ctx)->section); }
void Update(void *) { MainMenu_Update(); }
void Draw(void *) {
    MainMenu_Draw();
    // The save moves on from the draw hook, one step a frame, because MainMenu_Input is not called
    // while it runs.
    if (sUnlockSaving == 1 && !sN.saveStep()) sUnlockSaving = 0;
}
void Input(void *ctx) {
    Visit *v = static_cast<Visit *>(ctx);
    MainMenu *m = M();
    if (!(m->flags & kMainMenuGreeted) && ColorFade_IsInDone() && (m->flash->flags & kFlashInput)) {
        m->flags |= kMainMenuGreeted;
        m->guide = static_cast<s32>(sN.rand(4));
        const s32 line = (AllTokens() ? 60 : 12) + m->guide;
        m->voiceLine = line;
        sGreetingPending = true;
        sN.voice(m->subtitles, line);
    }
    if (!(m->flags & kMainMenuConfirmed) && !sUnlockSaving) MainMenu_Input(&v->result);
    if ((m->flags & kMainMenuConfirmed) && sScreen) {
        // MainMenu_Init reads this word on the next visit to put the same entry under the cursor.
        Progress_MenuWords()[1] = Highlighted(m);
        sScreen->confirmed = 1;
        sScreen->timer = m->timer;
    }
}
void TearDown(void *) { MainMenu_Term(); }
int Result(void *ctx) { return static_cast<Visit *>(ctx)->result; }

}  // namespace

const u16 *MainMenu_OnlineDescription(int n) { return reinterpret_cast<const u16 *>(kOnline[n & 3].text); }
int MainMenu_OnlineDescriptionUnits(int n) { return kOnline[n & 3].units; }

s32 MainMenu_EntryMode(s32 id) { return id >= 0 && id < 12 ? kEntries[id].mode : 4; }
s32 MainMenu_EntryLine(s32 id, s32 guide) {
    if (id < 0 || id >= 12 || kEntries[id].line < 0) return -1;
    return kEntries[id].line + guide;
}
s32 MainMenu_EntryIcon(s32 id) { return id >= 0 && id < 12 ? kEntries[id].icon : 0; }

void MainMenu_PlateGoto(int, const char *label) {
    MainMenu *m = M();
    if (!m) return;
    char name[32];
    // The plate names start at 2 for cursor 0, so cursor 3 is mc_menu_plate_5. The first parameter
    // is not used.
    std::snprintf(name, sizeof name, "mc_menu_plate_%d", static_cast<int>(m->cursor) + 2);
    sN.clipGoto(m->flash, name, label);
}

void MainMenu_StartTokenLoops() {
    MainMenu *m = M();
    if (!m) return;
    for (int n = 1; n <= 7; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_ch_a_zv_%d", n);
        sN.clipGoto(m->flash, name, "fl_loop");
    }
}

GAddr MainMenu_BuildMessages(GAddr table) {
    const u32 room = table ? Heap_BytesFrom(table) : 0;
    if (room < 4) return 0;
    u32 count;
    std::memcpy(&count, Port_Ptr<u8>(table), 4);
    if (count < 36 || count > 256) return 0;
    // Sized from the data: each line's own length, read inside the source block.
    u32 size = 4 * (1 + count);
    for (u32 n = 0; n < count; n++) {
        const u32 units = n >= 32 && n <= 35 ? static_cast<u32>(MainMenu_OnlineDescriptionUnits(n - 32))
                                             : SourceLine(table, static_cast<int>(n)).units + 1;
        // Rounds the bytes up to a multiple of 4: 43 units are 86 bytes and take 88. The second
        // pass must round the same way, or it would write past the block.
        size += (2 * units + 3) & ~3u;
    }
    const GAddr copy = Heap_Alloc(size, 16, 0, kHeapAny);
    if (!copy) return 0;
    u8 *out = Port_Ptr<u8>(copy);
    std::memcpy(out, &count, 4);
    u32 at = 4 * (1 + count);
    for (u32 n = 0; n < count; n++) {
        std::memcpy(out + 4 * (1 + n), &at, 4);
        const u16 *src;
        u32 units;
        if (n >= 32 && n <= 35) {
            src = MainMenu_OnlineDescription(static_cast<int>(n - 32));
            units = static_cast<u32>(MainMenu_OnlineDescriptionUnits(static_cast<int>(n - 32)));
        } else {
            const Line l = SourceLine(table, static_cast<int>(n));
            src = l.text;
            units = l.units + 1;
        }
        const u32 bytes = (2 * units + 3) & ~3u;
        // The zeros supply the terminator and the padding, as only units - 1 are copied.
        std::memset(out + at, 0, bytes);
        if (src) std::memcpy(out + at, src, 2 * (units - 1));
        at += bytes;
    }
    return copy;
}

// Converts UTF-8 to UTF-16 behind a leading 0xFEFF and breaks lines at blanks. Text that does not
// fit is cut; the result is the length without the terminator, and a null text gives only the
// mark.
int MainMenu_TagText(const char *utf8, u16 *out, int room) {
    constexpr int kMaxUnits = 252;  // with the terminator
    constexpr int kLine = 30;
    const int limit = room < kMaxUnits ? room : kMaxUnits;
    if (limit <= 0) return 0;
    int n = 0;
    auto put = [&](u16 u) {
        // Keeps one unit free for the terminator, so a limit of 252 stores at most 251.
        if (n + 1 >= limit) return false;
        out[n++] = u;
        return true;
    };
    put(0xFEFF);
    int lineStart = n, lastBlank = -1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8 ? utf8 : "");
    while (*p) {
        u32 c = *p;
        // The lead byte tells how many bytes follow: 0xC3 >> 5 is 6, so one. Stray continuation
        // bytes and leads from 0xF8 up give -1 and become 0xFFFD.
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0) {
            c = 0xFFFD, p++;
        } else {
            // Leaves the lead byte's own bits: 0xC3 gives 3, and with 0xB1 behind it (3 << 6) |
            // 0x31 = 0xF1.
            c &= more ? 0x3Fu >> more : 0x7F;
            p++;
            for (int i = 0; i < more; i++, p++) {
                if ((*p & 0xC0) != 0x80) {  // a cut sequence: never read past it
                    c = 0xFFFD;
                    break;
                }
                c = (c << 6) | (*p & 0x3F);
            }
        }
        bool ok;
        if (c >= 0x10000) {
            // Room for both halves is tested first, so a pair is never split. 0x1F600 becomes
            // 0xD83D and 0xDE00.
            ok = n + 2 < limit && put(static_cast<u16>(0xD800 + ((c - 0x10000) >> 10))) &&
                 put(static_cast<u16>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            ok = put(static_cast<u16>(c));
        }
        if (!ok) break;
        if (c == ' ') lastBlank = n - 1;
        if (c == '\n') lineStart = n, lastBlank = -1;
        // Past 30 units the line is broken at its last blank, which turns into the line break in
        // place, so the length does not change. A longer word without a blank before it stays
        // whole.
        if (n - lineStart > kLine && lastBlank >= lineStart) {
            out[lastBlank] = '\n';
            lineStart = lastBlank + 1;
            lastBlank = -1;
        }
    }
    out[n] = 0;
    return n;
}

void MainMenu_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(MainMenu), 16, 0, kHeapAny);
    std::memset(Port_Ptr<MainMenu>(a), 0, sizeof(MainMenu));
    gMainMenu = GamePtr<MainMenu>{a};
    MainMenu *m = M();
    sDriverFrames = sDriverHits = sReviewFrame = 0;
    sReviewLogged = false;
    sGreetingPending = false;

    m->pack = MenuPack_Entry(MenuArc_Load(1), section);
    m->res = m->pack ? Sprite_Unpack(m->pack, 0, 0, nullptr) : 0;
    const GAddr texFile = MenuPack_TexFile(m->res, kMenuResTex);
    // Slots 10, 11, 14, 15 and 20 to 23 are not filled below and stay 0 from the memset.
    for (int k = 0; k < 8; k++) m->tex[k] = MenuPack_TexEntry(texFile, k);
    // Label sheets: two 512 x 256 entries each, eight 32-row labels an entry.
    const GAddr labelOff = MenuPack_TexFile(m->res, kMenuResLabelOff);
    const GAddr labelOn = MenuPack_TexFile(m->res, kMenuResLabelOn);
    for (int k = 0; k < 2; k++) {
        m->tex[8 + k] = MenuPack_TexEntry(labelOff, k);
        m->tex[12 + k] = MenuPack_TexEntry(labelOn, k);
    }
    const GAddr icons = MenuPack_TexFile(m->res, kMenuResIcons);
    for (int k = 0; k < 4; k++) m->tex[16 + k] = MenuPack_TexEntry(texFile, 8 + k);
    // Two guide picture groups, each one of three variants.
    for (int g = 0; g < 2; g++) {
        // Drawn for each group on its own, so the two pictures combine differently from visit to
        // visit.
        const int variant = static_cast<int>(sN.rand(3));
        const GAddr pics = MenuPack_TexFile(m->res, (g ? kMenuResGroupB : kMenuResGroupA) + variant);
        for (int k = 0; k < 8; k++) m->tex[24 + 8 * g + k] = MenuPack_TexEntry(pics, k);
    }
    m->bg = MenuPack_TexFile(m->res, kMenuResBg);
    m->subtitles = MenuPack_Entry(m->res, kMenuResSubtitles);
    // The clip is given the address of the texture slots, which is why they are filled before it
    // is created.
    Flash_Create(m->flash, MenuPack_Entry(m->res, kMenuResClip), Port_Addr(m->tex));
    // Without its clip the screen would never take input: stop as for a game file that is missing.
    if (!m->flash->root) Menu_DataStop("main menu", section);
    Flash_Play(m->flash, 1);

    IconWin_Init(MenuPack_Entry(m->res, kMenuResIconPack), icons);
    IconWin_Open();
    m->msgText = MenuPack_Entry(m->res, kMenuResMsgText);
    // Outside English, or if the rebuild fails, this is 0 and the window uses the pack's own
    // table.
    sOnlineDescriptions = sN.english() ? MainMenu_BuildMessages(m->msgText) : 0;
    if (sOnlineDescriptions) m->msgText = sOnlineDescriptions;
    MsgWin_Init(MenuPack_Entry(m->res, kMenuResMsgPack), m->msgText, 1);
    MsgWin_Open();

    m->itemCount = 0;
    for (s32 id : kCarousel) m->items[m->itemCount++] = id;
    if (AllTokens()) m->items[m->itemCount++] = kMenuWish;

    int runs;
    const PortLabelRun *off = MainMenu_RunsOff(&runs);
    PortMainMenu_WriteRuns(m->tex[9], off, runs);
    const PortLabelRun *on = MainMenu_RunsOn(&runs);
    PortMainMenu_WriteRuns(m->tex[13], on, runs);

    char english[] = "Build two teams for simultaneous battles with players and CPU fighters.";
    char translated[1024];
    const char *text = Port_TrLine(english, translated, sizeof translated) ? translated : PortOnline_Text(english);
    MainMenu_TagText(text, sTagText, static_cast<int>(sizeof sTagText / sizeof sTagText[0]));

    // Starting at the last item puts the first one under cursor 0. The loop below does the same
    // for the entry chosen last: found at 4 it sets top 3, found at 0 it wraps to the last index.
    m->top = m->itemCount - 1;
    const s32 last = Progress_MenuWords()[1];
    for (s32 k = 0; k < m->itemCount; k++)
        if (m->items[k] == last) m->top = k == 0 ? m->itemCount - 1 : k - 1;
    m->extra = (m->top + 6) % m->itemCount;
    m->voiceLine = -1;
    for (s32 &b : m->blink) b = static_cast<s32>(sN.rand(32));
    if (Port_EnvOn(Sw::RenderTest)) {
        TEST_LINE(MainMenuEntryCount, static_cast<int>(m->itemCount));
        if (Port_EnvOn(Sw::MainMenuTagTest))
            for (s32 k = 0; k < m->itemCount; k++)
                if (m->items[k] == kMenuTagTeam) m->top = k == 0 ? m->itemCount - 1 : k - 1;
        if (Port_EnvOn(Sw::MainMenuReview)) {
            char list[sizeof m->items / sizeof m->items[0] * 12] = "";
            size_t at = 0;
            // snprintf returns the length it wanted even when it cuts, so at is tested before the
            // remaining room is worked out.
            for (s32 k = 0; k < m->itemCount && at < sizeof list; k++)
                at += std::snprintf(list + at, sizeof list - at, " %d", static_cast<int>(m->items[k]));
            TEST_LINE(MainMenuEntries, list);
        }
    }
}

// The message window is closed before the rebuilt table it was given is freed, and the record goes
// last because the clip lives inside it.
void MainMenu_Term() {
    MainMenu *m = M();
    if (!m) return;
    MsgWin_Term();
    if (sOnlineDescriptions) Heap_Free(sOnlineDescriptions);
    sOnlineDescriptions = 0;
    IconWin_Term();
    Flash_Destroy(m->flash);
    if (m->res) Heap_Free(m->res);
    Heap_Free(Port_Addr(m));
    gMainMenu = GamePtr<MainMenu>();
}

void MainMenu_Update() {
    MainMenu *m = M();
    // The follow-up waits for voice status 5, then describes the highlighted entry with a newly
    // drawn guide. Clearing the flag makes it happen once.
    if ((m->flags & kMainMenuGreeted) && sGreetingPending && sN.voiceStat() == 5) {
        sGreetingPending = false;
        m->guide = static_cast<s32>(sN.rand(4));
        Describe(m);
    }
    Flash_Advance(m->flash);
}

void MainMenu_Input(s32 *result) {
    MainMenu *m = M();
    if (!m || !(m->flash->flags & kFlashInput)) return;
    RunDrivers(m);
    // While the shoulders are held, the lobby's shortcut and the first highlight wait as well.
    if (HiddenSequence()) return;
    // Leaves as if an online entry had been confirmed, without touching the cursor; 80 is the mode
    // of entries 4 and 11 in kEntries.
    if (!(m->flags & kMainMenuConfirmed) && sN.lobbyWantsScreen()) {
        sN.setScreen(PORT_SCREEN_MKO);
        m->flags |= kMainMenuLeaves | kMainMenuConfirmed;
        m->timer = 15;
        if (gProgress.get()) gProgress->mode = 80;
        sN.gotoLabel(m->flash, "fl_out");
        return;
    }
    if (!(m->flags & kMainMenuHighlight)) {
        MainMenu_PlateGoto(0, "fl_on_start");
        if (AllTokens()) MainMenu_StartTokenLoops();
        m->flags |= kMainMenuHighlight;
    }
    const u32 pressed = gPad[0].gamePressed, repeat = gPad[0].gameRepeat;
    // One action a frame: up wins over down, a direction over cross, and cross over triangle.
    if (repeat & kGameUp) Step(m, false);
    else if (repeat & kGameDown) Step(m, true);
    else if (pressed & kGameCross) Confirm(m);
    else if (pressed & kGameTriangle) Cancel(m, result);
}

// Leaves a net session that is still open before the menu starts. The result begins at 1, and the
// sequence's state is reset here because it is static and would otherwise survive from the last
// visit.
int MainMenu_Run(int section) {
    if (Port_NetSession()) Port_NetLeave();
    Visit v = {section, 1};
    sUnlockSaving = 0;
    sUnlockStep = 0;
    MenuScreen s = {&v, SetUp, Update, Draw, Input, TearDown, Result, 0, 0};
    sScreen = &s;
    const int r = MenuScreen_Run(&s);
    sScreen = nullptr;
    return r;
}

const u16 *MainMenu_TagTextNow() { return sTagText; }
const MainMenuNeighbours &MainMenu_Neighbours() { return sN; }
void MainMenu_SetNeighboursForTest(const MainMenuNeighbours *n) { sN = n ? *n : kReal; }
// Drops the addresses without freeing the blocks, so a test that still has a menu open should call
// MainMenu_Term first.
void MainMenu_ResetForTest() {
    gMainMenu = GamePtr<MainMenu>();
    sUnlockStep = sUnlockSaving = 0;
    sOnlineDescriptions = 0;
    sGreetingPending = false;
    sDriverFrames = sDriverHits = sReviewFrame = 0;
    sReviewLogged = sHudRecorded = false;
    std::memset(sTagText, 0, sizeof sTagText);
}
s32 MainMenu_UnlockStep() { return sUnlockStep; }
s32 MainMenu_UnlockSaving() { return sUnlockSaving; }
const u32 *MainMenu_UnlockMasks() { return kUnlockMasks; }
