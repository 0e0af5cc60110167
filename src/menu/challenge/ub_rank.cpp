// The ranking ladder's rules: rule rows of places, foes and intruders, the view, the input states
// with the intruder's climb, the marks of its clips and the battle set-up.
#include "menu/challenge/ub_rank.h"

#include <cstdio>

#include "battle/flow/battle.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_screen.h"
#include "port/core/log.h"

// Drives the ranking ladder, where place 0 is the top and a won upward challenge moves the player
// up. Confirm stores the challenged place and its direction in the progress, UbRank_PickFoe
// chooses rule and foe, and UbRank_Input steps through the versus states until the battle may
// start. Clips set the pace: UbRank_Marks turns their triggers into the flags those states wait
// for, and UbRank_UpdateFaceLoad reports the portraits. After the battle UbRank_Begin consumes the
// pending flag and the result, and After moves the saved place step by step.
UbRank gUbRank;

namespace {

constexpr f32 kFullHealth = F32(0x42C80000);  // 100.0
constexpr s32 kSeBank = 1, kSeVsBank = 2, kSeVsSound = 58;
constexpr s32 kFightBattleWon = 1;

UbRank &R() { return gUbRank; }

// Without a save the player stands at the last place; a saved value outside the ladder is pulled
// to its nearest end.
s32 Place() {
    const UbSave *s = UbSave_Get();
    if (!s) return kUbRankPlaces - 1;
    return s->place < 0 ? 0 : (s->place >= kUbRankPlaces ? kUbRankPlaces - 1 : s->place);
}
void SetPlace(s32 p) {
    if (UbSave *s = UbSave_Get()) s->place = p;
}
// Without a progress, reads and writes go to one shared spare object, so callers need no null
// check and flags set there can still be read back.
UbProgress &P() {
    static UbProgress none;
    UbProgress *u = Ub_Progress();
    return u ? *u : none;
}
void Se(s32 id) { Ub_Sn().playSe(kSeBank, id); }
void Play(Flash *f, const char *label) { Ub_Sn().gotoLabel(f, label); }
void PlatePlay(const char *label) {
    char name[32];
    std::snprintf(name, sizeof name, "mc_ranking_plate%02d", static_cast<int>(R().cursor));
    Ub_Sn().clipGoto(R().ladder, name, label);
}
bool Upward() { return (P().ubFlags & kUbProgRankUpward) != 0; }

constexpr s32 kVoiceLines[] = {74, 75, 76, 80, 81, 53};

void FirstInput() {
    UbRank &r = R();
    r.flags |= kUbFlagFirstInput;
    // After an upward win the view was already opened for the new place while the save still holds
    // the old one. From place 10, on a ladder long enough, the top is 7 and the cursor starts at
    // row 3.
    r.cursor = Place() - r.top;
    PlatePlay("fl_on_start");
    if (!(r.flags & kUbRankAfterBattle)) return;
    r.state = kUbRankAfter;
    if (!r.won) {
        Play(r.versus, "fl_win_cpu");
        return;
    }
    Play(r.versus, "fl_win_player");
    // Still the place before the win, as After lowers it only at the clip's mark. So 1 means the
    // win takes the top place and gets request 5, 2 gets request 3, and lower places draw request
    // 1 or 2.
    const s32 p = Place();
    if (p == 1) r.voiceReq = 5;
    else if (p == 2) r.voiceReq = 3;
    else if (p != 0) r.voiceReq = static_cast<s32>(Ub_Sn().rand(2)) + 1;
}

void Confirm() {
    UbRank &r = R();
    UbProgress &u = P();
    const s32 target = r.top + r.cursor;
    // The player's own place cannot be challenged.
    if (target == Place()) {
        Se(kUbSeRefused);
        return;
    }
    u.course = target;
    if (target < Place()) u.ubFlags |= kUbProgRankUpward;
    else u.ubFlags &= ~kUbProgRankUpward;
    const int intruder = UbRank_PickFoe(target);
    if (!r.curRule || !r.curFoe) {
        // A rule or foe row outside its table: no battle with it.
        Se(kUbSeRefused);
        return;
    }
    if (intruder) {
        Play(r.ladder, "fl_intrude_in");
        r.state = kUbRankIntruder;
        r.voiceReq = 4;
    } else {
        r.state = kUbRankVersus;
        // An upward challenge waits for the versus clip to report its mark. A downward one plays
        // no clip, so the mark is set by hand; without it kUbRankVersus would never be left.
        if (Upward()) Play(r.versus, "fl_vs_action");
        else r.flags |= kUbRankVsMark;
    }
    r.loadState = 1;
    r.idle = 0;
    Se(kUbSeConfirm);
}

void Ladder(u32 pressed, u32 repeat) {
    UbRank &r = R();
    const s32 place = Place();
    if (repeat & kUbUp) {
        // Only the place right above the player may be challenged upward.
        if (r.top + r.cursor >= place) {
            // At row 1 the list scrolls instead of the cursor, keeping a row visible above it: top
            // 3 with cursor 1 becomes top 2 with cursor 1, moving the choice from place 4 to 3.
            // Once top is 0 the cursor itself goes to row 0.
            if (r.cursor == 1 && r.top > 0) {
                UbRank_ScrollUp();
            } else if (r.cursor > 0) {
                r.cursor--;
                Se(kUbSeCursor);
            }
        }
        r.idle = 0;
    } else if (repeat & kUbDown) {
        if (r.cursor < kUbRankRows - 1) {
            r.cursor++;
            Se(kUbSeCursor);
        } else if (r.top < kUbRankTopMax) {
            r.top++;
            Play(r.ladder, "fl_ranking_up");
            // The place that has just left the view at the top; UbRank_ScrollUp notes the one
            // leaving at the bottom.
            r.extra = r.top - 1;
            Se(kUbSeCursor);
        }
        r.idle = 0;
    } else if (pressed & kUbConfirm) {
        Confirm();
    } else if (pressed & kUbBack) {
        r.flags |= kUbFlagDecided;
        r.result = 0;
        Ub_Sn().fadeOut();
        Play(r.ladder, "fl_ranking_cancel");
        Se(kUbSeBack);
    } else if (++r.idle >= kUbIdleFrames) {
        r.voiceReq = 6;
        r.idle = 0;
    }
}

void After() {
    UbRank &r = R();
    // Waits for the versus clip's mark and uses it up, so one mark moves the place once.
    if (!(r.flags & kUbRankVsMark)) return;
    r.flags &= ~kUbRankVsMark;
    // Every mark of a won upward challenge is one place: the win, then each step of a climb.
    if (r.won && Upward() && Place() > 0) SetPlace(Place() - 1);
    // A climb adds one place per mark after the win itself: from place 10 with a climb of 2, three
    // marks lead to 9, 8 and 7. It ends early at place 0.
    if (r.climb > 0 && Place() > 0) {
        UbRank_SetFoe(UbRank_PlaceToRule(Place() - 1), 0);
        r.climb--;
        if (UbRank_ScrollUp()) {
            // The top has just gone down by one, so lowering the course too keeps course - top,
            // and with it the versus clip's row, unchanged. If the list cannot scroll, the win
            // clip is replayed at once instead of after the ladder's mark.
            P().course--;
            r.state = kUbRankClimbing;
        } else {
            Play(r.versus, "fl_win_player");
        }
        return;
    }
    r.state = kUbRankLadder;
}

}  // namespace

int UbRankData_Read(const void *const data[kUbRankTables], const size_t size[kUbRankTables], UbRankData *out) {
    UbRankData d;
    d.rule = UbRows_Of<NRankRule>(data[0], size[0]);
    d.intruder = UbRows_Of<NRankRule>(data[1], size[1]);
    d.foe = UbRows_Of<NFoe>(data[2], size[2]);
    d.intruderFoe = UbRows_Of<NFoe>(data[3], size[3]);
    d.stage = UbRows_Of<s32>(data[4], size[4]);
    d.bgm = UbRows_Of<s32>(data[5], size[5]);
    // The stage and music lists must be complete because UbRank_SetupBattle indexes them with a
    // random number and no further check. For the foes one row is enough, as UbRank_SetFoe looks
    // each one up. *out is written only if all tables pass.
    const bool ok = d.rule.count >= kUbRankRules && d.intruder.count >= kUbRankIntruders && d.foe.count > 0 &&
                    d.intruderFoe.count > 0 && d.stage.count >= kUbRankStageList && d.bgm.count >= kUbRankMusicList;
    if (!ok) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: the ranking data holds %d rules, %d intruders, %d and %d foes, %d stages, %d music ids "
                 "(needs %d, %d, 1, 1, %d, %d)\n",
                 static_cast<int>(d.rule.count), static_cast<int>(d.intruder.count), static_cast<int>(d.foe.count),
                 static_cast<int>(d.intruderFoe.count), static_cast<int>(d.stage.count),
                 static_cast<int>(d.bgm.count), static_cast<int>(kUbRankRules), static_cast<int>(kUbRankIntruders),
                 static_cast<int>(kUbRankStageList), static_cast<int>(kUbRankMusicList));
        return 0;
    }
    *out = d;
    return 1;
}

// The player takes up a place but has no rule, so places below the player shift by one: with the
// player at 5, place 3 uses rule 3 and place 7 uses rule 6.
s32 UbRank_PlaceToRule(s32 place) { return Place() < place ? place - 1 : place; }

// Returns 0 and leaves curFoe null when the rule or its foe lies outside the tables; Confirm and
// UbRank_SetupBattle test for that.
int UbRank_SetFoe(s32 idx, s32 intruder) {
    UbRank &r = R();
    const UbRows<NRankRule> &rules = intruder ? r.data.intruder : r.data.rule;
    const UbRows<NFoe> &foes = intruder ? r.data.intruderFoe : r.data.foe;
    r.curRule = rules.At(idx);
    r.curFoe = r.curRule ? foes.At(r.curRule->foe) : nullptr;
    r.isIntruder = intruder ? 1 : 0;
    return r.curRule && r.curFoe ? 1 : 0;
}

int UbRank_PickFoe(s32 place) {
    const u32 a = Ub_Sn().rand(65535);
    const s32 below = Place() < place ? 1 : 0;
    UbProgress &u = P();
    // An intruder appears only for a challenge that is not below the player, from
    // kUbRankIntruderFrom on, and when the draw falls under the odds. The flag goes into the
    // progress so that UbRank_Begin can still see it after the battle and grant the climb.
    if (place >= kUbRankIntruderFrom && a < static_cast<u32>(kUbRankIntruderOdds) && !below) {
        UbRank_SetFoe(static_cast<s32>(Ub_Sn().rand(kUbRankIntruders)), 1);
        u.ubFlags |= kUbProgRankIntruder;
        return 1;
    }
    UbRank_SetFoe(place - below, 0);
    u.ubFlags &= ~kUbProgRankIntruder;
    return 0;
}

int UbRank_ScrollUp() {
    UbRank &r = R();
    if (r.top <= 0) return 0;
    r.top--;
    Play(r.ladder, "fl_ranking_down");
    Se(kUbSeCursor);
    r.extra = r.top + kUbRankRows;
    return 1;
}

// Puts the place in the third row where it can, so place 10 gives top 8; near either end of the
// ladder the view stops at its limit.
s32 UbRank_ViewTop(s32 place) {
    if (place >= kUbRankPlaces - 2) return kUbRankTopMax;
    if (place < 3) return 0;
    return place - 2;
}

void UbRank_Begin(s32 battleFlags) {
    UbRank &r = R();
    UbProgress &u = P();
    r.state = kUbRankLadder;
    r.won = 0;
    r.climb = 0;
    s32 place = Place();
    // Set when the select leaves for a battle and cleared here, so a result is counted once. A
    // downward challenge skips the block below, and its result does not change the place.
    if (u.ubFlags & kUbProgRankPending) {
        u.ubFlags &= ~kUbProgRankPending;
        r.won = battleFlags == kFightBattleWon ? 1 : 0;
        if (u.ubFlags & kUbProgRankUpward) {
            r.flags |= kUbRankAfterBattle;
            // Goes back to the ladder's own foe at the challenged place, even if an intruder was
            // fought there.
            UbRank_SetFoe(UbRank_PlaceToRule(u.course), 0);
            r.isIntruder = 0;
            // Only the view uses this lowered value; the saved place is left for After to change.
            if (r.won && place > 0) place--;
            if (r.won && (u.ubFlags & kUbProgRankIntruder)) r.climb = kUbRankIntruderClimb;
        }
    }
    r.top = UbRank_ViewTop(place);
}

void UbRank_Input(u32 pressed, u32 repeat) {
    UbRank &r = R();
    if (r.flags & kUbFlagDecided) return;
    if (!(r.flags & kUbFlagFirstInput)) {
        FirstInput();
        return;
    }
    switch (r.state) {
    case kUbRankLadder:
        Ladder(pressed, repeat);
        break;
    case kUbRankIntruder:
        if (r.flags & kUbRankIntruderDone) {
            r.state = kUbRankVersus;
            Play(r.versus, "fl_vs_action");
            r.flags &= ~kUbRankIntruderDone;
        }
        break;
    case kUbRankVersus:
        // The portraits and the versus clip finish in either order, and the fight starts once both
        // have reported.
        if ((r.flags & kUbRankPortraits) && (r.flags & kUbRankVsMark)) {
            r.state = kUbRankFightStart;
            Ub_Sn().gotoLabel(r.start, "fl_start");
            r.flags &= ~kUbRankVsMark;
        }
        break;
    case kUbRankFightStart:
        r.state = kUbRankWaiting;
        r.wait = kUbRankStartWait;
        break;
    case kUbRankWaiting: {
        const bool confirmed = (pressed & kUbConfirm) != 0;
        // A confirm cuts the wait short and is the only way out that makes a sound.
        if (--r.wait <= 0 || confirmed) {
            r.flags |= kUbFlagDecided | kUbFlagLeaving;
            r.timer = kUbDecideFrames;
            r.result = 1;
            P().ubFlags |= kUbProgRankPending;
            if (confirmed) Se(kUbSeConfirm);
        }
        break;
    }
    case kUbRankAfter:
        After();
        break;
    default:
        break;
    }
}

// The same trigger bit means different things by state, so a mark arriving in a state that does
// not expect it is ignored. Ladder bit 1 brings the intruder in, and ladder bit 2 ends a climbing
// scroll and replays the win clip. Versus bit 1 completes either the intruder's entry or the
// versus and result clips.
void UbRank_Marks(u32 ladderTrig, u32 versusTrig, u32 versusSound) {
    UbRank &r = R();
    if ((ladderTrig & 1) && r.state == kUbRankIntruder) {
        Play(r.versus, "fl_intrude_in");
        r.flags |= kUbRankIntruding;
    }
    if ((ladderTrig & 2) && r.state == kUbRankClimbing) {
        Play(r.versus, "fl_win_player");
        r.state = kUbRankAfter;
    }
    if (versusTrig & 1) {
        if (r.state == kUbRankIntruder) {
            r.flags |= kUbRankIntruderDone;
            r.flags &= ~kUbRankIntruding;
        } else if (r.state == kUbRankVersus || r.state == kUbRankAfter) {
            r.flags |= kUbRankVsMark;
        }
    }
    if (versusSound & 1) Ub_Sn().playSe(kSeVsBank, kSeVsSound);
}

s32 UbRank_VoiceLine(s32 request) {
    return request >= 1 && request <= 6 ? kVoiceLines[request - 1] : -1;
}

// Returns 0 before touching the battle work if rule, foe or team is missing. The battle is one
// against one, so only the team's first member is used, with the items from its pick.
int UbRank_SetupBattle() {
    UbRank &r = R();
    const NRankRule *rule = r.curRule;
    const NFoe *foe = r.curFoe;
    const UbMember *team = Ub_Team();
    if (!rule || !foe || !team) return 0;
    const s32 announcer = UbRule_Announcer(rule->announcer);
    s32 stage = rule->stage, music = rule->bgm;
    // kUbRandomWord asks for a draw from the list; other values are used as they stand.
    if (stage == kUbRandomWord) stage = r.data.stage.row[Ub_Sn().rand(kUbRankStageList)];
    if (music == kUbRandomWord) music = r.data.bgm.row[Ub_Sn().rand(kUbRankMusicList)];
    BattleItemSet items;
    UbFoe_PackItems(*foe, &items);
    BattleItemSet mine;
    for (int i = 0; i < kUbItemSlots; i++) mine.id[i] = team[0].items[i];
    Battle_ClearWork();
    BattleSetup_SetRule(0, kUbModeSingle, music, rule->timeLimit, announcer, stage, UbFlag(rule->unk4));
    BattleSetup_SetSide(0, 0, 0, 1, 1, 0, 0, nullptr);
    BattleSetup_SetSide(1, 2, 1, 1, UbFlag(rule->unk14), 0, 0, nullptr);
    BattleSetup_SetMember(0, 0, team[0].chara, team[0].color, 0, 0, kFullHealth, &mine);
    BattleSetup_SetMember(1, 0, foe->chara, foe->color, 0, foe->cpuLevel, kFullHealth, &items);
    BattleSetup_Finish();
    return 1;
}

// The player's own row shows the first team member, other rows the foe of their rule; -1 means
// there is none to show.
s32 UbRank_RowChara(s32 place) {
    if (place == Place()) {
        const UbMember *team = Ub_Team();
        return team ? team[0].chara : -1;
    }
    const NRankRule *rule = R().data.rule.At(UbRank_PlaceToRule(place));
    const NFoe *foe = rule ? R().data.foe.At(rule->foe) : nullptr;
    return foe ? foe->chara : -1;
}

namespace {
constexpr s32 kVersusRowY = 184, kIntruderRowY = 132;
bool Fought() {
    const UbRank &r = R();
    // Relies on kUbRankVersus to kUbRankAfter being consecutive, with the states of the fight and
    // the climb lying between them.
    return r.state >= kUbRankVersus && r.state <= kUbRankAfter && Upward();
}
}  // namespace

s32 UbRank_VersusY() {
    const UbRank &r = R();
    // The challenged place as a row of the view. Row 2 gives 2 * kUbRankRowPitch + 184, or + 132
    // while an intruder enters; in other states the result is -1.
    const s32 row = P().course - r.top;
    if (Fought()) return row * kUbRankRowPitch + kVersusRowY;
    if (r.state == kUbRankIntruder && (r.flags & kUbRankIntruding)) return row * kUbRankRowPitch + kIntruderRowY;
    return -1;
}

bool UbRank_RowFaceHidden(s32 place) { return Fought() && (place == Place() || place == P().course); }

// One step per call, started by loadState 1, which Confirm sets: release and request, wait,
// unpack, then rest at 0. kUbRankPortraits is cleared at the start and set at the end, so the
// versus state cannot go on with the previous faces once the load has begun.
void UbRank_UpdateFaceLoad(const UbRankFaceNeighbours *n) {
    UbRank &r = R();
    switch (r.loadState) {
    case 1: {
        n->drop();
        r.flags &= ~kUbRankPortraits;
        n->cancel();
        const UbMember *team = Ub_Team();
        n->request(0, team ? team[0].chara : -1);
        n->request(1, r.curFoe ? r.curFoe->chara : -1);
        r.loadState = 2;
        break;
    }
    case 2:
        if (n->idle()) r.loadState = 3;
        break;
    case 3:
        for (int slot = 0; slot < kUbRankFaces; slot++) n->unpack(slot);
        r.flags |= kUbRankPortraits;
        r.loadState = 0;
        break;
    default:
        break;
    }
}
