// Survival: the course list, the set-up of fifty pool opponents, and the result's best and item.
#include "menu/challenge/ub_survival.h"

#include <cstdio>

#include "battle/flow/battle.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_screen.h"
#include "port/core/log.h"
#include "sys/save.h"

// Leads a survival run from the course list to its reward. SurvData_Read checks the tables,
// SurvSel_Input works on the shared gSurvSel to choose a course, and SurvSel_SetupBattle turns the
// chosen row into battle rules and a pool of opponents. After the fight SurvResult_Score fills the
// score, stores the best and may grant an item, and the two request functions pick the spoken
// comment. SurvSel_SetupBattle relies on gSurvSel still holding the tables and the cursor.
SurvSel gSurvSel;

namespace {

constexpr f32 kFullHealth = F32(0x42C80000);  // 100.0
constexpr s32 kSaveSurvivalItem = 0x8;
constexpr s32 kSurvivalReward = 3;

void Se(s32 id) { Ub_Sn().playSe(1, id); }
void Plate(const char *label) {
    char name[32];
    // Clip names count from 1, so cursor 0 addresses mc_window_plate01.
    std::snprintf(name, sizeof name, "mc_window_plate%02d", static_cast<int>(gSurvSel.cur + 1));
    Ub_Sn().clipGoto(gSurvSel.flash, name, label);
}
void CourseClip(const char *fmt) {
    char label[40];
    std::snprintf(label, sizeof label, fmt, static_cast<int>(gSurvSel.cur + 1));
    Ub_Sn().gotoLabel(gSurvSel.flash, label);
}

}  // namespace

int SurvData_Read(const void *courses, size_t courseSize, const void *charas, size_t charaSize, const void *opps,
                  size_t oppSize, SurvData *out) {
    SurvData d;
    d.course = UbRows_Of<SurvCourse>(courses, courseSize, kSurvCourses);
    d.randomChara = UbRows_Of<s32>(charas, charaSize, kSurvRandomCharas);
    d.opp = UbRows_Of<NFoe>(opps, oppSize);
    // `out` is written when all three tables pass, so a failed read leaves the caller's data as it
    // was.
    if (d.course.count < kSurvCourses || d.randomChara.count < kSurvRandomCharas || d.opp.count <= 0) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: the survival data holds %d courses, %d random fighters and %d opponents (needs %d, %d and 1)\n",
                 static_cast<int>(d.course.count), static_cast<int>(d.randomChara.count),
                 static_cast<int>(d.opp.count), static_cast<int>(kSurvCourses), static_cast<int>(kSurvRandomCharas));
        return 0;
    }
    *out = d;
    return 1;
}

// Level 0 is the course list and level 1 the question about the chosen course. The first call just
// lights the cursor and requests the opening voice, so buttons pressed in that frame are dropped.
void SurvSel_Input(u32 pressed, u32 repeat) {
    SurvSel &s = gSurvSel;
    if (s.flags & kUbFlagDecided) return;
    if (!(s.flags & kUbFlagFirstInput)) {
        s.flags |= kUbFlagFirstInput;
        s.voiceReq = 1;
        Plate("fl_on_start");
        return;
    }
    if (s.level == 0) {
        if (repeat & (kUbUp | kUbDown)) {
            // Plate builds its name from the cursor, so the old plate must be switched off before
            // the cursor moves.
            Plate("fl_off_start");
            // The list wraps: up from course 0 goes to the last one, and down from the last goes
            // to 0.
            if (repeat & kUbUp) s.cur = s.cur <= 0 ? kSurvCourses - 1 : s.cur - 1;
            else s.cur = s.cur >= kSurvCourses - 1 ? 0 : s.cur + 1;
            Plate("fl_on_start");
            Se(kUbSeCursor);
            s.idle = 0;
        } else if (pressed & kUbConfirm) {
            Plate("fl_rank_out");
            CourseClip("fl_survival_%02d_in");
            s.level = 1;
            Se(kUbSeConfirm);
            s.idle = 0;
        } else if (pressed & kUbBack) {
            // Leaving by back starts the fade right here, so kUbFlagLeaving stays clear and the
            // loop's timer plays no part.
            s.flags |= kUbFlagDecided;
            s.result = 0;
            Ub_Sn().fadeOut();
            Ub_Sn().gotoLabel(s.flash, "fl_furvival_menu_cancel");
            Se(kUbSeBack);
            s.idle = 0;
        } else if (++s.idle >= kUbIdleFrames) {
            s.voiceReq = 2;
            s.idle = 0;
        }
        return;
    }
    if (pressed & kUbConfirm) {
        // With both flags set, input stops now and the screen loop starts the fade after
        // kUbDecideFrames.
        s.flags |= kUbFlagDecided | kUbFlagLeaving;
        s.timer = kUbDecideFrames;
        s.result = 1;
        if (UbProgress *u = Ub_Progress()) u->course = s.cur;
        Se(kUbSeConfirm);
    } else if (pressed & kUbBack) {
        s.level = 0;
        Plate("fl_rank_in");
        CourseClip("fl_survival_%02d_cansel");
        Se(kUbSeBack);
    }
}

int SurvSel_SetupBattle() {
    const SurvSel &s = gSurvSel;
    const SurvCourse *c = s.data.course.At(s.cur);
    if (!c) return 0;
    // All opponent rows are checked before Battle_ClearWork, so a bad course leaves the battle
    // set-up untouched and the later loop can index rows directly.
    for (s32 row : c->opp)
        if (!s.data.opp.At(row)) {
            Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                     "qor: survival course %d names opponent row %d outside the table\n", static_cast<int>(s.cur),
                     static_cast<int>(row));
            return 0;
        }
    // Announcer and stage are rolled in separate statements because C++ does not fix the order of
    // argument evaluation.
    const s32 announcer = UbRule_Announcer(c->announcer);
    const s32 stage = UbRule_Stage(c->stage);
    Battle_ClearWork();
    BattleSetup_SetRule(0, kUbModePool, UbRule_Music(c->bgm), c->timeLimit, announcer, stage, UbFlag(c->unk4));
    BattleSetup_SetSide(0, 0, 0, 1, 1, 1, 0, nullptr);
    BattleSetup_SetSide(1, 2, 1, 1, UbFlag(c->unk14), 1, 0, nullptr);
    BattleSetup_SetMember(1, 0, 0, 0, 0, 0, kFullHealth, nullptr);
    for (s32 i = 0; i < kSurvOpps; i++) {
        const NFoe &o = s.data.opp.row[c->opp[i]];
        // Each random entry is rolled on its own, so one course can bring the same fighter more
        // than once.
        const s32 chara =
            o.chara == kUbRandomWord ? s.data.randomChara.row[Ub_Sn().rand(kSurvRandomCharas)] : o.chara;
        BattleItemSet items;
        UbFoe_PackItems(o, &items);
        BattleSetup_SetPoolMember(kSurvOpps, i, chara, o.color, 0, o.cpuLevel, kFullHealth, &items);
    }
    if (UbProgress *u = Ub_Progress()) {
        // One member and cost rule 0, which UbTeamSel_Rule reads as no cost limit.
        u->teamSize = 1;
        u->dpRule = 0;
    }
    return 1;
}

// The steps build on one record: the filled lines give the points, the points come before the
// rank, and the best is saved last with the finished total.
SurvOutcome SurvResult_Score(const BattleResult *result, const UbPrices *prices, s32 course, UbScore *score) {
    SurvOutcome o{};
    o.outcome = UbScore_FillFrom(result, kUbKindSurvival, score, &o.pages);
    UbScore_CalcPoints(prices, score);
    o.total = UbScore_CalcRank(kUbKindSurvival, score);
    o.newRecord = UbScore_SaveBestB(course, o.total, score);
    UbSave *s = UbSave_Get();
    // The save flag is set together with the grant, so a later run that beats enough foes reports
    // gotItem as 0 and adds nothing.
    if (s && score->line[kSurvFoesLine].value >= kSurvItemFoes && !(s->ubFlags & kSaveSurvivalItem)) {
        s->ubFlags |= kSaveSurvivalItem;
        o.gotItem = 1;
        Save_AddItem(UbScore_GetRewardItem(kSurvivalReward));
    }
    return o;
}

s32 SurvResult_RankRequest(const UbScore &score) {
    if (score.line[kSurvFoesLine].value >= kSurvAllFoes) return 15;
    if (score.rank == 4) return 11;
    return Ub_Sn().rand(2) != 0 ? 12 : 13;
}

s32 SurvResult_VoiceLine(s32 request) {
    switch (request) {
    case 1: return 56;
    case 6: return 57;
    case 11: return 58;
    case 12: return 59;
    case 13: return 60;
    case 14: return 61;
    case 15: return 63;
    // An unknown request gives -1, which the voice step treats as no line.
    default: return -1;
    }
}
