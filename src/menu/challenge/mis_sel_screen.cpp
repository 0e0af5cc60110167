// The mission select screen: its section of the challenge archive, drawing, the frame loop and
// the test fixtures (a mission's details, the tables listing, a mission set up without a pick).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_screen.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Resource entries of the section.
enum : int {
    kResClip = 1,
    kResTexA = 3,
    kResBg = 4,
    kResTexB = 5,
    kResIconWin = 7,
    kResIconTex = 8,
    kResDefs = 10,
    kResOpps = 11,
    kResChips = 15,
    kResSubtitles = 17,
    kResText = 18,
};
constexpr int kTexSlots = 39, kTexASlots = 19;
constexpr int kMenuPage = 29;
constexpr int kGuide = 1;
// Both rank strips have square cells, one per rank: rank 2 spans 64 to 96 in the small strip and
// 128 to 192 in the big one.
constexpr int kRankCell = 32, kBigRankCell = 64;

constexpr UbScriptRow kScript[] = {{1, 51, 0, kUbScriptEnd}, {2, 53, 0, kUbScriptEnd}};

struct Screen {
    GAddr pack, res, text, subtitles, bg, chips;
    // The movie is created with the address of this table, so the table has to stay in place until
    // the movie is destroyed.
    GAddr tex[kTexSlots];
    Flash flash[1];
    UbVoice voice;
    UbGuides guides;
    s32 talker;
};
Screen sS;

// Writes the lowest digit to clip number first and works upwards, so 12 over two clips gives 2 to
// the first and 1 to the second. Unused places show 0, and digits beyond count are dropped.
void Digits(const char *fmt, int first, int count, s32 value) {
    for (int d = 0; d < count; d++) {
        char name[32];
        std::snprintf(name, sizeof name, fmt, first + d);
        const s32 digit = value % 10;
        value /= 10;
        // The digit strip has cells 16 wide and 32 high, so a 7 takes 112 to 128.
        Clip_Uv(name, digit * 16, 0, digit * 16 + 16, 32);
    }
}

// Hands out one line of the text table with its length in 16-bit units, not counting the closing
// zero. A null line passes through with length 0.
const u16 *Line(void *, int line, int *len) {
    const u16 *s = TextBlock_Line(sS.text, line);
    *len = 0;
    while (s && s[*len]) ++*len;
    return s;
}

void HUpdate(void *) { Flash_Advance(sS.flash); }
void HVoice(void *) {
    UbVoice_Step(&sS.voice, kScript, 2, sS.subtitles, &sS.talker, (gPad[0].gamePressed & kUbConfirm) != 0);
}
void HInput(void *) {
    // The pad is ignored until the movie itself raises its input flag.
    if (!(sS.flash->flags & kFlashInput)) return;
    MisSel_Input(gPad[0].gamePressed, gPad[0].gameRepeat);
    if (gMisSel.voiceReq) {
        // The request moves to the voice state and is cleared here, so one request is not handed
        // over again on the next frame.
        sS.voice.request = gMisSel.voiceReq;
        gMisSel.voiceReq = 0;
    }
}
bool HPending(void *) { return sS.voice.request != 0; }

void Draw() {
    MisSel &m = gMisSel;
    const UbSave *save = UbSave_Get();
    Clip_Use(sS.flash);
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (sS.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sS.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(sS.flash, &sS.guides, 0, kGuide, sS.voice.line >= 0 && sS.voice.request != 0);
    Clip_Use(sS.flash);
    Digits("mc_pt_suji%02d", 0, 2, m.pageCount);
    // Pages count from 0 inside and from 1 on screen.
    Digits("mc_pt_suji%02d", 2, 2, m.page + 1);
    Clip_Show("mc_yajirusi_l", MisSel_LeftArrow());
    Clip_Show("mc_yajirusi_r", MisSel_RightArrow());
    for (int row = 0; row < kMisPerPage; row++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_window_plate%02d", row + 1);
        const s32 mission = kMisPerPage * m.page + row;
        const bool held = mission < m.data.def.count;
        Clip_Show(plate, held);
        // Rows past the last mission are hidden and skipped, so the save is not read for missions
        // that do not exist.
        if (!held) continue;
        const s32 rank = save ? save->mission[mission].rank : 0;
        // A rank outside 0 to 4 falls back to 0, which keeps the cell within the five that are
        // used.
        const s32 r = rank < 0 || rank > 4 ? 0 : rank;
        Clip_Uv(Clip_Ref(plate, "mc_rankmoji"), r * kRankCell, 0, r * kRankCell + kRankCell, kRankCell);
        if (row == m.cursor) Clip_Uv("mc_rank", r * kBigRankCell, 0, r * kBigRankCell + kBigRankCell, kBigRankCell);
    }
    const MisSelDef *d = m.data.def.At(m.mission);
    Clip_Show("mc_missionkari02", d && d->dpRule != 0);
    // The total is shown times 100 and cut to the nine digits there are clips for: 12345 appears
    // as 001234500.
    if (save && d) Digits("mc_score_suji%02d", 0, 9, save->mission[m.mission].total * 100 % 1000000000);
    Flash_Draw(sS.flash);
    IconWin_Draw();
    Port_MenuPage(0);
}
void HDraw(void *) { Draw(); }

// Returns 1 with the screen ready, or 0 after releasing what was loaded. The caller must not call
// Term after a 0.
int Init(int section) {
    std::memset(&sS, 0, sizeof sS);
    gMisSel = MisSel{};
    sS.voice.line = -1;
    sS.res = UbSection_Unpack(section, &sS.pack);
    UbSection_Textures(sS.res, kResTexA, kResTexB, kTexASlots, sS.tex, kTexSlots);
    sS.bg = MenuPack_TexFile(sS.res, kResBg);
    sS.text = MenuPack_Entry(sS.res, kResText);
    sS.subtitles = MenuPack_Entry(sS.res, kResSubtitles);
    sS.chips = MenuPack_Entry(sS.res, kResChips);
    const GAddr defs = MenuPack_Entry(sS.res, kResDefs), opps = MenuPack_Entry(sS.res, kResOpps);
    // The definitions run up to the opponents' table.
    const u32 defBytes = defs && opps > defs ? opps - defs : 0;
    const int read = defs && opps &&
                     MisData_Read(Port_Ptr<u8>(defs), defBytes, Port_Ptr<u8>(opps), MenuPack_BytesFrom(opps),
                                  &gMisSel.data);
    const GAddr clip = MenuPack_Entry(sS.res, kResClip);
    // Without readable mission data no movie is made; its root then stays null from the clearing
    // above, and the failure branch relies on that.
    if (clip && read) Flash_Create(sS.flash, clip, Port_Addr(sS.tex));
    if (!clip || !read || !sS.flash->root || !sS.text) {
        Ub_DataFault("mission select", section);
        if (sS.flash->root) Flash_Destroy(sS.flash);
        if (sS.res) Heap_Free(sS.res);
        return 0;
    }
    // Set once nothing can fail any more, because MisSel_TextTable takes this pointer as the sign
    // that the text is loaded.
    gMisSel.flash = sS.flash;
    const UbSave *save = UbSave_Get();
    const UbProgress *u = Ub_Progress();
    gMisSel.pageCount = Mis_PageCount(save ? save->pages : 1, gMisSel.data.def.count);
    // The remembered page and row are used when they are still in range, otherwise the first. The
    // page count has to be known before this test.
    gMisSel.page = u && u->missionPage >= 0 && u->missionPage < gMisSel.pageCount ? u->missionPage : 0;
    gMisSel.cursor = u && u->misRow >= 0 && u->misRow < kMisPerPage ? u->misRow : 0;
    gMisSel.mission = kMisPerPage * gMisSel.page + gMisSel.cursor;
    Flash_Play(sS.flash, 1);
    UbGuides_Init(&sS.guides);
    IconWin_Init(MenuPack_Entry(sS.res, kResIconWin), MenuPack_TexFile(sS.res, kResIconTex));
    IconWin_Open();
    return 1;
}

// The icon window and the movie go before the archive they were built from. Clearing the pointer
// makes MisSel_TextTable answer 0 again.
void Term() {
    IconWin_Term();
    Flash_Destroy(sS.flash);
    if (sS.res) Heap_Free(sS.res);
    gMisSel.flash = nullptr;
}

// The fixtures, under "KRV_RENDER_TEST" only: -1 none, else the screen's answer.
int Fixtures() {
    if (!Port_EnvOn(Sw::RenderTest)) return -1;
    if (Port_EnvOn(Sw::MissionTableTest)) {
        s32 chips = 0;
        // Copied out as bytes, so the entry needs no particular alignment.
        if (sS.chips) std::memcpy(&chips, Port_Ptr<u8>(sS.chips), 4);
        u32 header = 0;
        if (sS.text) std::memcpy(&header, Port_Ptr<u8>(sS.text), 4);
        const MisTextSource text{Line, header, nullptr};
        MisSel_PrintTables(gMisSel.data, gMisSel.pageCount, chips < 0 ? 0 : chips, text);
        Port_ExitFlushed(ExitStatus::Ok);
    }
    if (Port_EnvOn(Sw::MissionTest)) {
        const int r = MisSel_FixtureMission(Port_GetEnv(Sw::MissionTest));
        if (r < 0) Port_ExitFlushed(ExitStatus::TestInputOutOfRange);
        return r;
    }
    if (const char *v = Port_GetEnv(Sw::MissionViewTest)) {
        const int n = std::atoi(v);
        if (n >= 0 && n < kUbMissions && n < gMisSel.data.def.count) {
            // The index splits into page and row, as Init joins them: mission = kMisPerPage * page
            // + row.
            gMisSel.mission = n;
            gMisSel.page = n / kMisPerPage;
            // The page count goes to its maximum so the chosen page is within it whatever the save
            // has opened.
            gMisSel.pageCount = kMisPagesMax;
            gMisSel.cursor = n % kMisPerPage;
            gMisSel.level = 1;
            char label[40];
            // Labels count from 01, so row 0 plays fl_mission_01_in. The function still returns -1
            // afterwards, and the normal loop runs on this mission.
            std::snprintf(label, sizeof label, "fl_mission_%02d_in", static_cast<int>(gMisSel.cursor + 1));
            Ub_Sn().gotoLabel(sS.flash, label);
        }
    }
    return -1;
}

}  // namespace

GAddr MisSel_TextTable() { return gMisSel.flash ? sS.text : 0; }

int MisSel_Run(int section) {
    if (!Init(section)) return 0;
    const int fixed = Fixtures();
    // Zero is a valid fixture answer too; just the negative value means that the screen should
    // open.
    if (fixed >= 0) {
        Term();
        Dma_ResetBuffers();
        return fixed;
    }
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengeMissionsOpened);
    gMisSel.result = 0;
    const UbScreenHooks h = {nullptr, HUpdate, HVoice, HDraw, HInput, HPending, nullptr, nullptr,
                             sS.flash, &gMisSel.flags, &gMisSel.timer};
    UbScreen_Loop(&h);
    int r = gMisSel.result;
    // The battle is set up before Term, while the mission archive is still in memory, and its
    // answer replaces the result.
    if (r == 1) r = MisSel_SetupBattle();
    Term();
    Dma_ResetBuffers();
    return r;
}
