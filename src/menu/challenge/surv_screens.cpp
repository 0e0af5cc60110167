// The survival screens: the course select (its section of the challenge archive, drawing, the
// frame loop and the pool set-up on leaving) and the result (the shared flow, then the one-time
// item's panel).
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_score_screen.h"
#include "menu/challenge/ub_screen.h"
#include "menu/challenge/ub_survival.h"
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

// Runs two survival screens on the same frame loop, each with its own static record and table of
// hooks. The select reads its course tables, lets SurvSel_Input move the cursor and, after a
// confirmed choice, has the battle set up before the section is released. The result scores the
// finished battle first, then plays the shared result flow and, if an item was won, a last panel
// for it. On both, the input code leaves a voice request in the global state; the hook moves it to
// the voice stepper, and the screen counts as pending until that request is cleared.
SurvResult gSurvResult;

namespace {

void Se(int bank, s32 id) { Ub_Sn().playSe(bank, id); }

// ---- select ----

// Resource entries of the select's section (the missions' section: same clip, own tables).
enum : int {
    kResClip = 1,
    kResTexA = 3,
    kResBg = 4,
    kResTexB = 5,
    kResIconWin = 7,
    kResIconTex = 8,
    kResCourses = 12,
    kResRandom = 13,
    kResOpps = 14,
    kResSubtitles = 17,
    kResText = 18,
};
constexpr int kSelSlots = 29, kSelTexASlots = 19;
constexpr int kSelPage = 35;
constexpr int kGuide = 1;
constexpr int kCourseLine = 316, kDescriptionLine = 336;
constexpr int kRankCell = 32, kBigRankCell = 64;
constexpr int kSelPlates = 5;

constexpr UbScriptRow kSelScript[] = {{1, 52, 0, kUbScriptEnd}, {2, 53, 0, kUbScriptEnd}};

struct Select {
    GAddr pack, res, text, subtitles, bg;
    GAddr tex[kSelSlots];
    Flash flash[1];
    // One box for each course name, and one more at the end for the description.
    TextBox box[kSurvCourses + 1];
    UbVoice voice;
    UbGuides guides;
    s32 talker;
};
Select sSel;

// Size of a table that ends where the next begins: 0x100 to 0x180 gives 128 bytes. A missing start
// or an end that does not lie after it gives 0 instead of wrapping to a huge unsigned size.
u32 Span(GAddr from, GAddr to) { return from && to > from ? to - from : 0; }

int SelInit(int section) {
    // The record is static and used again on each visit, so it is wiped first. A null clip root
    // then shows that no clip was created this time.
    std::memset(static_cast<void *>(&sSel), 0, sizeof sSel);
    gSurvSel = SurvSel{};
    sSel.voice.line = -1;
    sSel.res = UbSection_Unpack(section, &sSel.pack);
    UbSection_Textures(sSel.res, kResTexA, kResTexB, kSelTexASlots, sSel.tex, kSelSlots);
    sSel.bg = MenuPack_TexFile(sSel.res, kResBg);
    sSel.text = MenuPack_Entry(sSel.res, kResText);
    sSel.subtitles = MenuPack_Entry(sSel.res, kResSubtitles);
    // The sizes are worked out from the addresses, so the tables must lie in the order courses,
    // fighters, opponents. The last one is bounded by the bytes left from its start.
    const GAddr courses = MenuPack_Entry(sSel.res, kResCourses), charas = MenuPack_Entry(sSel.res, kResRandom),
                opps = MenuPack_Entry(sSel.res, kResOpps);
    // Each table runs up to the next one.
    const int read = courses && charas && opps &&
                     SurvData_Read(Port_Ptr<u8>(courses), Span(courses, charas), Port_Ptr<u8>(charas),
                                   Span(charas, opps), Port_Ptr<u8>(opps), MenuPack_BytesFrom(opps), &gSurvSel.data);
    const GAddr clip = MenuPack_Entry(sSel.res, kResClip);
    // The clip is created only once the tables have been read, so bad data leaves no clip behind.
    if (clip && read) Flash_Create(sSel.flash, clip, Port_Addr(sSel.tex));
    if (!clip || !read || !sSel.flash->root || !sSel.text) {
        Ub_DataFault("survival select", section);
        // Cleaned up here and not through SelTerm, which would also close the icon window that has
        // not been opened yet.
        if (sSel.flash->root) Flash_Destroy(sSel.flash);
        if (sSel.res) Heap_Free(sSel.res);
        return 0;
    }
    // Publishing the clip also switches on SurvSel_TextTable, which uses this pointer as its sign
    // that the screen is up.
    gSurvSel.flash = sSel.flash;
    Flash_Play(sSel.flash, 1);
    UbGuides_Init(&sSel.guides);
    IconWin_Init(MenuPack_Entry(sSel.res, kResIconWin), MenuPack_TexFile(sSel.res, kResIconTex));
    IconWin_Open();
    for (TextBox &b : sSel.box) TextBox_Init(&b, sSel.text, 1);
    return 1;
}

void SelTerm() {
    IconWin_Term();
    Flash_Destroy(sSel.flash);
    if (sSel.res) Heap_Free(sSel.res);
    // After this SurvSel_TextTable returns 0 and no longer an address inside the freed section.
    gSurvSel.flash = nullptr;
}

void SelUpdate(void *) { Flash_Advance(sSel.flash); }
void SelVoice(void *) {
    UbVoice_Step(&sSel.voice, kSelScript, 2, sSel.subtitles, &sSel.talker, (gPad[0].gamePressed & kUbConfirm) != 0);
}
void SelInput(void *) {
    if (!(sSel.flash->flags & kFlashInput)) return;
    SurvSel_Input(gPad[0].gamePressed, gPad[0].gameRepeat);
    if (gSurvSel.voiceReq) {
        // The request is moved, not copied: clearing the source keeps the same line from being
        // asked for again next frame.
        sSel.voice.request = gSurvSel.voiceReq;
        gSurvSel.voiceReq = 0;
    }
}
bool SelPending(void *) { return sSel.voice.request != 0; }

// Turns a rank outside 0 to 4 into 0, since the value from the save selects a texture cell below.
s32 Rank(s32 r) { return r < 0 || r > 4 ? 0 : r; }

void SelDraw(void *) {
    const SurvSel &s = gSurvSel;
    const UbSave *save = UbSave_Get();
    Port_MenuPage(kSelPage);
    Port_MenuFill(1);
    if (sSel.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sSel.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(sSel.flash, &sSel.guides, 0, kGuide, true);  // one figure: the mouth always moves
    Clip_Use(sSel.flash);
    for (int c = 0; c < kSelPlates; c++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_window_plate%02d", c + 1);
        // The missions' clip has five plates; survival offers three courses.
        Clip_Show(plate, c < kSurvCourses);
        if (c >= kSurvCourses) continue;
        const FlashRef name = Clip_Ref(plate, "mc_window_text");
        TextBox_AttachLine(sSel.flash, &name, 0, 0, kCourseLine + c, &sSel.box[c]);
        const s32 r = Rank(save ? save->bestB[c].rank : 0);
        // Ranks lie side by side in the texture, 32 units each: rank 2 shows the strip from 64 to
        // 96.
        Clip_Uv(Clip_Ref(plate, "mc_rankmoji"), r * kRankCell, 0, r * kRankCell + kRankCell, kRankCell);
    }
    // Used as an index into the save, so a cursor outside the courses falls back to the first one.
    const s32 cur = s.cur >= 0 && s.cur < kSurvCourses ? s.cur : 0;
    // Without a save the record is all zeroes, and the digits below show zeroes.
    const UbSaveBestB best = save ? save->bestB[cur] : UbSaveBestB{};
    const s32 r = Rank(best.rank);
    Clip_Uv("mc_rank", r * kBigRankCell, 0, r * kBigRankCell + kBigRankCell, kBigRankCell);
    const FlashRef description = Clip_Ref(nullptr, "mc_missionkari01");
    TextBox_AttachLine(sSel.flash, &description, 0, 0, kDescriptionLine, &sSel.box[kSurvCourses]);
    UbScoreScreen_Digits("mc_gekiha_suji%02d", 0, 3, best.value);
    // The time clips are counted from the right: seconds use 0 and 1, minutes 2 and 3, hours 4 and
    // 5.
    UbScoreScreen_Digits("mc_time_suji%02d", 4, 2, best.hours);
    UbScoreScreen_Digits("mc_time_suji%02d", 2, 2, best.minutes);
    UbScoreScreen_Digits("mc_time_suji%02d", 0, 2, best.seconds);
    // Shown as a hundred times the stored total, cut to nine digits: 12,345,678 becomes
    // 1,234,567,800 and shows as 234,567,800. The product is taken in 64 bits because it can
    // exceed 32.
    UbScoreScreen_Digits("mc_score_suji%02d", 0, 9, static_cast<s32>(static_cast<s64>(best.total) * 100 % 1000000000));
    Flash_Draw(sSel.flash);
    IconWin_Draw();
    Port_MenuPage(0);
}

// ---- result ----

constexpr int kResPage = 36;
constexpr int kResSlots = 43;
constexpr int kResIcon = 2;
constexpr s32 kWonLine = 321, kLostLine = 322;
constexpr s32 kItemSe = 6;
constexpr s32 kSurvivalReward = 3;
// The win and loss lines hold the screen until they end (or are skipped).
constexpr s32 kWaitLine = 100;
constexpr UbScriptRow kResScript[] = {{1, 56, 0, kWaitLine},      {6, 57, 0, kWaitLine},      {kWaitLine, -1, 0, 0},
                                      {11, 58, 0, kUbScriptEnd}, {12, 59, 0, kUbScriptEnd}, {13, 60, 0, kUbScriptEnd},
                                      {14, 61, 0, kUbScriptEnd}, {15, 63, 0, kUbScriptEnd}};

UbScoreScreen sRes;

// Shared ending for both ways out of the result. With the decided flag set, SurvResult_Input
// ignores all later calls.
void Decide(SurvResult &r) {
    r.flags |= kUbFlagDecided | kUbFlagLeaving;
    r.timer = kUbDecideFrames;
    r.state = kSurvResDone;
}
// Only stores the request; ResInput passes it to the voice stepper after the flow has run.
void Say(s32 what) { gSurvResult.voiceReq = SurvResult_Request(what); }

void ResUpdate(void *) { UbScoreScreen_Update(&sRes); }
void ResVoice(void *) {
    UbVoice_Step(&sRes.voice, kResScript, sizeof kResScript / sizeof kResScript[0], sRes.subtitles, &sRes.talker,
                 (gPad[0].gamePressed & kUbConfirm) != 0);
}
void ResInput(void *) {
    // Clip triggers are passed on even while the clip takes no pad input, because the flow also
    // moves on them. Only the pad bits are masked to 0.
    const u32 trig = UbScoreScreen_TakeTrig(&sRes);
    const bool pad = (sRes.flash->flags & kFlashInput) != 0;
    SurvResult_Input(trig, pad ? gPad[0].gamePressed : 0, pad ? gPad[0].gameRepeat : 0);
    if (gSurvResult.voiceReq) {
        sRes.voice.request = gSurvResult.voiceReq;
        gSurvResult.voiceReq = 0;
    }
}
bool ResPending(void *) { return sRes.voice.request != 0; }

void ResDraw(void *) {
    const SurvResult &r = gSurvResult;
    Port_MenuPage(kResPage);
    Port_MenuFill(1);
    if (sRes.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sRes.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(sRes.flash, &sRes.guides, 0, kGuide, true);
    // Anything other than a win, an aborted battle included, shows the loss line.
    UbScoreScreen_DrawScore(&sRes, r.flow, r.flow.outcome == kUbScoreWon ? kWonLine : kLostLine);
    Clip_Use(sRes.flash);
    Clip_Show("mc_newrecord_text", r.o.newRecord != 0);
    Clip_Show("mc_item_plate00", r.o.gotItem != 0);
    if (r.o.gotItem) UbScoreScreen_DrawItem(&sRes, UbScore_GetRewardItem(kSurvivalReward));
    Flash_Draw(sRes.flash);
    IconWin_Draw();
    Port_MenuPage(0);
}

}  // namespace

GAddr SurvSel_TextTable() { return gSurvSel.flash ? sSel.text : 0; }

int SurvSel_Run(int section) {
    if (!SelInit(section)) return 0;
    gSurvSel.result = 0;
    const bool render = Port_EnvOn(Sw::RenderTest);
    if (render) TEST_LINE(SurvivalSelectOpened, static_cast<int>(gSurvSel.cur));
    const UbScreenHooks h = {nullptr, SelUpdate, SelVoice, SelDraw, SelInput, SelPending, nullptr, nullptr,
                             sSel.flash, &gSurvSel.flags, &gSurvSel.timer};
    UbScreen_Loop(&h);
    int r = gSurvSel.result;
    if (r == 1) {
        // The set-up's answer replaces the 1, so a course that cannot be set up makes the screen
        // return 0 although it was confirmed.
        r = SurvSel_SetupBattle();
        if (render && r) TEST_LINE(SurvivalSelectChose, static_cast<int>(gSurvSel.cur), static_cast<int>(kSurvOpps));
    }
    SelTerm();
    Dma_ResetBuffers();
    return r;
}

s32 SurvResult_Request(s32 say) {
    switch (say) {
    case kUbSayWin: return 1;
    case kUbSayLose: return 6;
    // Depends on the score that SurvResult_Begin stored, so it has meaning only after that call.
    case kUbSayRank: return SurvResult_RankRequest(gSurvResult.flow.score);
    case kUbSayConvert: return 14;
    default: return 0;
    }
}

// Clears all state of an earlier result before filling it in. The score goes in before the flow
// starts, since the flow works on it.
void SurvResult_Begin(const SurvOutcome &o, const UbScore &score, s32 course, Flash *clip) {
    SurvResult &r = gSurvResult;
    r = SurvResult{};
    r.o = o;
    r.course = course;
    r.flow.score = score;
    UbResultFlow_Start(&r.flow, o.outcome, o.pages, clip);
}

void SurvResult_Input(u32 trig, u32 pressed, u32 repeat) {
    SurvResult &r = gSurvResult;
    if (r.flags & kUbFlagDecided) return;
    if (r.state == kSurvResItem) {
        // Confirm is looked at before the trigger, so if both come in one call the panel closes
        // and its opening label is not played.
        if (pressed & kUbConfirm) {
            Ub_Sn().gotoLabel(r.flow.clip, "fl_itemget_out");
            Decide(r);
            Se(1, kUbSeConfirm);
        } else if (trig & kUbTrigShow) {
            Ub_Sn().gotoLabel(r.flow.clip, "fl_itemget_in");
        }
        return;
    }
    if (r.state == kSurvResDone) return;
    // Without save data the flow is given a null money pointer.
    const UbResultHooks hooks = {Say, gSaveData ? &gSaveData->money : nullptr};
    UbResultFlow_Frame(&r.flow, trig, pressed, repeat, &hooks);
    if (r.flow.step < kUbFlowDone) {
        // While the shared flow is running its step is mirrored here; the item and done states are
        // added on top of it by this method.
        r.state = r.flow.step;
        return;
    }
    // "fl_zpoint_out" (its confirm sound played) or an aborted battle: the item panel or leave.
    if (!r.flow.decided && r.flow.outcome != kUbScoreAborted && r.o.gotItem) {
        // Only the state and the sound change now. The panel slides in when the clip later sends
        // its show trigger.
        r.state = kSurvResItem;
        Se(2, kItemSe);
    } else {
        Decide(r);
    }
}

int SurvResult_Run(int section) {
    // If the screen cannot open, the method still returns 1, the same as after a normal showing.
    if (!UbScoreScreen_Open(&sRes, section, kResSlots, kResIcon, "survival result")) return 1;
    const UbProgress *u = Ub_Progress();
    // The record's course may be anything on a card: outside the courses nothing is stored.
    const s32 course = u && u->course >= 0 && u->course < kSurvCourses ? u->course : -1;
    UbScore score{};
    // Comes after the screen is opened because the price table is read from it. The outcome and
    // the filled score are then handed to SurvResult_Begin.
    const SurvOutcome o = SurvResult_Score(BattleResult_GetPtr(), &sRes.prices, course, &score);
    SurvResult_Begin(o, score, course, sRes.flash);
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(SurvivalResultScored, static_cast<int>(course), static_cast<int>(o.outcome),
                  static_cast<int>(score.line[kSurvFoesLine].value), static_cast<int>(o.total),
                  static_cast<int>(o.gotItem));
    const UbScreenHooks h = {nullptr, ResUpdate, ResVoice, ResDraw, ResInput, ResPending, nullptr, nullptr,
                             sRes.flash, &gSurvResult.flags, &gSurvResult.timer};
    UbScreen_Loop(&h);
    UbScoreScreen_Close(&sRes);
    Dma_ResetBuffers();
    return 1;
}
