// The course list, the bonus battle select and the result after a ranking or course battle.
#include <cstdio>

#include "battle/flow/battle.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_screen.h"
#include "port/core/log.h"
#include "sys/save.h"

// Holds the rules of three menu steps, driven by pad bits and shared flags, while drawing and the
// frame loop are left to the callers. The course select moves between a list and a confirmation
// and can turn the chosen course into a pool battle; the bonus select chooses between two entries.
// The chosen course is kept in the shared progress, where the result finds it again to store
// records, mark courses as cleared and give one-time items. The input methods queue speech as
// small request numbers, which separate methods translate into voice lines.
UbzSel gUbzSel;
DiscLink gDiscLink;

namespace {

constexpr f32 kFullHealth = F32(0x42C80000);  // 100.0
void Se(s32 id) { Ub_Sn().playSe(1, id); }

// Works on the plate under the current cursor, so callers must switch the old plate off before
// moving and the new one on after it. Plates count from 1: cursor 0 is "mc_window_plate01".
void CoursePlate(const char *label) {
    char name[32];
    std::snprintf(name, sizeof name, "mc_window_plate%02d", static_cast<int>(gUbzSel.cursor + 1));
    Ub_Sn().clipGoto(gUbzSel.flash, name, label);
}
// The label pattern must hold exactly one %d, which receives the cursor plus one: cursor 2 with
// "fl_menu%d_in" gives "fl_menu3_in".
void CourseClip(const char *fmt) {
    char label[40];
    std::snprintf(label, sizeof label, fmt, static_cast<int>(gUbzSel.cursor + 1));
    Ub_Sn().gotoLabel(gUbzSel.flash, label);
}

void DiscPlate(const char *label) {
    char name[32];
    // These plates count from 0, so unlike the course plates the cursor is used as it is.
    std::snprintf(name, sizeof name, "mc_disk_plate%02d", static_cast<int>(gDiscLink.cursor));
    Ub_Sn().clipGoto(gDiscLink.flash, name, label);
}

}  // namespace

// ---- courses ----

int UbCourseData_Read(const void *courses, size_t courseSize, const void *foes, size_t foeSize, UbCourseData *out) {
    // Filled locally and copied out only when it is complete, so a failed read leaves the caller's
    // data untouched.
    UbCourseData d;
    d.course = UbRows_Of<NCourse>(courses, courseSize, kUbCourseCount);
    d.foe = UbRows_Of<NFoe>(foes, foeSize);
    if (d.course.count < kUbCourseCount || d.foe.count <= 0) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: the course data holds %d courses and %d foes (needs %d and 1)\n",
                 static_cast<int>(d.course.count), static_cast<int>(d.foe.count), static_cast<int>(kUbCourseCount));
        return 0;
    }
    *out = d;
    return 1;
}

void UbzSel_Input(u32 pressed, u32 repeat) {
    UbzSel &z = gUbzSel;
    if (z.flags & kUbFlagDecided) return;
    if (!(z.flags & kUbFlagFirstInput)) {
        // The first call only lights the plate under the cursor; its buttons are ignored.
        z.flags |= kUbFlagFirstInput;
        CoursePlate("fl_on_start");
        return;
    }
    if (z.step == 0) {
        if (repeat & (kUbUp | kUbDown)) {
            CoursePlate("fl_off_start");
            // Wraps at both ends: with five courses, up from 0 goes to 4 and down from 4 goes to
            // 0. Movement uses the repeat bits, so a held key keeps moving.
            if (repeat & kUbUp) z.cursor = z.cursor <= 0 ? kUbCourseCount - 1 : z.cursor - 1;
            else z.cursor = z.cursor >= kUbCourseCount - 1 ? 0 : z.cursor + 1;
            CoursePlate("fl_on_start");
            Se(kUbSeCursor);
            z.idle = 0;
        } else if (pressed & kUbConfirm) {
            CoursePlate("fl_rank_out");
            CourseClip("fl_menu%d_in");
            // Step 1 is the confirmation of the course; only a second confirm there ends the
            // screen.
            z.step = 1;
            Se(kUbSeConfirm);
        } else if (pressed & kUbBack) {
            z.flags |= kUbFlagDecided;
            z.result = 0;
            Ub_Sn().fadeOut();
            Ub_Sn().gotoLabel(z.flash, "fl_menu_cansel");
            Se(kUbSeBack);
        } else if (++z.idle >= kUbIdleFrames) {
            // Counts frames of the list without a handled key. Resetting the count makes the
            // prompt come again after the same wait.
            z.voiceReq = 2;
            z.idle = 0;
        }
        return;
    }
    if (pressed & kUbConfirm) {
        z.flags |= kUbFlagDecided | kUbFlagLeaving;
        z.timer = kUbDecideFrames;
        z.result = 1;
        // The result after the battle reads the course from here, so it must be stored before the
        // screen is left.
        if (UbProgress *u = Ub_Progress()) u->course = z.cursor;
        Se(kUbSeConfirm);
    } else if (pressed & kUbBack) {
        // Undoes the two label changes made on entering this step. The cursor has not moved, so
        // they reach the same plate.
        CoursePlate("fl_rank_in");
        CourseClip("fl_menu%d_cansel");
        z.step = 0;
        Se(kUbSeBack);
    }
}

s32 UbzSel_FoeCount(const NCourse &c) {
    s32 n = 0;
    // The lookup through At comes first because the second test indexes the row directly. An index
    // outside the table ends the count just as the end mark does.
    while (n < kUbCourseFoes && gUbzSel.data.foe.At(c.foe[n]) && gUbzSel.data.foe.row[c.foe[n]].chara != kUbNoneWord)
        n++;
    return n;
}

int UbzSel_SetupBattle() {
    const UbzSel &z = gUbzSel;
    const NCourse *c = z.data.course.At(z.cursor);
    if (!c) return 0;
    // Foe rows up to the end of the chain must all be inside the table.
    s32 n = 0;
    while (n < kUbCourseFoes) {
        const NFoe *f = z.data.foe.At(c->foe[n]);
        // Stricter than UbzSel_FoeCount: a chain of two good rows and a bad one counts as 2 there
        // but is refused here. The check runs before Battle_ClearWork, so a refusal leaves the
        // battle work as it was.
        if (!f) return 0;
        if (f->chara == kUbNoneWord) break;
        n++;
    }
    const s32 announcer = UbRule_Announcer(c->announcer);
    const s32 stage = UbRule_Stage(c->stage);
    const s32 music = UbRule_Music(c->bgm);
    // Direct indexing is allowed here because the loop above has already looked this entry up.
    const NFoe &first = z.data.foe.row[c->foe[0]];
    Battle_ClearWork();
    BattleSetup_SetRule(0, kUbModePool, music, c->timeLimit, announcer, stage, UbFlag(c->unk4));
    BattleSetup_SetSide(0, 0, 0, 1, 1, 1, 0, nullptr);
    BattleSetup_SetSide(1, 2, 1, 1, UbFlag(c->unk14), 1, 0, nullptr);
    // The first foe is entered as the side's member and again as pool entry 0 in the loop below,
    // which also gives each foe its items.
    BattleSetup_SetMember(1, 0, first.chara, 0, 0, first.cpuLevel, kFullHealth, nullptr);
    for (s32 i = 0; i < n; i++) {
        const NFoe &f = z.data.foe.row[c->foe[i]];
        BattleItemSet items;
        UbFoe_PackItems(f, &items);
        BattleSetup_SetPoolMember(n, i, f.chara, f.color, 0, f.cpuLevel, kFullHealth, &items);
    }
    if (UbProgress *u = Ub_Progress()) {
        u->teamSize = 1;
        u->dpRule = 0;
    }
    return 1;
}

// ---- bonus battle select ----

void DiscLink_Input(u32 pressed, u32 repeat) {
    DiscLink &d = gDiscLink;
    if (d.flags & kUbFlagDecided) return;
    if (!(d.flags & kUbFlagFirstInput)) {
        d.flags |= kUbFlagFirstInput;
        d.talkStep = 2;
        DiscPlate("fl_on_start");
        return;
    }
    if (repeat & (kUbUp | kUbDown)) {
        DiscPlate("fl_off_start");
        // With two entries both directions have the same effect, 0 to 1 and 1 to 0.
        if (repeat & kUbUp) d.cursor = d.cursor <= 0 ? 1 : d.cursor - 1;
        else d.cursor = d.cursor >= 1 ? 0 : d.cursor + 1;
        DiscPlate("fl_on_start");
        Se(kUbSeCursor);
        d.idle = 0;
        d.talkStep = d.cursor + 3;
    } else if (pressed & kUbConfirm) {
        d.flags |= kUbFlagDecided | kUbFlagLeaving;
        d.timer = kUbDecideFrames;
        d.result = 1;
        Se(kUbSeConfirm);
    } else if (pressed & kUbBack) {
        d.flags |= kUbFlagDecided;
        d.result = 0;
        Ub_Sn().fadeOut();
        Ub_Sn().gotoLabel(d.flash, "fl_window_out");
        Se(kUbSeBack);
    } else if (++d.idle >= kUbIdleFrames) {
        d.talkStep = 5;
        d.idle = 0;
    }
}

// An unknown request, 0 included, gives -1 for no line.
s32 DiscLink_VoiceLine(s32 request) {
    switch (request) {
    case 2: return 65;
    case 3: return 82;
    case 4: return 83;
    case 5: return 70;
    default: return -1;
    }
}

// ---- result ----

int UbResult_MarkCourseCleared(s32 course) {
    UbSave *s = UbSave_Get();
    if (!s || course < 0 || course >= kUbCourseCount) return 0;
    // Marked before the loop, so that the course just won counts among the cleared ones.
    s->bestC[course].cleared = 1;
    for (s32 i = 0; i < kUbCourseCount; i++)
        if (!s->bestC[i].cleared) return 0;
    // The saved flag makes the method return 1 a single time for a save, so winning a course again
    // does not bring the reward back.
    if (s->ubFlags & kUbSaveAllCourses) return 0;
    s->ubFlags |= kUbSaveAllCourses;
    return 1;
}

UbResultOutcome UbResult_Score(const BattleResult *result, const UbPrices *prices, s32 kind, s32 course,
                               UbScore *score) {
    UbResultOutcome o{};
    o.lose = UbScore_FillFrom(result, kUbKindBonus, score, &o.pages);
    // Points come first because the rank and total are worked out from them.
    UbScore_CalcPoints(prices, score);
    o.total = UbScore_CalcRank(kUbKindBonus, score);
    const bool won = o.lose == kUbScoreWon;
    if (kind == kUbBonusCourse) {
        // A course outside the five stores nothing.
        if (won && course >= 0 && course < kUbCourseCount) {
            o.newRecord = UbScore_SaveBestC(course, o.total, score);
            if (UbResult_MarkCourseCleared(course)) {
                o.gotItem = 1;
                o.rewardItem = UbScore_GetRewardItem(kUbRewardAllCourses);
                Save_AddItem(o.rewardItem);
            }
        }
        // A course battle ends here and cannot earn the first-place item below.
        return o;
    }
    const UbSave *s = UbSave_Get();
    const UbProgress *u = Ub_Progress();
    // The item needs three things together: a win, first place in the save and the upward flag in
    // the progress.
    if (won && s && u && s->place == 1 && (u->ubFlags & kUbProgRankUpward)) {
        o.gotItem = 1;
        o.rewardItem = UbScore_GetRewardItem(kUbRewardFirstPlace);
        Save_AddItem(o.rewardItem);
    }
    return o;
}

s32 UbResult_WindowLine(s32 kind, s32 lose) {
    if (lose != kUbScoreWon) return 322;
    const UbProgress *u = Ub_Progress();
    if (kind == kUbBonusRanking && u && (u->ubFlags & kUbProgRankUpward)) return 320;
    return 321;
}

// ---- what the screens add ----

UbResult gUbResult;

// A slot past the end of the chain, a bad row or a fighter without a chip gives the empty chip, so
// the caller can draw each slot without checks.
s32 UbzSel_FoeChip(s32 i, s32 chipCount) {
    const NCourse *c = gUbzSel.data.course.At(gUbzSel.cursor);
    const NFoe *f = c && i >= 0 && i < kUbCourseFoes ? gUbzSel.data.foe.At(c->foe[i]) : nullptr;
    if (!f || f->chara < 0 || f->chara >= chipCount) return kUbEmptyChipEntry;
    return f->chara;
}

void DiscLink_AfterGreeting(s32 line, bool lineEnded) {
    constexpr s32 kGreetingLine = 65;
    // Follows the greeting with the line for the current entry, but only if no other request is
    // waiting, which it would overwrite.
    if ((gDiscLink.flags & kUbFlagReady) && line == kGreetingLine && lineEnded && !gDiscLink.talkStep)
        gDiscLink.talkStep = gDiscLink.cursor + 3;
}

namespace {
constexpr s32 kReqWon = 1, kReqLost = 6, kReqConvert = 14;

void Decide() {
    UbResult &r = gUbResult;
    r.flags |= kUbFlagDecided | kUbFlagLeaving;
    r.timer = kUbDecideFrames;
    r.step = kUbResEnd;
}
}  // namespace

s32 UbResult_Request(s32 say) {
    switch (say) {
    case kUbSayWin: return kReqWon;
    case kUbSayLose: return kReqLost;
    case kUbSayConvert: return kReqConvert;
    default: return 0;
    }
}

s32 UbResult_VoiceLine(s32 request) {
    switch (request) {
    case kReqWon: return 56;
    case kReqLost: return 57;
    case kReqConvert: return 61;
    default: return -1;
    }
}

// The clip in gUbResult must be set beforehand, because it is handed to the flow here. Scoring
// writes into the flow's own score, so it has to come before the flow starts.
void UbResult_Begin(const BattleResult *result, const UbPrices *prices, UbResultFlow *flow) {
    UbResult &r = gUbResult;
    const UbProgress *u = Ub_Progress();
    // Without progress the battle counts as a ranking one, and the course becomes -1.
    r.kind = u && u->misRow == kUbBonusCourse ? kUbBonusCourse : kUbBonusRanking;
    r.course = u ? u->course : -1;
    r.step = kUbResFlow;
    r.o = UbResult_Score(result, prices, r.kind, r.course, &flow->score);
    UbResultFlow_Start(flow, r.o.lose, r.o.pages, r.flash);
}

void UbResult_Frame(UbResultFlow *flow, u32 trig, u32 pressed, u32 repeat, const UbResultHooks *h) {
    UbResult &r = gUbResult;
    if (r.flags & kUbFlagDecided) return;
    if (r.step == kUbResFlow) {
        UbResultFlow_Frame(flow, trig, pressed, repeat, h);
        if (flow->step != kUbFlowDone) return;
        // The item panel follows only if the flow ended undecided and an item was won.
        if (flow->decided || !r.o.gotItem) Decide();
        else r.step = kUbResItem;
        return;
    }
    if (r.step != kUbResItem) return;
    // Trigger and confirm are tested separately: if both come in one call, the closing label is
    // sent after the opening one.
    if (trig & kUbTrigShow) {
        Ub_Sn().gotoLabel(r.flash, "fl_itemget_in");
        Ub_Sn().playSe(2, 6);
    }
    if (pressed & kUbConfirm) {
        Ub_Sn().gotoLabel(r.flash, "fl_itemget_out");
        Ub_Sn().playSe(1, kUbSeConfirm);
        Decide();
    }
}
