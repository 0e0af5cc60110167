// The game-state reader's selection screens: the character select and the team select (each side's
// cursor, prefixed by its player or team when the other side spoke last, then the stage and the
// music), the single-fighter pick of the challenge modes and the tournament entry select.
#include <cstdio>
#include <cstring>

#include "a11y/a11y_game_private.h"
#include "menu/challenge/solo_sel.h"
#include "menu/core/menu_grid.h"
#include "menu/select/char_sel.h"
#include "menu/select/team_sel.h"
#include "menu/story/tour_screen.h"
#include "port/a11y/game_text.h"
#include "port/a11y/speech.h"
#include "port/core/extras.h"

namespace {

// Each reader takes a checked view of its screen's record and drops its open flag while the record
// is absent, not yet taking input or finishing. On the first read after that it says a heading and
// clears the memories. It then hands over to CharSide, TeamSide, StagePick or FighterPick, which
// build the phrase for the current state, compare it by key values with what was last said, and
// speak only on a change. The character and team selects share the side and stage memories, and
// the two fighter picks share another, so each screen must clear them when it opens.
constexpr int kPhrase = 320, kName = 192;
constexpr int kSides = 2;
constexpr int kMusicColumn = 6;
// The largest song count StagePick accepts; a larger or non-positive one is taken as damage.
constexpr int kSongListMax = kCharSelBgmListMax;
// Ids 0..35 index kStages. Ids from 99 count into the added stages' names, so 99 is the first and
// 101 the third; 36..98 have no name.
constexpr int kStageRandom = 35, kCustomStageBase = 99;
// The confirm slot is a cursor value, not a member: code indexing `member` must map or exclude it
// first.
constexpr int kTeamConfirmSlot = kTsClosePlate, kTeamMembers = kTsMembers;
constexpr int kTpBattle = 2;
constexpr u32 kNoFormCount = 0x80;  // a side's flags bit 7: the form row has no count

// The game's 35 stages by id (several places at noon, evening or night), then "Random". The names
// are game content, named by number here; the table keeps its size and order.
const char *const kStages[36] = {
    "Stage 1",  "Stage 2",  "Stage 3",  "Stage 4",  "Stage 5",  "Stage 6",  "Stage 7",  "Stage 8",  "Stage 9",
    "Stage 10", "Stage 11", "Stage 12", "Stage 13", "Stage 14", "Stage 15", "Stage 16", "Stage 17", "Stage 18",
    "Stage 19", "Stage 20", "Stage 21", "Stage 22", "Stage 23", "Stage 24", "Stage 25", "Stage 26", "Stage 27",
    "Stage 28", "Stage 29", "Stage 30", "Stage 31", "Stage 32", "Stage 33", "Stage 34", "Stage 35", "Random",
};
// StageName accepts ids up to and including kStageRandom, so the constant must stay the table's
// last index.
static_assert(kStageRandom == 35);

// What a side last said. The -1 defaults match no valid state, so a cleared side speaks on its
// next read. `slot` is used by the team select alone.
struct SideMemory {
    int state = -1, pos = -1, row = -1, chara = -1, slot = -1;
};
// What the stage and music part last said. `value` holds the stage id, or a song's index with 1000
// or 2000 added (StagePick).
struct StageMemory {
    bool heading = false;
    int state = -1, col = -1, row = -1, value = -1;
};
// What the fighter pick last said; `image` is the character id that steps 0 and 1 name.
struct PickMemory {
    int step = -1, pos = -1, row = -1, image = -1, entrant = -1;
};

// ---- memories (game thread; A11y_ResetSelectsForTest) ----
SideMemory sSide[kSides];
// The side that spoke last, or -1 before either has; SaySide uses it to choose the prefix and
// whether to interrupt.
int sSideSaid = -1;
StageMemory sStage;
// The first flag says the heading has been given for this opening; the second says the last read
// was in the stage part.
bool sCharOpen, sCharStage;
bool sTeamOpen, sTeamStage;
bool sSoloOpen, sEntryOpen;
PickMemory sPick;

// Makes the next phrase of each side count as a change, and the first of them follow the heading.
void ForgetSides() {
    sSide[0] = sSide[1] = SideMemory{};
    sSideSaid = -1;
}

void Name(char *out, size_t cap, GAddr names, GAddr forms, int chara) {
    chara_name(out, static_cast<int>(cap), names, forms, chara);
}

// The form count (1..7) of grid cell `cell` in an array of `count` cells, or 0.
int FormCount(GAddr cells, int count, int cell) {
    // A11y_Cell gives -1 for numbers out of range, so the negative check also catches damaged
    // columns and rows.
    if (cell < 0 || cell >= count) return 0;
    const ChrGridCell *c = A11y_At<ChrGridCell>(cells, cell);
    // A count outside 1..kChrGridForms becomes 0, which makes A11y_AddPosition add nothing.
    return c && c->formCount >= 1 && c->formCount <= kChrGridForms ? c->formCount : 0;
}

// `row` counts from 0: row 2 of 5 rows adds ", row 3 of 5".
void AddRow(char *text, size_t cap, int row, int rows) { A11y_Append(text, cap, ", row %d of %d", row + 1, rows); }

// Plate 0 is the empty choice, so the other plates are spoken by their own index: plate 2 is "Item
// set 2".
void ItemSet(char *out, size_t cap, int plate) {
    if (plate == 0) snprintf(out, cap, "%s", PortA11y_Tr("No items"));
    else A11y_Format(out, cap, "Item set %d", plate);
}

// Says a side's phrase: alone when the side spoke last, else with its player or team in front,
// queued behind the other side's phrase.
void SaySide(int side, const char *text, const char *prefixFormat) {
    // The extra 32 bytes leave room for the prefix in front of a full text.
    char phrase[kPhrase + 32];
    int flags;
    if (side == sSideSaid) {
        snprintf(phrase, sizeof phrase, "%s", text);
        flags = A11y_Follow();
    } else {
        A11y_Format(phrase, sizeof phrase, prefixFormat, side + 1, text);
        // Flag 0 queues the phrase, so two sides changing in the same read are both heard. With no
        // side heard yet, the phrase takes its flags from the heading instead.
        flags = sSideSaid >= 0 ? 0 : A11y_Follow();
        if (sSideSaid >= 0) A11y_Follow();  // the heading's turn is spent either way
    }
    sSideSaid = side;
    A11y_Say(phrase, flags);
}

// ---- stage and music ----

struct StageView {
    // A common form of the two screens' stage records, filled by position, so the field order
    // matters. The same source name differs in meaning: `bgm` is the list cursor in the character
    // select but the playing song in the team select.
    int col, row, stage, state, musicCursor, playing;
};

void StageName(char *out, size_t cap, int id) {
    // The game's own stage names are translated; the added stages' names are used as they stand.
    if (id >= 0 && id <= kStageRandom) snprintf(out, cap, "%s", PortA11y_Tr(kStages[id]));
    else if (id >= kCustomStageBase && id - kCustomStageBase < gPortExtraStageCount &&
             id - kCustomStageBase < kPortStageMax)
        snprintf(out, cap, "%s", gPortStageNames[id - kCustomStageBase]);
    else snprintf(out, cap, "%s", PortA11y_Tr("Locked"));
}

// The song at list index `i` of `count` ids at `ids` (beyond the list: locked).
void ListSong(char *out, size_t cap, GAddr ids, int count, int i) {
    // An index outside the list, or an unreadable entry, becomes id -1, which A11y_SongName has no
    // song for.
    const s32 *id = i >= 0 && i < count ? A11y_At<s32>(ids, i) : nullptr;
    A11y_SongName(out, cap, id ? *id : -1);
}

// Reads the stage grid and the music list for both screens; `stageState` and `musicState` are the
// calling screen's own numbers for those two states.
void StagePick(const StageView &s, GAddr musicIds, int musicCount, int rows, int stageState, int musicState) {
    // Damaged counts are not followed into the list.
    if (musicCount < 1 || musicCount > kSongListMax) return;
    // Said once per visit: the flag lasts until the caller replaces sStage when the stage part
    // opens again.
    if (!sStage.heading) {
        sStage.heading = true;
        A11y_Say(PortA11y_Tr("Stage and music"), kA11yInterrupt);
        A11y_AfterHeading();
    }
    char phrase[kPhrase], name[kName];
    int value;
    if (s.state == stageState) {
        // The stages fill columns 0..5, so column 6 is the music entry beside them and has no
        // stage to name.
        if (s.col == kMusicColumn) {
            ListSong(name, sizeof name, musicIds, musicCount, s.playing);
            A11y_Format(phrase, sizeof phrase, "Music: %s", name);
            // Keyed on the playing song, so a change of song is spoken even when the cursor stays
            // put. Index 4 gives 1004 here and 2004 in the list.
            value = 1000 + s.playing;
        } else {
            StageName(phrase, sizeof phrase, s.stage);
            // The row is added only on a change of row or on arrival from another state; sStage
            // still holds the previous read here.
            if (rows >= 2 && (s.row != sStage.row || sStage.state != stageState))
                AddRow(phrase, sizeof phrase, s.row, rows);
            value = s.stage;
        }
    } else if (s.state == musicState) {
        // Returns without touching the memory, so the entry is spoken as soon as the cursor is
        // valid.
        if (s.musicCursor < 0 || s.musicCursor >= musicCount) return;
        ListSong(phrase, sizeof phrase, musicIds, musicCount, s.musicCursor);
        A11y_AddPosition(phrase, sizeof phrase, s.musicCursor, musicCount);
        value = 2000 + s.musicCursor;
    } else {
        // Only the state is kept: coming back to the grid or list then counts as a change and the
        // entry is said again.
        sStage.state = s.state;
        return;
    }
    if (s.state == sStage.state && s.col == sStage.col && s.row == sStage.row && value == sStage.value) return;
    sStage.state = s.state;
    sStage.col = s.col;
    sStage.row = s.row;
    sStage.value = value;
    A11y_Say(phrase, A11y_Follow());
}

// ---- character select ----

void CharSide(const CharSel *cs, int i) {
    // Null when the side's address is absent or damaged; the side then stays silent and keeps its
    // memory.
    const CharSelSide *s = A11y_View<CharSelSide>(cs->side[i].addr);
    if (!s || s->state < kCharSelGrid || s->state > kCharSelDone) return;
    SideMemory &m = sSide[i];
    char text[kPhrase] = "";
    // `pos` is both the position spoken and part of the change check. States that leave `count` at
    // 0 get no ", i of n".
    int pos = -1, count = 0;
    switch (s->state) {
    case kCharSelGrid:
        Name(text, sizeof text, cs->nameText, cs->formText, s->chara);
        // m must still hold the previous read here, which is why the memory is updated only after
        // the switch.
        if ((s->row != m.row || m.state != s->state) && cs->rows[i] >= 2)
            AddRow(text, sizeof text, s->row, cs->rows[i]);
        pos = s->col;
        break;
    case kCharSelFormRow:
        Name(text, sizeof text, cs->nameText, cs->formText, s->chara);
        pos = s->form;
        // When the flag is set `count` stays 0, so the form is named without a position.
        if (!(s->flags & kNoFormCount))
            count = FormCount(cs->cells[i], cs->cellCount[i], A11y_Cell(s->col, s->row, kChrGridCols));
        break;
    case kCharSelItemPlates:
        ItemSet(text, sizeof text, s->customPlate);
        pos = s->customPlate;
        count = cs->customRows[i];
        break;
    case kCharSelItemPanel: snprintf(text, sizeof text, "%s", PortA11y_Tr("Item panel")); break;
    // Silent, but the state is stored, so closing the help says the panel or plate again.
    case kCharSelItemHelp: m.state = s->state; return;
    case kCharSelCostume:
        A11y_Format(text, sizeof text, "Costume %d", s->colorPlate + 1);
        pos = s->colorPlate;
        count = cs->colorCount[i];
        break;
    case kCharSelCustomGrid:
        Name(text, sizeof text, cs->nameText, cs->formText, s->chara);
        // The grid place is flattened to one index: column 2 of row 1 is kChrGridCols + 2.
        pos = A11y_Cell(s->customCol, s->customRow, kChrGridCols);
        count = cs->customCount[i];
        break;
    default: snprintf(text, sizeof text, "%s", PortA11y_Tr("Ready")); break;
    }
    // The count is not compared, so a change in the number of entries alone says nothing.
    if (s->state == m.state && pos == m.pos && s->row == m.row && s->chara == m.chara) return;
    m.state = s->state;
    m.pos = pos;
    m.row = s->row;
    m.chara = s->chara;
    A11y_AddPosition(text, sizeof text, pos, count);
    SaySide(i, text, "Player %d: %s");
}

void ReadCharSel() {
    const CharSel *cs = A11y_View<CharSel>(gCharSel.addr);
    // Clearing both flags here is what makes the next opening say its heading and start afresh.
    if (!cs || !(cs->flags & kCharSelChipsUp) || (cs->flags & kCharSelStageDone)) {
        sCharOpen = sCharStage = false;
        return;
    }
    if (!sCharOpen) {
        sCharOpen = true;
        A11y_Heading("Character select");
        Port_CacheFighterNames(cs->nameText, cs->formText);
        ForgetSides();
    }
    bool stage = cs->flags & kCharSelStageOpen;
    // Entering the stage part clears its memory, so its heading is said again; leaving it clears
    // the sides, so their current choices are repeated.
    if (stage != sCharStage) {
        if (stage) sStage = StageMemory{};
        else ForgetSides();
        sCharStage = stage;
    }
    if (!stage) {
        // With `players` at 1 both sides are read. Otherwise side i waits for its turn: turn 0
        // reads side 0 alone, turn 1 reads both.
        for (int i = 0; i < kSides; i++)
            if (cs->players == 1 || cs->turn >= i) CharSide(cs, i);
        return;
    }
    const CharSelStage *st = A11y_View<CharSelStage>(cs->stage.addr);
    if (st)
        StagePick({st->col, st->row, st->stage, st->state, st->bgm, st->bgmPlaying}, cs->bgmIds, cs->bgmCount,
                  cs->stageRows, kCharSelStageGrid, kCharSelMusicList);
}

// ---- team select ----

void TeamSide(const TeamSel *ts, int i) {
    const TeamSelSide *s = A11y_View<TeamSelSide>(ts->side[i]);
    // The cursor is checked before it indexes `member`; the confirm slot passes and is mapped on
    // the next lines.
    if (!s || s->state < kTsGrid || s->state > kTsReady || s->cur < 0 || s->cur > kTeamConfirmSlot) return;
    SideMemory &m = sSide[i];
    // The confirm slot has no member of its own, so member 0 keeps the reference valid. The
    // kTsTeam case tests for that slot before it uses `mem`.
    const TsMember &mem = s->member[s->cur == kTeamConfirmSlot ? 0 : s->cur];
    char text[kPhrase] = "", name[kName];
    int pos = -1, count = 0;
    switch (s->state) {
    case kTsGrid:
        Name(text, sizeof text, ts->nameText, ts->formText, s->chara);
        if ((mem.row != m.row || m.state != s->state) && ts->rows[i] >= 2)
            AddRow(text, sizeof text, mem.row, ts->rows[i]);
        pos = mem.col;
        break;
    case kTsForm:
        Name(text, sizeof text, ts->nameText, ts->formText, s->chara);
        pos = mem.form;
        if (!(s->flags & kNoFormCount))
            count = FormCount(ts->cells[i], ts->cellCount[i], A11y_Cell(mem.col, mem.row, kChrGridCols));
        break;
    case kTsPlate:
        ItemSet(text, sizeof text, mem.plate);
        pos = mem.plate;
        count = ts->plateCount[i];
        break;
    case kTsItemPanel: snprintf(text, sizeof text, "%s", PortA11y_Tr("Item panel")); break;
    case kTsItemHelp: m.state = s->state; return;
    case kTsCostume:
        A11y_Format(text, sizeof text, "Costume %d", mem.color + 1);
        pos = mem.color;
        count = ts->colorCount[i];
        break;
    case kTsTeam:
        // Tested first, because `mem` is then member 0 and would be announced by mistake.
        if (s->cur == kTeamConfirmSlot) {
            snprintf(text, sizeof text, "%s", PortA11y_Tr("Confirm the team"));
        } else if (mem.chara < 0 || s->cur >= s->memberCount) {
            A11y_Format(text, sizeof text, "Member %d: empty", s->cur + 1);
        } else {
            Name(name, sizeof name, ts->nameText, ts->formText, mem.chara);
            A11y_Format(text, sizeof text, "Member %d: ", s->cur + 1);
            A11y_Append(text, sizeof text, "%s", name);
        }
        pos = s->cur;
        // Counts the filled places and the next free one, up to the team's size: two members give
        // 3.
        count = s->memberCount + 1 < kTeamMembers ? s->memberCount + 1 : kTeamMembers;
        break;
    case kTsCustomGrid:
        Name(text, sizeof text, ts->nameText, ts->formText, s->chara);
        pos = A11y_Cell(mem.customCol, mem.customRow, kChrGridCols);
        count = ts->customCount[i];
        break;
    default: snprintf(text, sizeof text, "%s", PortA11y_Tr("Team ready")); break;
    }
    // Only the grid tracks the row; in other states the old value is kept, so it cannot cause a
    // repeat.
    int row = s->state == kTsGrid ? mem.row : m.row;
    if (s->state == m.state && pos == m.pos && row == m.row && s->chara == m.chara && s->cur == m.slot) return;
    // Both are worked out before the memory is overwritten below, as the phrase still depends on
    // them.
    bool entered = s->state != m.state, slotMoved = s->cur != m.slot;
    m.state = s->state;
    m.pos = pos;
    m.row = row;
    m.chara = s->chara;
    m.slot = s->cur;
    A11y_AddPosition(text, sizeof text, pos, count);
    if (s->state == kTsTeam) {
        // The team's cost is told on entering the team list, not on each move between its places.
        if (entered && ts->battleType == kTpBattle)
            A11y_Append(text, sizeof text, ". Team TP: %d of %d", s->cost, ts->dpMax);
    } else if (slotMoved && s->cur < kTeamMembers) {
        char member[kPhrase];
        A11y_Format(member, sizeof member, "Member %d: %s", s->cur + 1, text);
        // The prefixed phrase is built in a second buffer because `text` is an argument of the
        // format; both buffers are kPhrase bytes, so the whole copy fits.
        memcpy(text, member, sizeof text);
    }
    SaySide(i, text, "Team %d: %s");
}

void ReadTeamSel() {
    const TeamSel *ts = A11y_View<TeamSel>(gTeamSel.addr);
    // The countdown counts as closed, so a return from it says the heading and the choices again.
    if (!ts || !(ts->flags & kTsChipsStarted) || (ts->flags & kTsCountdown)) {
        sTeamOpen = sTeamStage = false;
        return;
    }
    if (!sTeamOpen) {
        sTeamOpen = true;
        A11y_Heading("Team select");
        Port_CacheFighterNames(ts->nameText, ts->formText);
        ForgetSides();
    }
    bool stage = ts->flags & kTsMapOpen;
    if (stage != sTeamStage) {
        if (stage) sStage = StageMemory{};
        else ForgetSides();
        sTeamStage = stage;
    }
    if (!stage) {
        // With `players` at 1 both teams are read; otherwise only the team `base` names, and none
        // when it is neither 0 nor 1.
        if (ts->players == 1) {
            TeamSide(ts, 0);
            TeamSide(ts, 1);
        } else if (ts->base == 0 || ts->base == 1) {
            TeamSide(ts, ts->base);
        }
        return;
    }
    const TeamSelStage *st = A11y_View<TeamSelStage>(ts->stage);
    // Six stages to a row, rounded up: 36 stages give 6 rows and 37 give 7. The call below raises
    // smaller results to 6.
    int rows = (ts->stageCount + 5) / 6;
    if (st)
        StagePick({st->col, st->row, st->stage, st->state, st->bgmCursor, st->bgm}, ts->bgmIds, ts->bgmCount,
                  rows < 6 ? 6 : rows, kTsStageGrid, kTsMusicList);
}

// ---- single-fighter pick and tournament entry ----

struct PickView {
    // What FighterPick needs from either screen, filled by position. `grid` points into a record
    // already checked, so `gridCount` must not exceed that array's room.
    int step, col, row, form, custom, costume;
    int image;
    GAddr names, forms;
    const ChrGridCell *grid;
    int gridCount, rows, customCount, colorCount;
};

void FighterPick(const PickView &p, int entrant, int entrants) {
    // Storing the unknown step makes a return to a known one count as a change.
    if (p.step > 5 || p.step < 0) {
        sPick.step = p.step;
        return;
    }
    char text[kPhrase] = "";
    int pos = -1, count = 0;
    switch (p.step) {
    case 0:
        Name(text, sizeof text, p.names, p.forms, p.image);
        if ((p.step != sPick.step || p.row != sPick.row) && p.rows >= 2) AddRow(text, sizeof text, p.row, p.rows);
        pos = p.col;
        break;
    case 1: {
        Name(text, sizeof text, p.names, p.forms, p.image);
        pos = p.form;
        int cell = A11y_Cell(p.col, p.row, kChrGridCols);
        // No address check is needed as in FormCount: the grid lies inside the viewed record and
        // the count was clamped to its room.
        if (cell >= 0 && cell < p.gridCount && p.grid[cell].formCount >= 1 && p.grid[cell].formCount <= kChrGridForms)
            count = p.grid[cell].formCount;
        break;
    }
    case 2:
        ItemSet(text, sizeof text, p.custom);
        pos = p.custom;
        count = p.customCount;
        break;
    case 3: snprintf(text, sizeof text, "%s", PortA11y_Tr("Item panel")); break;
    case 4: sPick.step = p.step; return;
    // Only step 5 gets here, as steps outside 0..5 were turned away above.
    default:
        A11y_Format(text, sizeof text, "Costume %d", p.costume + 1);
        pos = p.costume;
        count = p.colorCount;
        break;
    }
    if (p.step == sPick.step && pos == sPick.pos && p.row == sPick.row && p.image == sPick.image &&
        entrant == sPick.entrant)
        return;
    // Must be read before sPick is replaced. After a reset the entrant is -1, so the first phrase
    // names the entrant.
    bool newEntrant = entrant != sPick.entrant;
    sPick = {p.step, pos, p.row, p.image, entrant};
    A11y_AddPosition(text, sizeof text, pos, count);
    // The single-fighter pick passes one entrant and so never gets this prefix.
    if (entrants >= 2 && newEntrant) {
        char phrase[kPhrase + 48];
        A11y_Format(phrase, sizeof phrase, "Entrant %d of %d: %s", entrant + 1, entrants, text);
        A11y_Say(phrase, A11y_Follow());
    } else {
        A11y_Say(text, A11y_Follow());
    }
}

// Keeps a damaged grid count inside the record's array: -3 becomes 0, and a count above `max`
// becomes `max`.
int ClampCount(int n, int max) { return n < 0 ? 0 : (n > max ? max : n); }

void ReadSoloSel() {
    const SoloSel *s = A11y_View<SoloSel>(gSoloSel.addr);
    if (!s || (s->flags & (s32{kUbFlagLeaving} | s32{kSoloDecided}))) {
        sSoloOpen = false;
        return;
    }
    if (!sSoloOpen) {
        sSoloOpen = true;
        A11y_Heading("Choose your fighter");
        // The tournament entry uses the same memory; without this its last choice could silence
        // the first phrase here.
        sPick = PickMemory{};
    }
    const UbPickState &st = s->state;
    FighterPick(
        {st.step, st.entry.col, st.entry.row, st.entry.form, st.entry.plate, st.entry.color, st.image, s->nameText,
         s->formText, s->grid, ClampCount(s->gridCount, kSoloGridRoom), s->rows, st.customCount, st.colorCount},
        0, 1);
}

void ReadEntrySel() {
    const ESelScreen *host = EntrySel_Get();
    // The accessor gives a host pointer; turning it back into a game address lets A11y_View check
    // its range and alignment like any other record.
    const ESelScreen *e = host ? A11y_View<ESelScreen>(Port_Addr(host)) : nullptr;
    if (!e || !(e->flags & kESelFirstInput) || (e->flags & kESelLeaving)) {
        sEntryOpen = false;
        return;
    }
    int cur = e->state.cur, entrants = e->entryNum;
    // Checked before the heading, so a bad cursor neither opens the screen nor indexes the
    // entries.
    if (cur < 0 || cur >= kTourMaxHumans || cur >= entrants) return;
    if (!sEntryOpen) {
        sEntryOpen = true;
        A11y_Heading("Tournament entry");
        sPick = PickMemory{};
    }
    const ESelEntry &en = e->state.entry[cur];
    FighterPick({e->state.step, en.col, en.row, en.form, en.custom, en.costume, e->state.image, e->nameText,
                 e->formText, e->grid, ClampCount(e->gridCount, kESelGridRoom), e->rows, e->customCount, e->colorCount},
                cur, entrants);
}

}  // namespace

// True for as long as the screen's record exists, even before its first input and while it leaves,
// when ReadEntrySel says nothing.
bool A11y_EntrySelActive() { return EntrySel_Get() != nullptr; }

void A11y_ReadCharSelects() {
    ReadCharSel();
    ReadSoloSel();
    ReadEntrySel();
}

// Apart from A11y_ReadCharSelects because A11y_ReadScreens runs it later, after the bracket.
void A11y_ReadTeamSel() { ReadTeamSel(); }

void A11y_ResetSelectsForTest() {
    ForgetSides();
    sStage = StageMemory{};
    sCharOpen = sCharStage = sTeamOpen = sTeamStage = sSoloOpen = sEntryOpen = false;
    sPick = PickMemory{};
}
