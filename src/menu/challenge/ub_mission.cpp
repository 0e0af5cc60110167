// Missions: team sizes, pages, the select's input and set-up, the fixtures' table listing, and the
// result's clears and rewards.
#include "menu/challenge/ub_mission.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "battle/flow/battle.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_screen.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"
#include "sys/save.h"

// Runs the mission select from its paged list to a prepared battle, then books the result. The
// state is shared through gMisSel: MisSel_Input moves page and cursor, turns them into a mission
// number on the first confirm and ends the select with result 1 on the second. MisSel_SetupBattle
// reads that mission's definition and opponent rows into the battle set-up, so the mission number
// must be set before it runs. MisResult_Score later works out points and rank, marks a won mission
// as cleared in the save and picks a reward by the number of clears.
MisSel gMisSel;

namespace {

constexpr f32 kFullHealth = F32(0x42C80000);  // 100.0
// Members by kind 0..10; 0 where the kind fields no team of its own.
constexpr s32 kTeamByKind[kMisKindMax + 1] = {1, 2, 3, 4, 0, 0, 5, 5, 0, 0, 5};
constexpr int kNameChars = 100, kLineChars = 180, kChipForms = 250;

void Se(s32 id) { Ub_Sn().playSe(1, id); }
// The cursor counts from 0 and the clips from 1, so cursor 0 plays mc_window_plate01. The name
// follows the cursor at the time of the call, which is why a move plays the off label before
// changing it and the on label after.
void Plate(const char *label) {
    char name[32];
    std::snprintf(name, sizeof name, "mc_window_plate%02d", static_cast<int>(gMisSel.cursor + 1));
    Ub_Sn().clipGoto(gMisSel.flash, name, label);
}
void RowClip(const char *fmt) {
    char label[40];
    std::snprintf(label, sizeof label, fmt, static_cast<int>(gMisSel.cursor + 1));
    Ub_Sn().gotoLabel(gMisSel.flash, label);
}

void Add(std::string *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Each call formats into 256 bytes, so a piece longer than 255 characters is cut before it is
// appended.
void Add(std::string *out, const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    *out += buf;
}
// Stops at a zero unit, at len or at cap, whichever comes first, and adds nothing for a null s.
// Units from 128 up become '?' so that the output stays ASCII.
void PrintChars(std::string *out, const u16 *s, int len, int cap) {
    for (int i = 0; s && i < len && i < cap && s[i]; i++) *out += s[i] >= 128 ? '?' : static_cast<char>(s[i]);
}

}  // namespace

// Builds a local copy first, so *out keeps its old contents when there is no definition. An empty
// opponent table passes here; MisSel_SetupBattle checks the opponent rows it uses.
int MisData_Read(const void *defs, size_t defSize, const void *opps, size_t oppSize, MisData *out) {
    MisData d;
    d.def = UbRows_Of<MisSelDef>(defs, defSize, kUbMissions);
    d.opp = UbRows_Of<MisSelOpp>(opps, oppSize);
    if (d.def.count <= 0) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "qor: the mission data holds no definition\n");
        return 0;
    }
    *out = d;
    return 1;
}

s32 Mis_Kind(s32 kindWord) { return kindWord & 0xFFFF; }

// The mask in Mis_Kind rules out a negative index, so only the upper bound needs a check. Kinds
// past the table or with a 0 entry get kMisTeamOne. The scripted kind returns 0 before the table
// is asked.
s32 Mis_TeamSize(s32 kindWord) {
    const s32 kind = Mis_Kind(kindWord);
    if (kind == kMisKindScripted) return 0;
    const s32 n = kind <= kMisKindMax ? kTeamByKind[kind] : 0;
    return n > 0 ? n : kMisTeamOne;
}

// Rounds the definitions up to whole pages, then lets the saved number open no more than that.
// With byDefs at 3, 5 saved pages give 3 and 0 saved pages give 1.
s32 Mis_PageCount(s32 savedPages, s32 defCount) {
    s32 byDefs = (defCount + kMisPerPage - 1) / kMisPerPage;
    if (byDefs > kMisPagesMax) byDefs = kMisPagesMax;
    s32 n = savedPages;
    if (n > byDefs) n = byDefs;
    return n < 1 ? 1 : n;
}

bool MisSel_LeftArrow() { return gMisSel.page > 0; }
bool MisSel_RightArrow() { return gMisSel.page < gMisSel.pageCount - 1; }

void MisSel_Input(u32 pressed, u32 repeat) {
    MisSel &m = gMisSel;
    if (m.flags & kUbFlagDecided) return;
    // The first call only lights the plate under the cursor and raises voice request 1; the
    // buttons passed with it are dropped.
    if (!(m.flags & kUbFlagFirstInput)) {
        m.flags |= kUbFlagFirstInput;
        m.voiceReq = 1;
        Plate("fl_on_start");
        return;
    }
    if (m.level == 0) {
        if (repeat & (kUbUp | kUbDown)) {
            Plate("fl_off_start");
            if (repeat & kUbUp) m.cursor = m.cursor <= 0 ? kMisPerPage - 1 : m.cursor - 1;
            else m.cursor = m.cursor >= kMisPerPage - 1 ? 0 : m.cursor + 1;
            Plate("fl_on_start");
            Se(kUbSeCursor);
            m.idle = 0;
        } else if (repeat & (kUbLeft | kUbRight)) {
            // Pages do not wrap the way the cursor does. A push past the first or last page is
            // silent but still restarts the idle count.
            const s32 to = m.page + ((repeat & kUbLeft) ? -1 : 1);
            if (to >= 0 && to < m.pageCount) {
                m.page = to;
                Se(kUbSeCursor);
            }
            m.idle = 0;
        } else if (pressed & kUbConfirm) {
            // A page can reach past the end of the table, so the number is checked before it is
            // stored. Page 2 with cursor 1 is mission 2 * kMisPerPage + 1.
            const s32 mission = kMisPerPage * m.page + m.cursor;
            if (mission >= m.data.def.count) {
                Se(kUbSeRefused);
                return;
            }
            m.mission = mission;
            Plate("fl_rank_out");
            RowClip("fl_mission_%02d_in");
            m.level = 1;
            Se(kUbSeConfirm);
        } else if (pressed & kUbBack) {
            m.flags |= kUbFlagDecided;
            m.result = 0;
            Ub_Sn().fadeOut();
            Ub_Sn().gotoLabel(m.flash, "fl_mission100_menu_cansel");
            Se(kUbSeBack);
        } else if (++m.idle >= kUbIdleFrames) {
            m.voiceReq = 2;
            m.idle = 0;
        }
        return;
    }
    if (pressed & kUbConfirm) {
        m.flags |= kUbFlagDecided | kUbFlagLeaving;
        m.timer = kUbDecideFrames;
        m.result = 1;
        if (UbProgress *u = Ub_Progress()) {
            u->missionPage = m.page;
            u->misRow = m.cursor;
        }
        Se(kUbSeConfirm);
    } else if (pressed & kUbBack) {
        m.level = 0;
        Plate("fl_rank_in");
        RowClip("fl_mission_%02d_cansel");
        Se(kUbSeBack);
    }
}

// Returns 0 when the mission is refused, 1 for a normal battle and 2 for a scripted one. The
// checks all come before Battle_ClearWork, so a refusal leaves the battle work as it was. Only
// side 1, the opponents, is filled here; of the player's team just the size is noted, in the
// progress.
int MisSel_SetupBattle() {
    const MisSel &m = gMisSel;
    const MisSelDef *d = m.data.def.At(m.mission);
    auto refuse = [&](const char *why) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "qor: mission %d cannot be set up: %s\n",
                 static_cast<int>(m.mission), why);
        return 0;
    };
    if (!d) return refuse("no such definition");
    // The rule's battle mode is the definition's first word.
    if (d->announcer < 0 || d->announcer > kUbBattleModeMax) return refuse("its mode word is no battle mode");
    s32 n = 0;
    // The opponents are the leading entries up to the first row whose chara is kUbNoneWord. Each
    // row counted here was found in the table, which lets the member loop below index the rows
    // directly.
    while (n < kMisOpps) {
        const MisSelOpp *o = m.data.opp.At(d->opp[n]);
        if (!o) return refuse("an opponent row is outside the table");
        if (o->chara == kUbNoneWord) break;
        n++;
    }
    const s32 announcer = UbRule_Announcer(d->announcer);
    const s32 stage = UbRule_Stage(d->stage);
    const s32 music = UbRule_Music(d->bgm);
    const s32 kind = Mis_Kind(d->kind);
    Battle_ClearWork();
    // The kind word packs two numbers: 0x00030005 is kind 5 in the low half and script 3 in the
    // high half. The unsigned cast keeps a set top bit from being spread by the shift.
    if (kind == kMisKindScripted) BattleSetup_SetScript(static_cast<s32>(static_cast<u32>(d->kind) >> 16));
    BattleSetup_SetRule(0, d->announcer, music, d->timeLimit, announcer, stage, UbFlag(d->unk4));
    BattleSetup_SetSide(1, 2, 1, n, UbFlag(d->unk14), 1, 0, nullptr);
    for (s32 i = 0; i < n; i++) {
        const MisSelOpp &o = m.data.opp.row[d->opp[i]];
        BattleItemSet items;
        UbFoe_PackItems(o, &items);
        BattleSetup_SetMember(1, i, o.chara, o.color, 0, o.cpuLevel, kFullHealth, &items);
    }
    if (UbProgress *u = Ub_Progress()) {
        u->teamSize = Mis_TeamSize(d->kind);
        u->dpRule = d->dpRule;
    }
    return kind == kMisKindScripted ? 2 : 1;
}

void MisSel_PrintTables(const MisData &data, s32 pageCount, s32 chipEntries, const MisTextSource &text) {
    TEST_LINE(MissionTableCounts, static_cast<unsigned>(data.def.count), static_cast<int>(pageCount * kMisPerPage));
    TEST_LINE(MissionTableChips, static_cast<unsigned>(chipEntries),
              chipEntries < kChipForms ? static_cast<int>(chipEntries) : kChipForms);
    for (s32 n = 0; n < data.def.count && n < kUbMissions; n++) {
        std::string name;
        int len = 0;
        const u16 *s = text.line ? text.line(text.ctx, kMisNameLine + n, &len) : nullptr;
        PrintChars(&name, s, len, kNameChars);
        TEST_LINE(MissionTableName, static_cast<int>(n), name.c_str());
        const MisSelDef &d = data.def.row[n];
        std::string opps;
        for (int i = 0; i < kMisOpps; i++) {
            const MisSelOpp *o = data.opp.At(d.opp[i]);
            Add(&opps, "%s%d:%d", i ? "," : "", static_cast<int>(d.opp[i]), o ? static_cast<int>(o->chara) : -1);
        }
        TEST_LINE(MissionTableRow, static_cast<int>(n), static_cast<int>(d.kind), static_cast<int>(d.announcer),
                  static_cast<int>(d.stage), static_cast<int>(d.timeLimit), static_cast<int>(d.dpRule), opps.c_str());
        // The text lines are printed once, after the last possible mission, so a table with fewer
        // than kUbMissions definitions prints none of them.
        if (n == kUbMissions - 1) {
            TEST_LINE(MissionTableTextHeader, static_cast<unsigned>(text.header));
            for (int line = kMisKindLine; line <= kMisTextLinesEnd; line++) {
                std::string value;
                int l = 0;
                const u16 *s = text.line ? text.line(text.ctx, line, &l) : nullptr;
                PrintChars(&value, s, l, kLineChars);
                TEST_LINE(MissionTableTextLine, line, value.c_str());
            }
        }
    }
}

// Returns -1 for a null, non-numeric or out-of-range value, otherwise what MisSel_SetupBattle
// returns. Text after the digits is ignored, so "12abc" asks for mission 12.
int MisSel_FixtureMission(const char *value) {
    char *end = nullptr;
    const long n = value ? std::strtol(value, &end, 10) : -1;
    if (!value || end == value || n < 0 || n >= kUbMissions || n >= gMisSel.data.def.count) return -1;
    gMisSel.mission = static_cast<s32>(n);
    gMisSel.page = gMisSel.mission / kMisPerPage;
    gMisSel.cursor = gMisSel.mission % kMisPerPage;
    return MisSel_SetupBattle();
}

// ---- result ----

int MisResult_MarkCleared(s32 mission, s32 *count) {
    *count = 0;
    UbSave *s = UbSave_Get();
    if (!s) return 0;
    int fresh = 0;
    // Only a first clear is fresh. A repeat or an out-of-range mission returns 0, but the count
    // below is still taken for the caller.
    if (mission >= 0 && mission < kUbMissions && !s->mission[mission].cleared) {
        s->mission[mission].cleared = 1;
        fresh = 1;
    }
    for (const UbSaveBest &b : s->mission) *count += b.cleared ? 1 : 0;
    if (fresh && *count == kUbMissions) s->ubFlags |= kUbSaveAllMissions;
    return fresh;
}

MisOutcome MisResult_Score(const BattleResult *result, const UbPrices *prices, s32 mission, UbScore *score) {
    MisOutcome o{};
    o.outcome = UbScore_FillFrom(result, kUbKindMission, score, &o.pages);
    UbScore_CalcPoints(prices, score);
    o.total = UbScore_CalcRank(kUbKindMission, score);
    if (o.outcome != kUbScoreWon) return o;
    o.newRecord = UbScore_SaveMissionBest(mission, o.total, score);
    // Rewards hang on a fresh clear. The count then rises by one at a time, so comparing for the
    // exact number is enough, and replaying a cleared mission does not hand out the item again.
    if (!MisResult_MarkCleared(mission, &o.cleared)) return o;
    if (o.cleared == kUbMissions) {
        o.complete = 1;
        o.reward = kMisRewardAll;
        o.rewardItem = UbScore_GetRewardItem(2);
        Save_AddItem(o.rewardItem);
    } else if (o.cleared == kMisRewardFifty) {
        o.reward = kMisRewardTwo;
        o.rewardItem = UbScore_GetRewardItem(1);
        Save_AddItem(o.rewardItem);
    } else if (o.cleared == kMisRewardThirty) {
        o.reward = kMisRewardOne;
        if (UbSave *s = UbSave_Get()) s->ubFlags |= kUbSaveSurvivalOpen;
    }
    return o;
}

s32 MisResult_RankRequest(s32 rank) {
    if (rank == 4) return 16;
    return Ub_Sn().rand(2) == 1 ? 17 : 18;
}

s32 MisResult_VoiceLine(s32 request) {
    switch (request) {
    case 1: return 56;
    case 6: return 57;
    case 11: return 62;
    case 16: return 58;
    case 17: return 59;
    case 18: return 60;
    case 19: return 61;
    default: return -1;
    }
}
