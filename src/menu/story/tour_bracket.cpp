// Tournament bracket rules: filling and shuffling the sixteen entrants, the fixed match tree,
// computer matches, battle results and settling, the battle set-up, stage lists and prizes.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "maths/rand.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/progress.h"
#include "menu/story/tour.h"
#include "sys/save.h"

namespace {

constexpr s32 kMaxFighter = 160;  // ids above are the grid's special cells
constexpr int kBandMisses = 15;   // draws outside the cost band before the band is dropped
// Draws of the computer entrants and the random cell are bounded (a small or odd grid would
// loop forever); past the bound the grid is scanned in order.
constexpr int kDrawLimit = 256;
constexpr s32 kChampionNode = 30;

// Goes through a pointer so that tests can supply their own costs; InBand is its reader.
int (*sCost)(int chara) = ChrTbl_GetCost;

// The fixed match tree: flags, entrants (winner slots filled later), next, node, versus and win
// animations, view.
struct MatchRow {
    // `next` is the match the winner moves to and `pos` the picture node the winner then stands
    // on. The field order differs from TourMatch's grouping, so Bracket_InitMatches copies the
    // fields one by one.
    u16 flags, ent0, ent1, next, pos, vsAnim, view, winAnim;
};
// Rows 0 to 7 are the first round, 8 to 11 the second, 12 and 13 the third, 14 the fourth and 15
// the title match against entrant 16. Matches 0 and 1 both name 8 as next and fill its two slots.
// The zero entrants in rows 8 to 14 are placeholders until Place writes the winners.
constexpr MatchRow kTree[kTourMatches] = {
    {0x4, 0, 1, 8, 16, 0, 0, 0},    {0x8, 2, 3, 8, 17, 0, 0, 0},    {0x4, 4, 5, 9, 18, 0, 1, 0},
    {0x8, 6, 7, 9, 19, 0, 2, 0},    {0x4, 8, 9, 10, 20, 0, 3, 0},   {0x8, 10, 11, 10, 21, 0, 4, 0},
    {0x4, 12, 13, 11, 22, 0, 5, 0}, {0xA, 14, 15, 11, 23, 0, 5, 0}, {0x4, 0, 0, 12, 24, 1, 0, 1},
    {0x8, 0, 0, 12, 25, 1, 6, 1},   {0x4, 0, 0, 13, 26, 1, 7, 1},   {0xA, 0, 0, 13, 27, 1, 5, 1},
    {0x4, 0, 0, 14, 28, 2, 8, 2},   {0xA, 0, 0, 14, 29, 2, 9, 2},   {0xA, 0, 0, 15, 31, 3, 10, 3},
    {0x12, 16, 0, 0, 32, 4, 11, 4},
};
// Must agree with the order of kTree: eight, four, two, one and one matches.
// Bracket_PlayCpuMatches compares it with the current round to know where to stop.
constexpr int kRoundOf[kTourMatches] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 4};

// Stage lists of the battles.
constexpr s32 kStagesA[] = {0, 1, 5, 9, 10, 11, 12, 14, 15, 17, 19, 20, 21, 22, 23, 24, 25, 26, 29, 30, 31, 32, 33};
constexpr s32 kStagesB[] = {2, 3, 7, 8, 13, 16, 18, 34};

// Zorvane chance in percent by kind row (0..3, 4), place and difficulty.
constexpr s32 kZorvaneChance[2][2][kTourLevels] = {{{20, 30, 40}, {5, 10, 15}}, {{40, 50, 60}, {15, 20, 25}}};

// Battle rule by kind: fixed stage (-1 drawn), its title-match stage, list B, music (-1 drawn),
// announcer.
struct RuleRow {
    s32 stage, titleStage, listB, bgm, announcer;
};
// Kind 0 fights on stage 4 and moves to 27 for the title match; kind 2 goes from 28 to 6. The
// other kinds draw a stage in all rounds, so their title stage of -1 is not used.
constexpr RuleRow kRules[kTourKinds] = {
    {4, 27, 0, 18, 4}, {-1, -1, 0, -1, 5}, {28, 6, 0, -1, 6}, {-1, -1, 0, -1, 2}, {-1, -1, 1, -1, 3},
};
// Drawn music is 8 plus a draw of 0 to 8, giving tracks 8 to 16.
constexpr s32 kBgmFirst = 8, kBgmDrawn = 9;
constexpr int kBattleMode = 4;
constexpr f32 kFull = F32(0x42C80000);          // 100
constexpr f32 kHealthBonus = F32(0x41A00000);   // 20
constexpr int kHealthRoundFrom = 1;
constexpr int kHealthKind = 2;

bool IsHuman(const BrkEntrant &e) { return e.flags & kEntHuman; }

// Looks at the first `upTo` entrants, the ones already filled. The champion is passed separately
// because it is placed after the computer entrants are drawn.
bool Taken(const BracketModel *b, int upTo, s32 chara, s32 champion) {
    if (chara == champion) return true;
    for (int j = 0; j < upTo; j++)
        if (b->ents[j].chara == chara) return true;
    return false;
}

// Level 0 takes costs up to 3, level 1 up to 7, and higher levels 7 and above, so a fighter of
// cost 7 fits both of the last two.
bool InBand(int level, s32 chara) {
    const int c = sCost(chara);
    if (level == 0) return c <= 3;
    if (level == 1) return c <= 7;
    return c >= 7;
}

// Form ids of a damaged grid outside the fighter ids (special cells 161..164, past 249) stand for
// the cell's own fighter.
constexpr s32 kLastFighterId = 249;
// Accepts 0 to 160 and 165 to 249. A form of 162 or 250 is refused, and the caller uses the cell's
// own id.
bool FormId(s32 id) { return id >= 0 && id <= kLastFighterId && (id <= kMaxFighter || id > 164); }

// The fighter of a cell: its id or one of its forms (a draw).
s32 CellFighter(const ChrGridCell &c) {
    int n = c.formCount;
    if (n > kChrGridForms) n = kChrGridForms;
    if (n <= 0) return c.id;
    const s32 f = c.form[Rand_Range(static_cast<u32>(n))];
    return FormId(f) ? f : c.id;
}

bool FighterCell(const ChrGridCell &c) { return c.id >= 0 && c.id <= kMaxFighter; }

// Scan in order for a computer entrant: the band (unless dropped) and no repeat, then no repeat,
// then any fighter cell; -1 when the grid has none.
s32 ScanFighter(const BracketModel *b, int i, s32 champion, int level, bool band) {
    const ChrGridCell *g = b->tbl.grid;
    // Pass 0 wants the cost band and no repeat, pass 1 just no repeat, and pass 2 takes the first
    // fighter cell. A dropped band starts at pass 1.
    for (int pass = band ? 0 : 1; pass < 3; pass++)
        for (int c = 0; c < b->tbl.gridCount; c++) {
            if (!FighterCell(g[c])) continue;
            const int n = g[c].formCount > kChrGridForms ? kChrGridForms : g[c].formCount;
            // Index -1 stands for the cell's own id and is tried only when the cell has no forms;
            // otherwise the loop goes through the forms, as CellFighter would draw them.
            for (int f = -1; f < (n > 0 ? n : 0); f++) {
                if (f < 0 && n > 0) continue;
                const s32 id = f < 0 || !FormId(g[c].form[f]) ? g[c].id : g[c].form[f];
                if (pass < 2 && Taken(b, i, id, champion)) continue;
                if (pass == 0 && !InBand(level, id)) continue;
                return id;
            }
        }
    return -1;
}

// Draws at random first and falls back to the ordered scan, so an entrant is found even when
// nearly all fighters are taken. Without a grid, or when the scan finds nobody, the answer is
// fighter 0.
s32 DrawFighter(const BracketModel *b, int i, s32 champion, int level) {
    const ChrGridCell *g = b->tbl.grid;
    const int count = b->tbl.gridCount;
    if (!g || count <= 0) return 0;
    int misses = 0;
    for (int draws = 0; draws < kDrawLimit; draws++) {
        const ChrGridCell &c = g[Rand_Range(static_cast<u32>(count))];
        if (!FighterCell(c)) continue;
        const s32 id = CellFighter(c);
        // Each fighter outside the band counts as a miss, and after 15 the band no longer applies
        // to this entrant. Special cells and repeats use up a draw but do not count as misses.
        if (misses < kBandMisses && !InBand(level, id)) {
            misses++;
            continue;
        }
        if (Taken(b, i, id, champion)) continue;
        return id;
    }
    // Carries the band state over: with 15 misses already spent, the scan does not apply the band
    // again.
    const s32 id = ScanFighter(b, i, champion, level, misses < kBandMisses);
    return id < 0 ? 0 : id;
}

// The winner must point into `b->ents`, since its index is found by pointer subtraction. That
// index is what the next match stores, so entrants themselves do not move in the array after the
// shuffle.
void Place(BrkEntrant *winner, const TourMatch &m, BracketModel *b) {
    winner->pos = m.pos;
    if (m.next >= kTourMatches) return;
    const int slot = (m.flags & kMatchToSlot1) ? 1 : 0;
    b->matches[m.next].ent[slot] = static_cast<u16>(winner - b->ents);
}

BrkEntrant &Ent(BracketModel *b, int match, int slot) {
    const u16 e = b->matches[match].ent[slot];
    // An entrant number outside the array resolves to entrant 0, so callers get a valid reference
    // even from a damaged session.
    return b->ents[e < kTourEntrants ? e : 0];
}
const BrkEntrant &Ent(const BracketModel *b, int match, int slot) {
    const u16 e = b->matches[match].ent[slot];
    return b->ents[e < kTourEntrants ? e : 0];
}

const LTourCpu *CpuRow(const BracketModel *b, int level, int round) {
    if (!b->tbl.cpu) return nullptr;
    if (level < 0 || level >= kTourLevels || round < 0 || round >= kTourRounds) return nullptr;
    // Rows are grouped by level, then round: level 2, round 1 is row 2 * kTourRounds + 1.
    return &b->tbl.cpu[level * kTourRounds + round];
}

int Match(const BracketModel *b) { return b->match >= 0 && b->match < kTourMatches ? b->match : 0; }

}  // namespace

void Bracket_SetCostForTest(int (*cost)(int chara)) { sCost = cost ? cost : ChrTbl_GetCost; }

// Several kinds draw between two champions, so a second call may give another answer.
// Bracket_FillEntrants calls it once and uses that value for both the exclusion and the seat.
s32 Bracket_Champion(int kind) {
    switch (kind) {
    case 0: return Rand_Range(2) == 0 ? 56 : 66;
    case 1: return 55;
    case 2: return Rand_Range(2) == 0 ? 108 : 107;
    case 3: return Rand_Range(2) == 0 ? 6 : 61;
    default: return 26;
    }
}

void Bracket_FillEntrants(BracketModel *b, const TourSession *s) {
    const int kind = s->tour >= 0 && s->tour < kTourKinds ? s->tour : 0;
    const int level = s->level >= 0 && s->level < kTourLevels ? s->level : 0;
    // At least one and at most kTourMaxHumans seats are taken from the session. With three
    // entries, seats 0 to 2 are copied and the computer entrants start at seat 3.
    const int humans = s->entryNum < 1 ? 1 : s->entryNum > kTourMaxHumans ? kTourMaxHumans : s->entryNum;
    const s32 champion = Bracket_Champion(kind);
    for (int i = 0; i < kTourChampion; i++) {
        if (i < humans) {
            b->ents[i] = s->entrant[i];
            continue;
        }
        std::memset(&b->ents[i], 0, sizeof b->ents[i]);
        // Entrants are filled in order because the repeat test looks at the seats before `i`,
        // which include the humans.
        b->ents[i].chara = DrawFighter(b, i, champion, level);
    }
    BrkEntrant &c = b->ents[kTourChampion];
    std::memset(&c, 0, sizeof c);
    c.pos = kChampionNode;
    c.chara = champion;
    c.flags |= kEntChampion;
}

// Mixes the bracket seats and leaves the champion where it is, because the title row of the tree
// refers to it by index.
void Bracket_ShuffleEntrants(BracketModel *b) {
    for (int i = 0; i < kTourBracketSize; i++) {
        const int j = static_cast<int>(Rand_Range(kTourBracketSize));
        const BrkEntrant t = b->ents[i];
        b->ents[i] = b->ents[j];
        b->ents[j] = t;
    }
    for (int k = 0; k < kTourBracketSize / 2; k++) {
        BrkEntrant &a = b->ents[2 * k], &c = b->ents[2 * k + 1];
        // In a pair of one human and one computer the human moves to the first seat, so slot 0 of
        // a mixed first-round match is the human.
        if (!IsHuman(a) && IsHuman(c)) {
            const BrkEntrant t = a;
            a = c;
            c = t;
        }
    }
    // Positions are numbered after both kinds of swap, since a swap carries the old `pos` along
    // with the entrant.
    for (int i = 0; i < kTourBracketSize; i++) b->ents[i].pos = i;
}

void Bracket_InitMatches(BracketModel *b) {
    std::memset(b->matches, 0, sizeof b->matches);
    for (int i = 0; i < kTourMatches; i++) {
        const MatchRow &r = kTree[i];
        // The matches are a working copy: winners fill their entrant slots and played matches are
        // flagged, while kTree stays as the starting point for the next tournament.
        b->matches[i] = TourMatch{r.flags, {r.ent0, r.ent1}, r.next, r.pos, r.vsAnim, r.view, r.winAnim};
    }
}

int Bracket_RoundOf(int match) { return match >= 0 && match < kTourMatches ? kRoundOf[match] : 0; }

void Bracket_PlayCpuMatch(BracketModel *b, int i) {
    if (i < 0 || i >= kTourMatches) return;
    TourMatch &m = b->matches[i];
    // Skipping played matches lets the caller start again from match 0 without drawing a second
    // winner.
    if (m.flags & kMatchPlayed) return;
    if (IsHuman(Ent(b, i, 0)) || IsHuman(Ent(b, i, 1))) return;
    // A coin toss picks the winning slot; fighter cost and level play no part.
    const int w = static_cast<int>(Rand_Range(2));
    Ent(b, i, 1 - w).flags |= kEntOut;
    Place(&Ent(b, i, w), m, b);
    m.flags |= kMatchPlayed;
}

void Bracket_PlayCpuMatches(BracketModel *b) {
    for (int i = 0; i < kTourMatches; i++) {
        Bracket_PlayCpuMatch(b, i);
        // Matches run in tree order so the winners of one round are in place before the next. The
        // ends of earlier rounds are passed over: with round 1 the loop goes on past match 7 and
        // stops after match 11.
        if ((b->matches[i].flags & kMatchRoundEnd) && kRoundOf[i] >= b->round) break;
    }
}

int Bracket_HasHuman(const BracketModel *b, int match) {
    if (match < 0 || match >= kTourMatches) return 0;
    return IsHuman(Ent(b, match, 0)) || IsHuman(Ent(b, match, 1));
}

// Moves forward from the current match and stays put if a human is already in it. The title match
// is the stopping point even without a human.
void Bracket_FirstHumanMatch(BracketModel *b) {
    while (b->match < kTourMatches - 1 && !Bracket_HasHuman(b, b->match)) b->match++;
}

void Bracket_NextMatch(BracketModel *b, s32 *progressFlags) {
    // Bounded by the tree: the title match is the last one (a human reaches it or the bracket
    // ended before).
    do {
        if (b->match >= kTourMatches - 1) return;
        // The flag is tested on the match being left. Leaving match 7 in round 0 raises the round
        // to 1 before `match` becomes 8, so the two stay in step.
        if (b->matches[b->match].flags & kMatchRoundEnd) {
            *progressFlags &= ~kProgressTourDone;
            // Kept from before the increment, so the round talk depends on the round just
            // finished.
            const s32 old = b->round;
            if (b->round < kTourRounds - 1) b->round++;
            if (old <= 3) b->seq = kBrkSeqRoundTalk;
        }
        b->match++;
    } while (!Bracket_HasHuman(b, b->match));
}

// Also answers 1 when no entrant is human, as the loop then finds nobody still in.
int Bracket_IsPlayerOut(const BracketModel *b) {
    for (const BrkEntrant &e : b->ents)
        if ((e.flags & kEntHuman) && !(e.flags & kEntOut)) return 0;
    return 1;
}

// Translates battle sides into match slots. Bracket_SetupBattle puts a lone human on side 0
// whichever slot it holds, so the mapping turns on whether slot 0 is human. The outcome is left in
// `winSide` and the flags for Bracket_SettleMatch.
void Bracket_ApplyResult(BracketModel *b, s32 winnerBits, const f32 health[2]) {
    const int i = Match(b);
    BrkEntrant &a = Ent(b, i, 0), &c = Ent(b, i, 1);
    const bool aHuman = IsHuman(a);
    // Side 0 is A when A is human, else B. An abandoned battle (neither bit) is the human side's
    // loss rather than a silent win of the first entrant.
    int side;
    if (winnerBits & 1) side = 0;
    else if (winnerBits & 2) side = 1;
    else side = 1;
    BrkEntrant *winner, *loser;
    if (side == 0) {
        b->winSide = aHuman ? 0 : 1;
    } else {
        b->winSide = aHuman ? 1 : 0;
    }
    winner = b->winSide == 0 ? &a : &c;
    loser = b->winSide == 0 ? &c : &a;
    // `health` is indexed by battle side, not slot. If slot 0 is a computer and the human in slot
    // 1 wins, `side` is 0 and `winSide` is 1, so slot 1 receives health[0].
    winner->health = health[side];
    const u16 saved = loser->flags;
    // The loser is marked out just long enough for Bracket_IsPlayerOut to count the loss, then the
    // flags are put back. Bracket_SettleMatch makes the mark permanent.
    loser->flags |= kEntOut;
    if (Bracket_IsPlayerOut(b)) b->flags |= kBrkAllOut;
    loser->flags = saved;
    a.flags &= ~kEntInAnim;
    c.flags &= ~kEntInAnim;
    b->matches[i].flags |= kMatchPlayed;
}

// Needs `winSide` and the all-out flag from Bracket_ApplyResult. It ends the bracket with a defeat
// or a victory, or moves the winner on and looks for the next match.
void Bracket_SettleMatch(BracketModel *b, s32 way, s32 *progressFlags) {
    const int i = Match(b);
    TourMatch &m = b->matches[i];
    const int w = b->winSide ? 1 : 0;
    BrkEntrant &winner = Ent(b, i, w), &loser = Ent(b, i, 1 - w);
    loser.flags |= kEntOut;
    winner.flags &= ~kEntInAnim;
    loser.flags &= ~kEntInAnim;
    // Set here as well as in Place, because the ending branches below return before Place is
    // reached.
    winner.pos = m.pos;
    if (b->flags & kBrkAllOut) {
        b->flags |= kBrkEnded;
        b->flags &= ~kBrkInput;
        // A lost title match earns the runner-up ending only in a scheduled tournament; elsewhere
        // it is a plain defeat.
        if ((m.flags & kMatchTitle) && way == kTourScheduled) {
            b->flags |= kBrkRunnerUp;
            b->seq = kBrkSeqRunnerUp;
        } else {
            b->seq = kBrkSeqDefeat;
        }
        return;
    }
    if (m.flags & kMatchTitle) {
        b->flags &= ~kBrkInput;
        b->flags |= kBrkEnded;
        b->seq = way == kTourScheduled ? kBrkSeqVictoryScheduled : kBrkSeqVictoryFree;
        return;
    }
    // The winner must be in its next slot first, because Bracket_NextMatch looks through those
    // slots for a human.
    Place(&winner, m, b);
    Bracket_NextMatch(b, progressFlags);
}

s32 Bracket_PickStage(int listB, u64 stageBits) {
    const s32 *list = listB ? kStagesB : kStagesA;
    const int n = listB ? static_cast<int>(sizeof kStagesB / sizeof *kStagesB)
                        : static_cast<int>(sizeof kStagesA / sizeof *kStagesA);
    // Sized by list A, the longer of the two with 23 stages against 8, so it holds the unlocked
    // part of either.
    s32 open[sizeof kStagesA / sizeof *kStagesA];
    int count = 0;
    // A stage number is its bit in the mask. If list B has only bits 2 and 7 set, `open` holds
    // those two and the draw is between them.
    for (int k = 0; k < n; k++)
        if (stageBits >> list[k] & 1) open[count++] = list[k];
    // No unlocked stage: the list's first rather than a draw from nothing.
    if (count == 0) return list[0];
    return open[Rand_Range(static_cast<u32>(count))];
}

// Just human entrants of kind 2 carry damage, from the second round on. Health 45 starts the next
// battle at 65, and 90 is capped to 100; other fighters start at 100.
f32 Bracket_StartHealth(const BrkEntrant *e, int kind, int round) {
    if (!(e->flags & kEntHuman) || kind != kHealthKind || round < kHealthRoundFrom) return kFull;
    const f32 h = e->health + kHealthBonus;
    return h > kFull ? kFull : h;
}

void Bracket_SetupBattle(const BracketModel *b, int kind, int level, u64 stageBits) {
    if (kind < 0 || kind >= kTourKinds) kind = 0;
    const int i = Match(b);
    const int round = b->round >= 0 && b->round < kTourRounds ? b->round : 0;
    const BrkEntrant &a = Ent(b, i, 0), &c = Ent(b, i, 1);
    Battle_ClearWork();
    BattleSetup_SetSide(0, 0, 0, 1, 1, 1, 0, nullptr);
    const LTourCpu *row = CpuRow(b, level, round);
    const s32 cpuLevel = row ? row->cpuLevel : 0;
    BattleItemSet cpuItems{};
    if (row)
        for (int k = 0; k < 8; k++) cpuItems.id[k] = static_cast<u16>(row->item[k] + 1);
    const BrkEntrant *side0 = &a, *side1 = &c;
    BattleItemSet items0{}, items1{};
    int screenMode = 0;
    // Two humans each bring their own items. Against a computer, side 1 gets the table's items
    // instead.
    if (IsHuman(a) && IsHuman(c)) {
        BattleSetup_SetSide(1, 0, 1, 1, 1, 1, 0, nullptr);
        std::memcpy(items0.id, a.item, sizeof items0.id);
        std::memcpy(items1.id, c.item, sizeof items1.id);
        screenMode = 1;
    } else {
        BattleSetup_SetSide(1, 2, 1, 1, 1, 1, 0, nullptr);
        // Puts the human on side 0 when it holds slot 1. Bracket_ApplyResult undoes this same
        // swap, so the two must change together.
        if (!IsHuman(a)) {
            side0 = &c;
            side1 = &a;
        }
        std::memcpy(items0.id, side0->item, sizeof items0.id);
        items1 = cpuItems;
    }
    const f32 h0 = Bracket_StartHealth(side0, kind, round);
    const f32 h1 = Bracket_StartHealth(side1, kind, round);
    const RuleRow &r = kRules[kind];
    // A fixed stage gives way to the title stage in the last round. A drawn stage ignores the
    // round and comes from the row's list.
    s32 stage = r.stage;
    if (stage < 0) stage = Bracket_PickStage(r.listB, stageBits);
    else if (round == kTourRounds - 1) stage = r.titleStage;
    const s32 bgm = r.bgm >= 0 ? r.bgm : kBgmFirst + static_cast<s32>(Rand_Range(kBgmDrawn));
    BattleSetup_SetRule(screenMode, kBattleMode, bgm, 0, r.announcer, stage, 1);
    BattleSetup_SetMember(0, 0, side0->chara, side0->costume, 0, cpuLevel, h0, &items0);
    BattleSetup_SetMember(1, 0, side1->chara, side1->costume, 0, cpuLevel, h1, &items1);
    BattleSetup_Finish();
}

// Answers the index of one not yet unlocked, or -1 for none. The first test ends the draw when all
// are held, so that the list below is not drawn from while empty.
int Bracket_DrawZorvane(int kind, int level, int second, s32 unlockFlags) {
    if ((unlockFlags & kZorvaneAll) == kZorvaneAll) return -1;
    if (level < 0 || level >= kTourLevels) level = 0;
    // Kind 4 uses the higher row and a runner-up the lower chances. Winning kind 4 at level 2
    // gives 60 percent: draws 0 to 59 succeed, 60 to 99 fail.
    const s32 chance = kZorvaneChance[kind == 4 ? 1 : 0][second ? 1 : 0][level];
    if (static_cast<s32>(Rand_Range(100)) >= chance) return -1;
    s32 list[kZorvaneCount];
    int count = 0;
    for (int z = 0; z < kZorvaneCount; z++)
        if (!(unlockFlags >> z & 1)) list[count++] = z;
    return list[Rand_Range(static_cast<u32>(count))];
}

// Both records the rewards in the bracket for showing and writes them to `save`, which must not be
// null. Money is paid each time, while items, fighters and stages count only if not already held.
void Bracket_GivePrizes(BracketModel *b, int second, int kind, int level, SaveData *save) {
    std::memset(b->reward, 0, sizeof b->reward);
    b->rewardCount = 0;
    if (kind < 0 || kind >= kTourKinds) kind = 0;
    if (level < 0 || level >= kTourLevels) level = 0;
    auto add = [&](s32 k, s32 v) {
        // The limit applies to the record alone. The prize itself is written to the save
        // separately, so a full list does not withhold it.
        if (b->rewardCount < kBracketRewardMax) b->reward[b->rewardCount++] = BracketReward{k, v};
    };
    if (b->tbl.prize) {
        const LTourPrize &p = b->tbl.prize[kind];
        for (int row = 0; row < kTourPrizeRows; row++) {
            const s32 v = p.prize[row][level];
            // A negative cell in the prize table means no prize in that row for this level.
            if (v < 0) continue;
            // A runner-up takes the second-place money and nothing else from the table.
            if (second) {
                if (row == kTourPrizeSecondMoney) {
                    add(kTourRewardMoney, v);
                    Save_AddMoney(v);
                }
                continue;
            }
            switch (row) {
            case kTourPrizeWinMoney:
                add(kTourRewardMoney, v);
                Save_AddMoney(v);
                break;
            case kTourPrizeItem:
                // Ids past the save's items are skipped.
                if (v < kSaveItemCount && !(save->item[v] & kSaveItemOwned)) {
                    add(kTourRewardItem, v);
                    Save_AddItem(v);
                }
                break;
            case kTourPrizeChara0:
            case kTourPrizeChara1:
                // Fighter bits are spread over 64-bit words: fighter 70 is bit 6 of word 1.
                if (v < kSaveCharaCount && !(save->charaBits[v / 64] >> (v % 64) & 1)) {
                    add(kTourRewardChara, v);
                    save->charaBits[v / 64] |= u64{1} << (v % 64);
                }
                break;
            case kTourPrizeStage:
                // The bound keeps the shift below 64, where shifting a 64-bit value would be
                // undefined.
                if (v < 64 && !(save->stageBits >> v & 1)) {
                    add(kTourRewardStage, v);
                    save->stageBits |= u64{1} << v;
                }
                break;
            default:
                break;
            }
        }
    }
    // Comes after the table and does not depend on it, so winner and runner-up both get this draw
    // even without a prize table.
    const int z = Bracket_DrawZorvane(kind, level, second, save->unlockFlags);
    if (z >= 0) {
        add(kTourRewardZorvane, z);
        save->unlockFlags |= 1 << z;
    }
}

void Bracket_OnSaveDone(BracketModel *b) {
    b->flags |= kBrkDecided;
    b->timer = 15;
    // A zero result is what makes Bracket_End clear the session instead of keeping it for another
    // battle.
    b->result = 0;
}

// Starts a tournament or picks it up after a battle, depending on kProgressTourOpen. `winnerBits`
// and `health` are read only in the second case.
void Bracket_Begin(BracketModel *b, TourSession *s, s32 *progressFlags, s32 winnerBits, const f32 health[2]) {
    // Bounds the session before its tour, level, round and match are copied into the bracket.
    Tour_BoundSession(s);
    b->kind = s->tour;
    b->level = s->level;
    b->way = s->entry;
    std::memcpy(b->ents, s->entrant, sizeof b->ents);
    if (!(*progressFlags & kProgressTourOpen)) {
        std::memset(s->matches, 0, sizeof s->matches);
        s->round = 0;
        s->match = 0;
        b->round = 0;
        b->match = 0;
        Bracket_FillEntrants(b, s);
        // The matches refer to entrants by seat, so the shuffle has to be finished before the
        // search for the first human match at the end.
        Bracket_ShuffleEntrants(b);
        Bracket_InitMatches(b);
        b->flags |= kBrkJingle;
    } else {
        b->round = s->round;
        b->match = s->match;
        std::memcpy(b->matches, s->matches, sizeof b->matches);
        // Works on the match just fought, so round, match and tree must be restored first. The
        // computer matches of the same round follow, filling the slots the next round needs.
        Bracket_ApplyResult(b, winnerBits, health);
        Bracket_PlayCpuMatches(b);
    }
    Bracket_FirstHumanMatch(b);
}

// The counterpart of Bracket_Begin. A nonzero result stores the bracket and sets the open flag, so
// the next Begin resumes; zero wipes the session so the next one starts afresh.
void Bracket_End(const BracketModel *b, TourSession *s, s32 *progressFlags) {
    if (b->result) {
        *progressFlags |= kProgressTourOpen;
        s->round = b->round;
        s->match = b->match;
        std::memcpy(s->entrant, b->ents, sizeof s->entrant);
        std::memcpy(s->matches, b->matches, sizeof s->matches);
        return;
    }
    s->round = 0;
    s->match = 0;
    std::memset(s->entrant, 0, sizeof s->entrant);
    std::memset(s->matches, 0, sizeof s->matches);
    *progressFlags &= ~(kProgressTourOpen | kProgressTourDone);
}

// ---- picture nodes and views ----

namespace {
constexpr s32 kNodeX16[8] = {80, 196, 311, 427, 543, 659, 774, 890};
constexpr s32 kNodeX24[4] = {138, 369, 601, 832};
constexpr s32 kViewX[12] = {0, 80, 196, 312, 428, 512, 138, 370, 22, 484, 256, 50};
constexpr f32 kPanStep = F32(0x40400000);   // 3
constexpr f32 kPanLeftEnd = F32(0xC4000000);  // -512
}  // namespace

// Nodes 0 to 15 are the first-round seats, 16 to 29 the winners of the first three rounds, 30 the
// champion, 31 the challenger and 32 the title winner, as in the `pos` column of kTree. Seats are
// 58 apart, so seat 15 is at 921.
s32 Bracket_GetPosX(int node) {
    if (node >= 0 && node <= 15) return 51 + 58 * node;
    if (node >= 16 && node <= 23) return kNodeX16[node - 16];
    if (node >= 24 && node <= 27) return kNodeX24[node - 24];
    if (node == 28) return 253;
    if (node == 29) return 716;
    if (node == 30) return 84;
    if (node == 31) return 485;
    if (node == 32) return 286;
    return 0;
}

s32 Bracket_GetPosY(int node) {
    if (node >= 0 && node <= 15) return 269;
    if (node >= 16 && node <= 23) return 220;
    if (node >= 24 && node <= 27) return 201;
    if (node == 28 || node == 29) return 167;
    if (node == 30 || node == 31) return 137;
    if (node == 32) return 103;
    return 0;
}

s32 Bracket_GetViewX(int view) { return view >= 1 && view <= 11 ? kViewX[view] : 0; }

// `left` takes precedence if both are set. The scroll runs from 0 to -512 in steps of 3 and stops
// exactly at the ends: -2 goes to 0, and -511 goes to -512.
f32 Bracket_Pan(f32 scroll, int left, int right) {
    if (left) {
        if (scroll < kZero) {
            scroll = scroll + kPanStep;
            if (scroll > kZero) scroll = kZero;
        }
    } else if (right) {
        if (scroll > kPanLeftEnd) {
            scroll = scroll - kPanStep;
            if (scroll < kPanLeftEnd) scroll = kPanLeftEnd;
        }
    }
    return scroll;
}

// ---- tables ----

int Bracket_ReadTables(const u8 *data, u32 size, BracketTables *out) {
    // The header is three offsets: computer rows, prizes, grid. All checks finish before `out` is
    // written, so a failed read leaves it as it was. The results point into `data`, which must
    // outlive them.
    constexpr u32 kHeader = 12;
    // The tables are read in place through casts, so the buffer and, below, the offsets must be
    // multiples of 4.
    if (!data || size < kHeader || reinterpret_cast<uintptr_t>(data) % 4) return 0;
    u32 off[3];
    std::memcpy(off, data, sizeof off);
    for (u32 o : off)
        if (o % 4 || o < kHeader || o > size) return 0;
    // Offsets are already known not to exceed `size`, so these unsigned subtractions cannot wrap.
    if (size - off[0] < sizeof(LTourCpu) * kTourCpuRows) return 0;
    if (size - off[1] < sizeof(LTourPrize) * kTourKinds) return 0;
    if (size - off[2] < 4) return 0;
    s32 count;
    std::memcpy(&count, data + off[2], 4);
    if (count < 1 || count > kTourGridMax) return 0;
    // Divides the remaining bytes by the cell size instead of multiplying the count, which rules
    // out overflow. The four bytes taken off are the count itself, checked above.
    if ((size - off[2] - 4) / sizeof(ChrGridCell) < static_cast<u32>(count)) return 0;
    const ChrGridCell *cells = reinterpret_cast<const ChrGridCell *>(data + off[2] + 4);
    for (int c = 0; c < count; c++)
        if (cells[c].formCount < 0 || cells[c].formCount > kChrGridForms) return 0;
    out->cpu = reinterpret_cast<const LTourCpu *>(data + off[0]);
    out->prize = reinterpret_cast<const LTourPrize *>(data + off[1]);
    out->grid = cells;
    out->gridCount = count;
    return 1;
}
