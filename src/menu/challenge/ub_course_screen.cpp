// The course list screen: its own data file, the five course windows with their saved ranks, the
// highlighted course's foes and bests, and the frame loop over the list's rules.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_screen.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/text_box.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Shows the course list and returns 1 once a course's battle is set up, or 0 to go back.
// UbzSel_Run loads everything through Init, hands the hooks to UbScreen_Loop and tears down with
// Term. Two static blocks carry the state: sS owns the loaded file, clip and voice, while gUbzSel
// holds the rules' cursor, result and loop flags. Input changes gUbzSel, and Draw reads it afresh
// each frame to pick foes, ranks and times.
constexpr s32 kCourseFileOffset = 28;  // from the menus' base file
// Resource entries of the course file.
enum : int {
    kResClip = 1,
    kResIconTex = 2,
    kResTex = 3,  // this port's choice: the clip's textures
    kResBg = 4,
    kResChips = 6,
    kResIconWin = 7,
    kResCourses = 8,
    kResFoes = 9,
    kResText = 10,
    kResSubtitles = 11,  // this port's choice
};
constexpr int kTexSlots = 25;
// Foe 0 uses texture slot 15 and foes 1 to 7 use slots 18 to 24, all below kTexSlots.
constexpr int kFoeSlot[kUbCourseFoes] = {15, 18, 19, 20, 21, 22, 23, 24};
constexpr int kMenuPage = 25;
constexpr int kGuide = 1;
constexpr s32 kCourseLine = 323;
constexpr s32 kRankCell = 32, kBigRankCell = 64, kRankMax = 4;

constexpr UbScriptRow kScript[] = {{2, 53, 0, kUbScriptEnd}};

// Init and Term clear this struct with memset, so its fields must stay plain data. The text,
// subtitle, background and chip addresses come from the block in res and end with it.
struct Screen {
    GAddr res, text, subtitles, bg, chips;
    s32 chipCount;
    GAddr tex[kTexSlots];
    Flash flash[1];
    UbVoice voice;
    UbGuides guides;
    s32 talker;
    TextBox box[kUbCourseCount];
    bool windows;  // the icon window is open
};
Screen sS;

// Pack entries count from 1 here, so chip 0 is entry 1. A negative entry or a file without chips
// gives 0, which leaves the foe slot empty.
GAddr Chip(s32 entry) {
    if (!sS.chips || entry < 0) return 0;
    const GAddr file = MenuPack_TexFile(sS.chips, entry + 1);
    return file ? MenuPack_TexEntry(file, 0) : 0;
}

// Fills the digit clips from the units upward: minutes 37 with first 2 puts 7 on clip 02 and 3 on
// clip 03. Digits beyond count are dropped. The value must not be negative, or the texture offsets
// would be too.
void Digits(const char *fmt, int first, int count, s32 value) {
    for (int d = 0; d < count; d++) {
        char name[32];
        std::snprintf(name, sizeof name, fmt, first + d);
        const s32 digit = value % 10;
        value /= 10;
        Clip_Uv(name, digit * 16, 0, digit * 16 + 16, 32);
    }
}

// A rank above 4 has no cell in the rank texture, so it falls back to cell 0.
s32 Rank(const UbSaveBest &b) { return b.rank > kRankMax ? 0 : b.rank; }

void Draw() {
    const UbzSel &z = gUbzSel;
    const UbSave *save = UbSave_Get();
    Flash *f = sS.flash;
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (sS.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sS.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(f, &sS.guides, 0, kGuide, sS.voice.line >= 0 && sS.voice.request != 0);
    Clip_Use(f);
    for (int c = 0; c < kUbCourseCount; c++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_window_plate%02d", c + 1);
        const FlashRef text = Clip_Ref(plate, "mc_window_text");
        TextBox_AttachLine(f, &text, 0, 0, kCourseLine + c, &sS.box[c]);
        const s32 r = save ? Rank(save->bestC[c]) : 0;
        Clip_Uv(Clip_Ref(plate, "mc_rankmoji"), r * kRankCell, 0, r * kRankCell + kRankCell, kRankCell);
    }
    // The clip was created with the address of sS.tex, so the slots are refilled before Flash_Draw
    // to follow the cursor.
    for (int i = 0; i < kUbCourseFoes; i++) sS.tex[kFoeSlot[i]] = Chip(UbzSel_FoeChip(i, sS.chipCount));
    if (save && z.cursor >= 0 && z.cursor < kUbCourseCount) {
        const UbSaveBest &b = save->bestC[z.cursor];
        const s32 r = Rank(b);
        Clip_Uv("mc_rank", r * kBigRankCell, 0, r * kBigRankCell + kBigRankCell, kBigRankCell);
        Digits("mc_time_suji%02d", 0, 2, b.hours);
        Digits("mc_time_suji%02d", 2, 2, b.minutes);
        Digits("mc_time_suji%02d", 4, 2, b.seconds);
        // The product needs 64 bits: 30,000,000 times 100 already exceeds an s32. The remainder
        // keeps the nine digits there are clips for, so 12,345,678 shows as 234567800.
        const s64 total = static_cast<s64>(b.total < 0 ? 0 : b.total) * 100 % 1000000000;
        Digits("mc_score_suji%02d", 0, 9, static_cast<s32>(total));
    }
    Flash_Draw(f);
    IconWin_Draw();
    Port_MenuPage(0);
}

void HUpdate(void *) { Flash_Advance(sS.flash); }
void HVoice(void *) {
    UbVoice_Step(&sS.voice, kScript, 1, sS.subtitles, &sS.talker, (gPad[0].gamePressed & kUbConfirm) != 0);
}
void HDraw(void *) { Draw(); }
void HInput(void *) {
    if (!(sS.flash->flags & kFlashInput)) return;
    UbzSel_Input(gPad[0].gamePressed, gPad[0].gameRepeat);
    if (gUbzSel.voiceReq) {
        // The request moves from the rules to the voice state and is cleared at its source, so it
        // is handed over once.
        sS.voice.request = gUbzSel.voiceReq;
        gUbzSel.voiceReq = 0;
    }
}
bool HPending(void *) { return sS.voice.request != 0; }

// Also cleans up after a failed Init, so each part is checked first. The clip goes before the
// block that holds its data. The result in gUbzSel survives for UbzSel_Run.
void Term() {
    if (sS.windows) IconWin_Term();
    if (sS.flash->root) Flash_Destroy(sS.flash);
    if (sS.res) Heap_Free(sS.res);
    gUbzSel.flash = nullptr;
    std::memset(&sS, 0, sizeof sS);
}

u32 EntryBytes(GAddr res, int k) {
    const GAddr e = MenuPack_Entry(res, k), next = MenuPack_Entry(res, k + 1);
    if (!e) return 0;
    // An entry's size is the distance to the next one: offsets 0x100 and 0x180 give 0x80. The last
    // entry has no higher neighbour, so the pack works out its size.
    return next > e ? next - e : MenuPack_BytesFrom(e);
}

int Init() {
    std::memset(&sS, 0, sizeof sS);
    gUbzSel = UbzSel{};
    gUbzSel.result = 1;
    // Zero would count as a real line in Draw, so no line is marked with -1 after the memset.
    sS.voice.line = -1;
    const GAddr file = File_LoadSync(Progress_BaseFile() + kCourseFileOffset, 0, 0);
    sS.res = file ? Sprite_Unpack(file, 0, 0, nullptr) : 0;
    if (file) Heap_Free(file);
    const GAddr courses = MenuPack_Entry(sS.res, kResCourses), foes = MenuPack_Entry(sS.res, kResFoes);
    const bool tables = courses && foes &&
                        UbCourseData_Read(Port_Ptr<u8>(courses), EntryBytes(sS.res, kResCourses), Port_Ptr<u8>(foes),
                                          EntryBytes(sS.res, kResFoes), &gUbzSel.data);
    const GAddr tex = MenuPack_TexFile(sS.res, kResTex);
    for (int k = 0; k < kTexSlots; k++) sS.tex[k] = MenuPack_TexEntry(tex, k);
    sS.bg = MenuPack_TexFile(sS.res, kResBg);
    sS.text = MenuPack_Entry(sS.res, kResText);
    sS.subtitles = MenuPack_Entry(sS.res, kResSubtitles);
    sS.chips = MenuPack_Entry(sS.res, kResChips);
    if (sS.chips) std::memcpy(&sS.chipCount, Port_Ptr<u8>(sS.chips), 4);
    const GAddr clip = MenuPack_Entry(sS.res, kResClip);
    if (tables && clip) Flash_Create(sS.flash, clip, Port_Addr(sS.tex));
    // Tables, clip and text are required. A missing background or chip pack only leaves those
    // pictures out, as Draw and Chip test for 0.
    if (!tables || !clip || !sS.flash->root || !sS.text) {
        // This raises the flag that makes Ub_Main go to the main menu instead of the mode chosen
        // for a return of 0.
        Ub_FileFault("course list", Progress_BaseFile() + kCourseFileOffset);
        Term();
        return 0;
    }
    gUbzSel.flash = sS.flash;
    Flash_Play(sS.flash, 1);
    UbGuides_Init(&sS.guides);
    IconWin_Init(MenuPack_Entry(sS.res, kResIconWin), MenuPack_TexFile(sS.res, kResIconTex));
    IconWin_Open();
    sS.windows = true;
    for (TextBox &b : sS.box) TextBox_Init(&b, sS.text, 1);
    return 1;
}

}  // namespace

int UbzSel_Run(int) {
    if (!Init()) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengeCourseOpened);
    const UbScreenHooks h = {nullptr, HUpdate, HVoice,   HDraw,          HInput,        HPending,
                             nullptr, nullptr, sS.flash, &gUbzSel.flags, &gUbzSel.timer};
    UbScreen_Loop(&h);
    int r = gUbzSel.result;
    // A failed battle set-up turns the choice into 0, so Ub_Main does not go on to the fighter
    // pick.
    if (r == 1 && !UbzSel_SetupBattle()) r = 0;
    Term();
    Dma_ResetBuffers();
    return r;
}
