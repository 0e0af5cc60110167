// The mission and survival results' shared screen parts: their archive section, the kept trigger
// bits and the drawing of the counted score.
#include "menu/challenge/ub_score_screen.h"

#include <cstdio>
#include <cstring>

#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {

// Shows the counted score of a mission or survival result by cutting digit, caption and rank cells
// out of textures onto named clips. UbScoreScreen_Open unpacks the archive section, reads the
// prices and creates the flash; UbScoreScreen_Update then advances it and gathers trigger bits
// until UbScoreScreen_TakeTrig collects them. UbScoreScreen_DrawScore selects the flash before it
// calls UbResult_DrawScore, which selects none itself, so any other caller has to do Clip_Use
// first. UbScoreScreen_Close pairs with an open that returned 1.
constexpr int kDigitCell = 16, kDigitHeight = 32, kRankCell = 64, kPlateCaption = 32;
constexpr int kBonusLine = 32;  // a bonus's name is text line id + 32
constexpr int kItemBoxOffset = 12;
constexpr s64 kNineDigits = 1000000000;

FlashRef Ref(const char *parent, const char *name) { return Clip_Ref(parent, name); }

// A caption cut from the texture's rectangle u 0..`u1`, v `v0`..`v1`.
void Caption(const char *name, s32 u1, s32 v0, s32 v1) { Clip_Uv(name, 0, v0, u1, v1); }

}  // namespace

// The first word of the text block is its line count, so valid ids run from 0 to count - 1. A null
// block is rejected before that word is read.
bool UbText_HasLine(GAddr text, s32 line) {
    return text && line >= 0 && static_cast<u32>(line) < *Port_Ptr<u32>(text);
}

// Clip number `first` gets the ones digit and higher numbers get higher digits: 305 with a count
// of 5 puts 5, 0, 3, 0, 0 on clips 0 to 4. Leading zeros are drawn, and digits beyond `count` are
// dropped.
void UbResult_Digits(const char *parent, const char *fmt, int first, int count, s64 value) {
    // A negative remainder would give a cell left of the digit sheet, so negative values are drawn
    // as zero.
    if (value < 0) value = 0;
    for (int d = 0; d < count; d++) {
        char name[40];
        std::snprintf(name, sizeof name, fmt, first + d);
        const s32 digit = static_cast<s32>(value % 10);
        value /= 10;
        Clip_Uv(Ref(parent, name), digit * kDigitCell, 0, digit * kDigitCell + kDigitCell, kDigitHeight);
    }
}

void UbScoreScreen_Digits(const char *fmt, int first, int count, s32 value) {
    UbResult_Digits(nullptr, fmt, first, count, value);
}

void UbResult_DrawScore(Flash *fl, const UbResultFlow &f, GAddr text, TextBox *bonusBoxes) {
    const UbScore &sc = f.score;
    Caption("mc_win_text02", 512, 64, 128);
    Caption("mc_win_text03", 512, 64, 128);
    Caption("mc_bonus_title", 256, 128, 160);
    Caption("mc_win_text04", 512, 128, 192);
    Caption("mc_time_text03", 256, 64, 96);
    Caption("mc_time_text02", 256, 32, 64);
    // Plates past lineCount are visited too, because they have to be hidden.
    for (int k = 0; k < kUbScoreLines; k++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_point_plate%02d", k + 1);
        const bool shown = k < sc.lineCount;
        Clip_Show(plate, shown);
        if (!shown) continue;
        UbResult_Digits(plate, "mc_percent_suji%02d", 0, 5, sc.line[k].value);
        // Points are held in hundreds, so 12 is drawn as 001200. Widening before the
        // multiplication keeps a large value from overflowing s32.
        UbResult_Digits(plate, "mc_pt_suji%02d", 0, 6, static_cast<s64>(sc.line[k].points) * 100);
        // Only the health line keeps its percent sign; the others show their caption.
        Clip_Show(Ref(plate, "mc_pt_percent"), k == 0);
        if (k > 0)
            Clip_Uv(Ref(plate, "mc_bonus_text"), 0, kPlateCaption * k, 256, kPlateCaption * k + kPlateCaption);
    }
    for (int b = 0; b < kUbBonusPerPage; b++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_bonus_plate%02d", b + 1);
        // Bonus pages count from 1: page 1 starts at bonus 0 and page 2 at kUbBonusPerPage. On
        // page 0 the bonus plates stay hidden.
        const s32 index = kUbBonusPerPage * (f.page - 1) + b;
        const bool shown = f.page > 0 && index >= 0 && index < sc.bonusCount && index < kUbScoreBonusMax;
        Clip_Show(plate, shown);
        if (!shown) continue;
        const FlashRef name = Ref(plate, "mc_bonus_text");
        if (text) TextBox_AttachLine(fl, &name, 0, 0, sc.bonus[index].value + kBonusLine, &bonusBoxes[b]);
        UbResult_Digits(plate, "mc_point_suji%02d", 0, 5, static_cast<s64>(sc.bonus[index].points) * 100);
    }
    // The clock shares one run of clip numbers: seconds on 0 and 1, minutes on 2 and 3, hours on 4
    // and 5.
    UbResult_Digits(nullptr, "mc_time_suji%02d", 4, 2, sc.clock.hours);
    UbResult_Digits(nullptr, "mc_time_suji%02d", 2, 2, sc.clock.minutes);
    UbResult_Digits(nullptr, "mc_time_suji%02d", 0, 2, sc.clock.seconds);
    UbResult_Digits(nullptr, "mc_henkan_suji%02d", 0, 6, sc.convert);
    UbResult_Digits(nullptr, "mc_zpoint_suji%02d", 0, 9, gSaveData ? gSaveData->money : 0);
    // A total too long for nine digits wraps: 12345678 becomes 1234567800 and is drawn as
    // 234567800.
    UbResult_Digits(nullptr, "mc_score_suji%02d", 0, 9, static_cast<s64>(sc.total) * 100 % kNineDigits);
    // A rank outside 0 to 4 falls back to the first cell; rank 4 cuts u 256 to 320.
    const s32 rank = sc.rank < 0 || sc.rank > 4 ? 0 : sc.rank;
    Clip_Uv("mc_rankmoji_anime", rank * kRankCell, 0, rank * kRankCell + kRankCell, kRankCell);
    Clip_Show("mc_yajirusi_icon_up", f.page > 0);
    Clip_Show("mc_yajirusi_icon_down", sc.bonusCount > 0 && f.page < f.pages);
}

int UbScoreScreen_Open(UbScoreScreen *s, int section, int slots, int icon, const char *name) {
    // The failure path below looks at root and res to see what has to be released, so both must
    // start at zero.
    std::memset(static_cast<void *>(s), 0, sizeof *s);
    s->voice.line = -1;
    if (slots > kUbScoreScreenSlots) slots = kUbScoreScreenSlots;
    s->res = UbSection_Unpack(section, &s->pack);
    UbSection_Textures(s->res, kUbResultTexA, kUbResultTexB, kUbResultTexASlots, s->tex, slots);
    s->bg = MenuPack_TexFile(s->res, kUbResultBg);
    s->text = MenuPack_Entry(s->res, kUbResultText);
    s->subtitles = MenuPack_Entry(s->res, kUbResultSubtitles);
    s->itemText = MenuPack_Entry(s->res, kUbResultItems);
    const GAddr prices = MenuPack_Entry(s->res, kUbResultPrices);
    const int priced = prices && UbPrices_Read(Port_Ptr<u8>(prices), MenuPack_BytesFrom(prices), name, &s->prices);
    const GAddr clip = MenuPack_Entry(s->res, kUbResultClip);
    if (clip && priced) Flash_Create(s->flash, clip, Port_Addr(s->tex));
    // The clip, its flash, the prices and the main text are required. Background, subtitles and
    // item text may be missing.
    if (!clip || !priced || !s->flash->root || !s->text) {
        Ub_DataFault(name, section);
        if (s->flash->root) Flash_Destroy(s->flash);
        if (s->res) Heap_Free(s->res);
        s->res = 0;
        return 0;
    }
    Flash_Play(s->flash, 1);
    UbGuides_Init(&s->guides);
    IconWin_Init(MenuPack_Entry(s->res, kUbResultIconWin), MenuPack_TexFile(s->res, kUbResultIconTex));
    IconWin_SetIcon(icon);
    IconWin_Open();
    for (TextBox &b : s->box) TextBox_Init(&b, s->text, 1);
    // Without its own item text the box falls back to the main text block.
    TextBox_Init(&s->itemBox, s->itemText ? s->itemText : s->text, 1);
    TextBox_SetLineOffsets(&s->itemBox, kItemBoxOffset, 0, 0, 0, 0);
    return 1;
}

void UbScoreScreen_Close(UbScoreScreen *s) {
    IconWin_Term();
    // The flash goes before the unpacked section that holds its clip data.
    if (s->flash->root) Flash_Destroy(s->flash);
    if (s->res) Heap_Free(s->res);
    s->res = 0;
}

void UbScoreScreen_Update(UbScoreScreen *s) {
    Flash_Advance(s->flash);
    // Bits are added, not replaced, so a trigger from one frame survives until it is taken.
    s->trig |= s->flash->trig;
}

u32 UbScoreScreen_TakeTrig(UbScoreScreen *s) {
    const u32 t = s->trig;
    s->trig = 0;
    return t;
}

void UbScoreScreen_DrawScore(UbScoreScreen *s, const UbResultFlow &f, s32 windowLine) {
    Flash *fl = s->flash;
    Clip_Use(fl);
    const FlashRef window = Ref("mc_window_plate01", "mc_window_text1_0");
    // Box 0 belongs to the window line and the bonus plates use the boxes from 1 on, so the array
    // needs kUbBonusPerPage + 1 entries.
    TextBox_AttachLine(fl, &window, 0, 0, windowLine, &s->box[0]);
    UbResult_DrawScore(fl, f, s->text, &s->box[1]);
}

void UbScoreScreen_DrawItem(UbScoreScreen *s, s32 item) {
    Clip_Use(s->flash);
    const FlashRef plate = Ref("mc_item_plate00", "mc_item_text_kari");
    TextBox_AttachLine(s->flash, &plate, 0, 0, item, &s->itemBox);
}
