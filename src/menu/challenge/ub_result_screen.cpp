// The challenge result screen after a ranking or course battle: its section of the challenge
// archive, the score's lines, bonuses, rank and money, the reward item, and the frame loop over the
// shared result flow.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_result_flow.h"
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
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// Resource entries of the section.
enum : int {
    kResClip = 1,
    kResTexA = 4,
    kResBg = 5,
    kResTexB = 7,
    kResIconWin = 8,
    kResIconTex = 9,
    kResSubtitles = 11,
    kResText = 12,
    kResPrices = 13,
    kResItemNames = 14,
};
constexpr int kTexSlots = 47, kTexASlots = 24;  // this port's split of the two texture files
constexpr int kMenuPage = 27;
constexpr int kGuide = 1;
constexpr int kIconRanking = 3, kIconCourse = 4;
constexpr s32 kBonusNameLine = 32;
constexpr int kBoxes = 4;

constexpr UbScriptRow kScript[] = {{1, 56, 0, kUbScriptEnd}, {6, 57, 0, kUbScriptEnd}, {14, 61, 0, kUbScriptEnd}};

struct Screen {
    GAddr pack, res, text, subtitles, itemText, bg;
    GAddr tex[kTexSlots];
    Flash flash[1];
    UbResultFlow flow;
    UbPrices prices;
    UbVoice voice;
    UbGuides guides;
    s32 talker;
    TextBox box[kBoxes];
    TextBox itemBox;
    bool windows;  // the icon window is open
};
Screen sS;

// Digits of `value` under `parent`, the lowest in digit 0.
void Digits(const char *parent, const char *fmt, int first, int count, s64 value) {
    if (value < 0) value = 0;
    for (int d = 0; d < count; d++) {
        char name[32];
        std::snprintf(name, sizeof name, fmt, first + d);
        const s32 digit = static_cast<s32>(value % 10);
        value /= 10;
        const FlashRef ref = Clip_Ref(parent, name);
        Clip_Uv(ref, digit * 16, 0, digit * 16 + 16, 32);
    }
}

void Caption(const char *name, s32 u1, s32 v0, s32 v1) { Clip_Uv(name, 0, v0, u1, v1); }

void Lines(Flash *f) {
    const UbScore &s = sS.flow.score;
    for (int k = 0; k < kUbScoreLines; k++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_point_plate%02d", k + 1);
        const bool shown = k < s.lineCount;
        Clip_Show(plate, shown);
        if (!shown) continue;
        Digits(plate, "mc_percent_suji%02d", 0, 5, s.line[k].value);
        Digits(plate, "mc_pt_suji%02d", 0, 6, static_cast<s64>(s.line[k].points) * 100);
        // Only the health line keeps its percent sign.
        Clip_Show(Clip_Ref(plate, "mc_pt_percent"), k == 0);
        if (k > 0) Clip_Uv(Clip_Ref(plate, "mc_bonus_text"), 0, 32 * k, 256, 32 * k + 32);
    }
    const s32 page = sS.flow.page;
    for (int j = 0; j < kUbBonusPerPage; j++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_bonus_plate%02d", j + 1);
        const s32 index = kUbBonusPerPage * (page - 1) + j;
        const bool shown = page > 0 && index >= 0 && index < s.bonusCount;
        Clip_Show(plate, shown);
        if (!shown) continue;
        const FlashRef name = Clip_Ref(plate, "mc_bonus_text");
        if (sS.text) TextBox_AttachLine(f, &name, 0, 0, s.bonus[index].value + kBonusNameLine, &sS.box[1 + j]);
        Digits(plate, "mc_point_suji%02d", 0, 5, static_cast<s64>(s.bonus[index].points) * 100);
    }
}

void Draw() {
    const UbResult &r = gUbResult;
    const UbScore &s = sS.flow.score;
    Flash *f = sS.flash;
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (sS.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sS.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(f, &sS.guides, 0, kGuide, true);
    Clip_Use(f);
    const FlashRef window = Clip_Ref("mc_window_plate01", "mc_window_text1_0");
    if (sS.text) TextBox_AttachLine(f, &window, 0, 0, UbResult_WindowLine(r.kind, r.o.lose), &sS.box[0]);
    Caption("mc_win_text02", 512, 64, 128);
    Caption("mc_win_text03", 512, 64, 128);
    Caption("mc_bonus_title", 256, 128, 160);
    Caption("mc_win_text04", 512, 128, 192);
    Caption("mc_time_text03", 256, 64, 96);
    Caption("mc_time_text02", 256, 32, 64);
    Clip_Show("mc_newrecord_text", r.kind == kUbBonusCourse && r.o.newRecord);
    if (r.kind == kUbBonusCourse) Caption("mc_newrecord_text", 256, 64, 128);
    Lines(f);
    Digits(nullptr, "mc_time_suji%02d", 0, 2, s.clock.hours);
    Digits(nullptr, "mc_time_suji%02d", 2, 2, s.clock.minutes);
    Digits(nullptr, "mc_time_suji%02d", 4, 2, s.clock.seconds);
    Digits(nullptr, "mc_henkan_suji%02d", 0, 6, s.convert);
    const SaveData *save = gSaveData.get();
    Digits(nullptr, "mc_zpoint_suji%02d", 0, 9, save ? save->money : 0);
    Digits(nullptr, "mc_score_suji%02d", 0, 9, static_cast<s64>(s.total) * 100);
    const s32 rank = s.rank < 0 || s.rank > 4 ? 0 : s.rank;
    Clip_Uv("mc_rankmoji_anime", rank * 64, 0, rank * 64 + 64, 64);
    Clip_Show("mc_yajirusi_icon_up", sS.flow.page > 0);
    Clip_Show("mc_yajirusi_icon_down", s.bonusCount > 0 && sS.flow.page < sS.flow.pages);
    if (r.o.gotItem && sS.itemText) {
        const FlashRef item = Clip_Ref("mc_item_plate00", "mc_item_text_kari");
        TextBox_AttachLine(f, &item, 0, 0, r.o.rewardItem, &sS.itemBox);
    }
    Flash_Draw(f);
    IconWin_Draw();
    Port_MenuPage(0);
}

void Say(s32 what) {
    const s32 request = UbResult_Request(what);
    if (request) sS.voice.request = request;
}

void HUpdate(void *) {
    // The flow reads the clip's marks every frame; the pad only while input is allowed.
    const bool input = (sS.flash->flags & kFlashInput) && sS.voice.request == 0;
    const u32 pressed = input ? gPad[0].gamePressed : 0, repeat = input ? gPad[0].gameRepeat : 0;
    SaveData *save = gSaveData.get();
    const UbResultHooks hooks = {Say, save ? &save->money : nullptr};
    UbResult_Frame(&sS.flow, sS.flash->trig, pressed, repeat, &hooks);
    Flash_Advance(sS.flash);
}
void HVoice(void *) {
    UbVoice_Step(&sS.voice, kScript, static_cast<int>(sizeof kScript / sizeof kScript[0]), sS.subtitles, &sS.talker,
                 (gPad[0].gamePressed & kUbConfirm) != 0);
}
void HDraw(void *) { Draw(); }
void HInput(void *) {}

void Term() {
    if (sS.windows) IconWin_Term();
    if (sS.flash->root) Flash_Destroy(sS.flash);
    if (sS.res) Heap_Free(sS.res);
    gUbResult.flash = nullptr;
    std::memset(&sS, 0, sizeof sS);
}

int Init(int section) {
    std::memset(&sS, 0, sizeof sS);
    gUbResult = UbResult{};
    sS.voice.line = -1;
    sS.res = UbSection_Unpack(section, &sS.pack);
    UbSection_Textures(sS.res, kResTexA, kResTexB, kTexASlots, sS.tex, kTexSlots);
    sS.bg = MenuPack_TexFile(sS.res, kResBg);
    sS.text = MenuPack_Entry(sS.res, kResText);
    sS.subtitles = MenuPack_Entry(sS.res, kResSubtitles);
    sS.itemText = MenuPack_Entry(sS.res, kResItemNames);
    const GAddr prices = MenuPack_Entry(sS.res, kResPrices);
    const bool priced =
        prices && UbPrices_Read(Port_Ptr<u8>(prices), MenuPack_BytesFrom(prices), "challenge result", &sS.prices);
    const GAddr clip = MenuPack_Entry(sS.res, kResClip);
    if (clip && priced) Flash_Create(sS.flash, clip, Port_Addr(sS.tex));
    if (!clip || !priced || !sS.flash->root || !sS.text) {
        Ub_DataFault("challenge result", section);
        Term();
        return 0;
    }
    gUbResult.flash = sS.flash;
    Flash_Play(sS.flash, 1);
    UbGuides_Init(&sS.guides);
    IconWin_Init(MenuPack_Entry(sS.res, kResIconWin), MenuPack_TexFile(sS.res, kResIconTex));
    IconWin_Open();
    sS.windows = true;
    for (TextBox &b : sS.box) TextBox_Init(&b, sS.text, 1);
    TextBox_Init(&sS.itemBox, sS.itemText, 1);
    TextBox_SetLineOffsets(&sS.itemBox, 12, 0, 0, 0, 0);
    UbResult_Begin(BattleResult_GetPtr(), &sS.prices, &sS.flow);
    IconWin_SetIcon(gUbResult.kind == kUbBonusCourse ? kIconCourse : kIconRanking);
    return 1;
}

}  // namespace

int UbResult_Run(int section) {
    if (!Init(section)) return 1;
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(ChallengeResultShown, static_cast<int>(gUbResult.kind), static_cast<int>(gUbResult.o.lose),
                  static_cast<int>(gUbResult.o.total),
                  static_cast<int>(gUbResult.o.gotItem ? gUbResult.o.rewardItem : -1));
    const UbScreenHooks h = {nullptr, HUpdate,  HVoice,           HDraw,           HInput, nullptr, nullptr,
                             nullptr, sS.flash, &gUbResult.flags, &gUbResult.timer};
    UbScreen_Loop(&h);
    Term();
    Dma_ResetBuffers();
    return 1;
}
