// The game-state reader's challenge and collection screens: the Challenge Battle menu, the
// missions, survival and day-challenge screens, the disc link, the replay data menu, the
// character reference and the item shop.
#include <cstdio>
#include <cstring>

#include "a11y/a11y_game_private.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_menu.h"
#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_score.h"
#include "menu/challenge/ub_survival.h"
#include "menu/collection/dc_family.h"
#include "menu/collection/item_help.h"
#include "menu/collection/shop.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/progress.h"
#include "menu/viewer/char_ref.h"
#include "port/a11y/game_text.h"
#include "port/a11y/speech.h"
#include "sys/save.h"

namespace {

// The readers here poll the game's screen structures and speak when a cursor, level, page or state
// differs from the remembered one. A screen that has closed sets its memories back to -1, so the
// next opening is read afresh. While a screen is still changing its reader mostly returns early
// and keeps what it remembers. Indexes are checked against their ranges before they reach a table,
// because they come straight from game memory. Four public functions run the readers in groups or
// report on them, and a fifth resets the memories for tests.
constexpr int kPhrase = 512, kName = 200, kLongText = 2048, kHelpName = 512, kVoiceText = 1968;
constexpr int kChangingFlags = 3;
constexpr int kMissionTitleLine = kMisNameLine, kMissionKindLine = kMisKindLine, kMissionRuleLine = kMisDpLine;
constexpr int kOppIndexMax = 1023, kNoOpponent = 999;
constexpr int kCourseNameLine = 317, kCourses = 3;
constexpr int kRankRows = 5, kRankTopMax = kSimTopRankTopMax;
constexpr int kDiscCaptionLine = 348;  // the plates' captions: this disc's, then the other's
constexpr int kReplaySlots = 7, kTeamPicks = 5, kCharaMax = 160;
constexpr int kRefItems = 4;
// These counts have to match the lengths of kShopPlateNames and kShopConfirm: ReadShop hands the
// looked-up name straight to a %s, and Tr gives null past the end of a table.
constexpr int kShopPlates = 2, kConfirmRows = 3;
// An item is for sale when, of these three bits, kItemSold is set and the other two are clear.
constexpr s32 kForSaleMask = kItemHidden | kItemRemoved | kItemSold, kForSale = kItemSold;

const char *const kUbPlates[] = {"Sim Sorvel", "Mission 100", "Survival", "Disc Link"};
const char *const kSimPlates[] = {"Start", "Ranking", "How to play"};
const char *const kShopPlateNames[] = {"Buy", "Collection"};
const char *const kShopConfirm[] = {"Buy", "Cancel", "Details"};

// The table's length is deduced from the argument, so the range check follows when a table grows.
template <size_t N>
const char *Tr(const char *const (&table)[N], int i) {
    return i >= 0 && static_cast<size_t>(i) < N ? PortA11y_Tr(table[i]) : nullptr;
}
// Bit 2 must be set and bits 0 and 1 clear: 4 and 12 are idle, 5 and 6 are not.
bool Idle(s32 flags) { return (flags & 7) == 4; }

// The save image's challenge records, once the save image itself lies in the memory image.
const UbSave *SaveRecords() { return A11y_View<SaveData>(gSaveData.addr) ? UbSave_Get() : nullptr; }
// The progress record's replay words, likewise.
bool HasProgress() { return A11y_View<ViewProgress>(gProgress.addr) != nullptr; }

// ---- memories (game thread; A11y_ResetCollectionForTest) ----
int sUbCur = -1;
int sMisLevel = -1, sMisMission = -1, sMisPage = -1;
int sSurvLevel = -1, sSurvCur = -1;
// What sSimValue holds depends on sSimLevel: the plate, the first ranking row shown, or the how-to
// page. It may be compared only when the level is unchanged.
int sSimLevel = -1, sSimValue = -1;
bool sReplayOpen;
int sReplayCursor = -1;
bool sRefOpen;
int sRefState = -1, sRefCursor = -1, sRefItem = -1, sRefCostume = -1;
bool sShopOpen;
// sShopRow serves both the item lists and the confirm box, so ReadShop also checks for a change of
// level before it trusts a match.
int sShopLevel = -1, sShopPlate = -1, sShopTab = -1, sShopItem = -1, sShopRow = -1;
int sDiscCursor = -1;

// ---- Challenge Battle menu ----

void ReadUbMenu() {
    const UbMenu *m = A11y_View<UbMenu>(gUbMenu.addr);
    if (!m) {
        sUbCur = -1;
        return;
    }
    if (m->cur < 0 || m->cur > 3 || (m->flags & kChangingFlags) || m->cur == sUbCur) return;
    sUbCur = m->cur;
    // With survival closed its plate is skipped: the last plate is the third.
    bool open = gUbMenuPlate3Open != 0;
    // With survival closed, plate 3 is given index 2 of 3. With it open, the same plate is index 3
    // of 4.
    A11y_SayItem(Tr(kUbPlates, m->cur), open || m->cur < 3 ? m->cur : 2, open ? 4 : 3, A11y_Follow());
}

// ---- missions ----

// Valid opponents in front: an index 0..1,023 whose record does not hold character 999.
int Opponents(const MisSelDef &d) {
    // Counting stops at the first entry that fails, and later ones are ignored: indexes 4, 7, -1,
    // 9 with good records give 2.
    int n = 0;
    for (int i = 0; i < kMisOpps; i++) {
        int o = d.opp[i];
        const MisSelOpp *opp = o >= 0 && o <= kOppIndexMax ? gMisSel.data.opp.At(o) : nullptr;
        if (!opp || opp->chara == kNoOpponent) break;
        n++;
    }
    return n;
}

void ReadMissions() {
    const MisSel &m = gMisSel;
    GAddr text = MisSel_TextTable();
    // A null flash is taken as the screen being closed.
    if (!m.flash) {
        sMisLevel = sMisMission = sMisPage = -1;
        return;
    }
    if (!Idle(m.flags) || m.cursor < 0 || m.cursor >= kMisPerPage || m.page < 0 || m.page >= m.pageCount) return;
    int mission = A11y_Cell(m.cursor, m.page, kMisPerPage);
    // The number indexes the save's mission records and the definitions, so a page and cursor that
    // are each in range are still checked once combined.
    if (mission < 0 || mission >= kUbMissions) return;
    char phrase[kPhrase] = "", line[kName];
    if (m.level == 0) {
        if (m.level == sMisLevel && mission == sMisMission) return;
        // sMisPage is -1 after opening, so the first reading names the page. Later it is named on
        // a page change, and not at all when there is a single page.
        if (m.page != sMisPage && m.pageCount >= 2)
            A11y_Format(phrase, sizeof phrase, "Page %d of %d: ", m.page + 1, m.pageCount);
        A11y_Append(phrase, sizeof phrase, "Mission %d", mission + 1);
        if (text_line(line, sizeof line, text, kMissionTitleLine + mission) > 0)
            A11y_Append(phrase, sizeof phrase, ", %s", line);
        const UbSave *save = SaveRecords();
        if (save && save->mission[mission].cleared) A11y_Append(phrase, sizeof phrase, "%s", PortA11y_Tr(", cleared"));
        A11y_Say(phrase, A11y_Follow());
    } else if (m.level == 1) {
        // Moving from the list to the details changes the level, so the same mission is described
        // again with its kind, rule and opponents.
        if (m.level == sMisLevel && mission == sMisMission) return;
        const MisSelDef *d = m.data.def.At(mission);
        // Returning here leaves the memories untouched, so the details are tried again on the next
        // pass.
        if (!d) return;
        if (text_line(line, sizeof line, text, kMissionKindLine + Mis_Kind(d->kind)) > 0)
            A11y_Append(phrase, sizeof phrase, "%s. ", line);
        // A rule of 0 is passed over, so nothing is said about it. Other values pick the line that
        // many places after kMissionRuleLine.
        if (d->dpRule && text_line(line, sizeof line, text, kMissionRuleLine + d->dpRule) > 0)
            A11y_Append(phrase, sizeof phrase, "%s. ", line);
        int n = Opponents(*d);
        A11y_Append(phrase, sizeof phrase, "%d %s", n, PortA11y_Tr(n == 1 ? "opponent" : "opponents"));
        A11y_Say(phrase, A11y_Follow());
    }
    // Levels without a reading of their own are remembered too, so coming back from one to the
    // list or the details speaks again.
    sMisLevel = m.level;
    sMisMission = mission;
    sMisPage = m.page;
}

// ---- survival ----

void ReadSurvival() {
    const SurvSel &s = gSurvSel;
    if (!s.flash) {
        sSurvLevel = sSurvCur = -1;
        return;
    }
    // The same condition as Idle, written out: bit 2 set, bits 0 and 1 clear.
    if (!(s.flags & 4) || (s.flags & kChangingFlags) || s.cur < 0 || s.cur >= kCourses) return;
    if (s.level == sSurvLevel && s.cur == sSurvCur) return;
    sSurvLevel = s.level;
    sSurvCur = s.cur;
    char name[kName], phrase[kPhrase];
    if (text_line(name, sizeof name, SurvSel_TextTable(), kCourseNameLine + s.cur) <= 0)
        A11y_Format(name, sizeof name, "Course %d", s.cur + 1);
    // A nonzero level gets the start prompt. At level 0 the course's position is read, with the
    // best result if the save holds one.
    if (s.level) {
        A11y_Format(phrase, sizeof phrase, "%s: X to start, triangle to go back", name);
    } else {
        snprintf(phrase, sizeof phrase, "%s", name);
        A11y_AddPosition(phrase, sizeof phrase, s.cur, kCourses);
        const UbSave *save = SaveRecords();
        const UbSaveBestB *b = save ? &save->bestB[s.cur] : nullptr;
        // The total is widened to 64 bits before it is multiplied by 100, since a large saved
        // value would overflow an int.
        if (b && b->value > 0)
            A11y_Append(phrase, sizeof phrase, ". Best: %d opponents beaten, time %d:%02d:%02d, score %lld", b->value,
                        b->hours, b->minutes, b->seconds, static_cast<long long>(b->total) * 100);
    }
    A11y_Say(phrase, A11y_Follow());
}

// ---- day-challenge top ----

void RankRow(char *out, size_t cap, int row) {
    // A save that can't be read, a row beyond the table and a score of 0 or less all end as "no
    // record". The text is appended, so the buffer must already hold a string.
    const UbSave *save = SaveRecords();
    const UbSaveRank *r = save && row >= 0 && row < kUbRankingPlaces ? &save->rank[row] : nullptr;
    if (!r || r->score <= 0) {
        A11y_Append(out, cap, "Rank %d: no record", row + 1);
        return;
    }
    // Points are the score times 100, in 64 bits: a damaged save's score would overflow.
    A11y_Append(out, cap, "Rank %d: %lld points%s", row + 1, static_cast<long long>(r->score) * 100,
                r->cleared ? PortA11y_TrSense("ranking", ", cleared") : "");
}

void ReadSimTop() {
    const SimTop *host = SimTop_Get();
    // The host pointer is turned back into a game address and viewed again, so a structure outside
    // the memory image counts as a closed screen.
    const SimTop *t = host ? A11y_View<SimTop>(Port_Addr(host)) : nullptr;
    if (!t) {
        sSimLevel = sSimValue = -1;
        return;
    }
    if (!Idle(t->flags)) return;
    char phrase[kPhrase] = "";
    if (t->level == kSimTopPlatesLevel) {
        int cur = t->cur[0];
        if (cur < 0 || cur >= kSimTopPlates || (t->level == sSimLevel && cur == sSimValue)) return;
        sSimLevel = t->level;
        sSimValue = cur;
        A11y_SayItem(Tr(kSimPlates, cur), cur, kSimTopPlates, A11y_Follow());
    } else if (t->level == kSimTopRankLevel) {
        if (t->top < 0 || t->top > kRankTopMax) return;
        // Entering the ranking reads five rows in one phrase. After that a scroll reads a single
        // row.
        if (t->level != sSimLevel) {
            for (int r = 0; r < kRankRows; r++) {
                RankRow(phrase, sizeof phrase, t->top + r);
                A11y_Append(phrase, sizeof phrase, "%s", ". ");
            }
            A11y_Say(phrase, A11y_Follow());
        } else if (t->top != sSimValue) {
            // Only the row that scrolled into view.
            RankRow(phrase, sizeof phrase, t->top > sSimValue ? t->top + kRankRows - 1 : t->top);
            A11y_Say(phrase, kA11yInterrupt);
        }
        sSimLevel = t->level;
        sSimValue = t->top;
    } else if (t->level == kSimTopHowLevel) {
        if (t->page < 0 || t->page >= kSimTopPages || (t->level == sSimLevel && t->page == sSimValue)) return;
        sSimLevel = t->level;
        sSimValue = t->page;
        // If the page has no text, the phrase stays empty and the page number is spoken alone.
        text_line(phrase, sizeof phrase, t->text, t->page);
        A11y_Append(phrase, sizeof phrase, "%sPage %d of %d", phrase[0] ? ". " : "", t->page + 1, kSimTopPages);
        A11y_Say(phrase, A11y_Follow());
    }
}

// ---- disc link ----

void ReadDiscLink() {
    const DiscLink &d = gDiscLink;
    if (!d.flash) {
        sDiscCursor = -1;
        return;
    }
    // Nothing is read while talkStep is nonzero. The cursor is not remembered then, so its plate
    // is spoken once the talk is over.
    if (!Idle(d.flags) || d.talkStep || d.cursor < 0 || d.cursor > 1 || d.cursor == sDiscCursor) return;
    sDiscCursor = d.cursor;
    char phrase[kPhrase];
    // The caption is limited to kName bytes of a larger buffer, which leaves room for the
    // position. Without a caption the plate stays silent, and as the cursor is already remembered
    // it is not tried again.
    if (text_line(phrase, kName, DiscLink_TextTable(), kDiscCaptionLine + d.cursor) <= 0) return;
    A11y_AddPosition(phrase, sizeof phrase, d.cursor, 2);
    A11y_Say(phrase, A11y_Follow());
}

// ---- replay data ----

void TeamNames(char *out, size_t cap, const ProgressReplaySlot &slot, int team) {
    // The separator follows the first name written, not the first pick, so a team whose first pick
    // is empty does not begin with a comma.
    bool first = true;
    for (int i = 0; i < kTeamPicks; i++) {
        // The slot holds both teams in one array, five picks apiece: team 0 is at 0 to 4 and team
        // 1 at 5 to 9.
        int id = slot.chara[team * kTeamPicks + i];
        if (id < 0 || id > kCharaMax) continue;
        char name[64];
        if (!Port_CachedFighterName(id, name, sizeof name)) A11y_Format(name, sizeof name, "Character %d", id);
        A11y_Append(out, cap, "%s%s", first ? "" : ", ", name);
        first = false;
    }
}

void ReadReplay() {
    const ReplayMenuState *host = ReplayMenu_State();
    const ReplayMenuState *s = host ? A11y_View<ReplayMenuState>(Port_Addr(host)) : nullptr;
    if (!s || (s->flags & kReplayLeaving)) {
        // While the menu is leaving, its state still exists and sReplayOpen stays set. Clearing it
        // here would speak the heading a second time if the leaving flag went away.
        if (!s) sReplayOpen = false;
        sReplayCursor = -1;
        return;
    }
    if (!sReplayOpen) {
        sReplayOpen = true;
        // Bit 0 of the mode word chooses the heading. Without a readable progress record the menu
        // is announced as the viewing one.
        const s32 *mode = HasProgress() ? Progress_ReplayMenu() : nullptr;
        A11y_Heading(mode && (*mode & 1) ? "Save replay data" : "View replay data");
    }
    if (s->busy || s->mcState) {
        // Forgetting the cursor has the slot read again once the work is done, when its contents
        // may be different.
        sReplayCursor = -1;
        return;
    }
    if (s->cursor < 0 || s->cursor >= kReplaySlots || s->cursor == sReplayCursor) return;
    sReplayCursor = s->cursor;
    char phrase[kPhrase];
    A11y_Format(phrase, sizeof phrase, "Replay %d of %d: ", s->cursor + 1, kReplaySlots);
    const ProgressReplaySlot *slots = HasProgress() ? Progress_ReplaySlots() : nullptr;
    // Bit 0 of the slot's flags marks it as filled. An unreadable progress record is reported as
    // empty too.
    if (slots && (slots[s->cursor].flags & 1)) {
        TeamNames(phrase, sizeof phrase, slots[s->cursor], 0);
        A11y_Append(phrase, sizeof phrase, "%s", PortA11y_Tr(" versus "));
        TeamNames(phrase, sizeof phrase, slots[s->cursor], 1);
    } else {
        A11y_Append(phrase, sizeof phrase, "%s", PortA11y_Tr("empty"));
    }
    A11y_Say(phrase, A11y_Follow());
}

// ---- character reference ----

void ReadCharRef() {
    const CharRef *r = A11y_View<CharRef>(gCharRef.addr);
    if (!r) {
        sRefOpen = false;
        sRefState = sRefCursor = sRefItem = sRefCostume = -1;
        return;
    }
    // The cursor indexes entry[] below, so both it and the count are checked first. The memories
    // are kept when this returns.
    if (r->state < kCharRefList || r->state > kCharRefViewWait || r->count < 1 || r->count > kCharRefPositions ||
        r->cursor < 0 || r->cursor >= r->count)
        return;
    if (!sRefOpen) {
        sRefOpen = true;
        A11y_Heading("Character reference");
    }
    int chara = r->entry[r->cursor].chara;
    bool entered = r->state != sRefState;
    // Static because of their size, over 4 KB together, so this function must not be entered twice
    // at once. The phrase keeps its old text between calls and is cleared before the switch.
    static char phrase[kLongText + 64], text[kLongText];
    char name[kName];
    chara_name(name, sizeof name, r->text[0], r->text[1], chara);
    phrase[0] = 0;
    switch (r->state) {
    case kCharRefList:
        if (!entered && r->cursor == sRefCursor) break;
        snprintf(phrase, sizeof phrase, "%s", name);
        A11y_AddPosition(phrase, sizeof phrase, r->cursor, r->count);
        A11y_Say(phrase, A11y_Follow());
        break;
    case kCharRefDetails: {
        int item = r->menuCursor;
        if (item < 0 || item >= kRefItems || (!entered && item == sRefItem && r->cursor == sRefCursor)) break;
        // Coming from the list, the character was just named and the cursor still matches, so the
        // menu item alone is said. Changing character inside the details puts the name and
        // position first.
        if (r->cursor != sRefCursor) {
            snprintf(phrase, sizeof phrase, "%s", name);
            A11y_AddPosition(phrase, sizeof phrase, r->cursor, r->count);
            A11y_Append(phrase, sizeof phrase, "%s", ". ");
        }
        if (item == 2) A11y_Append(phrase, sizeof phrase, "%s's comment", name);
        else
            A11y_Append(phrase, sizeof phrase, "%s",
                        PortA11y_Tr(item == 0   ? "Profile"
                                    : item == 1 ? "Voice"
                                                : "Model"));
        A11y_AddPosition(phrase, sizeof phrase, item, kRefItems);
        A11y_Say(phrase, A11y_Follow());
        sRefItem = item;
        break;
    }
    case kCharRefProfile:
        if (entered && text_line(text, sizeof text, r->text[3], chara * 2 + 1) > 0) A11y_SayLong(text, A11y_Follow());
        break;
    case kCharRefVoice:
        if (!entered) break;
        text_line(text, kVoiceText, r->text[2], chara * 2);
        snprintf(phrase, sizeof phrase, "%s", text);
        A11y_Append(phrase, sizeof phrase, "%sX plays a line, triangle goes back", text[0] ? ". " : "");
        A11y_SayLong(phrase, A11y_Follow());
        break;
    case kCharRefCostume:
        if (!entered && r->costume == sRefCostume) break;
        A11y_Format(phrase, sizeof phrase, "Costume %d. X shows the model", r->costume + 1);
        A11y_Say(phrase, A11y_Follow());
        break;
    case kCharRefView:
        // Spoken on entering the state. The wait state falls to the default case but is still
        // remembered, so a change from it to this state counts as entering.
        if (entered) A11y_Say(PortA11y_Tr("Model shown. Triangle goes back"), A11y_Follow());
        break;
    default: break;
    }
    // Reached from all the cases, including those that said nothing, so "entered" is true for one
    // pass per state change.
    sRefState = r->state;
    sRefCursor = r->cursor;
    sRefCostume = r->costume;
}

// ---- item shop ----

const ItemTblEntry *ItemRow(const Shop *s, int item) {
    // Null for an item out of range, which callers treat as having no price to tell.
    return item >= 0 && item < kShopItems ? A11y_At<ItemTblEntry>(s->items, item) : nullptr;
}

void ItemName(const Shop *s, int item, char *out, size_t cap) {
    // A missing or empty name falls back to the number counted from 1, so item 0 is "Item 1".
    if (text_line(out, static_cast<int>(cap), s->itemText, item) <= 0) A11y_Format(out, cap, "Item %d", item + 1);
}

bool Owned(const SaveData *save, int item) {
    return item >= 0 && item < kSaveItemCount && (save->item[item] & kSaveItemOwned);
}

void ReadShop() {
    const Shop *s = A11y_View<Shop>(gShop.addr);
    const SaveData *save = A11y_View<SaveData>(gSaveData.addr);
    if (!s) {
        sShopOpen = false;
        sShopLevel = sShopPlate = sShopTab = sShopItem = sShopRow = -1;
        return;
    }
    // Until the shop is set up, its sequence has come to rest and the save and item table can be
    // read, nothing is said and nothing is forgotten.
    if (!(s->flags & kShopPlateSet) || s->seq || !save || !s->items) return;
    if (!sShopOpen) {
        sShopOpen = true;
        A11y_Heading("Item shop");
    }
    int level = s->level;
    bool fromElsewhere = level != sShopLevel;
    char phrase[kPhrase] = "", name[kName];
    switch (level) {
    case kShopLevelMenu: {
        int plate = s->cursor[0];
        if (plate < 0 || plate >= kShopPlates || (plate == sShopPlate && !fromElsewhere)) break;
        snprintf(phrase, sizeof phrase, "%s", Tr(kShopPlateNames, plate));
        A11y_AddPosition(phrase, sizeof phrase, plate, kShopPlates);
        // The level memory is -1 on first opening, so money and collection are left out then and
        // told on coming back from another level.
        if (fromElsewhere && sShopLevel >= 0)
            A11y_Append(phrase, sizeof phrase, ". Money: %d dulm. Collection: %d of %d, %d percent", save->money,
                        s->owned, s->total, s->percent);
        sShopPlate = plate;
        A11y_Say(phrase, A11y_Follow());
        break;
    }
    case kShopLevelBuy:
    case kShopLevelCollection: {
        // Buy uses list 0 and Collection the next one, so the two level constants must keep the
        // order of the lists. The confirm box below relies on list 0 being the one bought from.
        const ShopList &l = s->list[level - 1];
        int tab = l.tab;
        if (tab < 0 || tab >= kShopTabs || l.count[tab] < 1 || l.count[tab] > kShopItems) break;
        int cur = l.cur[tab];
        if (cur < 0 || cur >= l.count[tab]) break;
        int item = l.ids[tab][cur];
        if (item < 0 || item >= kShopItems) break;
        // Tab, item and row are all compared, since the same item can stand in several tabs and a
        // row can come to hold another item.
        if (!fromElsewhere && tab == sShopTab && item == sShopItem && cur == sShopRow) break;
        if (fromElsewhere || tab != sShopTab)
            A11y_Format(phrase, sizeof phrase, "Tab %d of %d%s. ", tab + 1, kShopTabs,
                        tab == 0 ? PortA11y_Tr(", all") : "");
        ItemName(s, item, name, sizeof name);
        const ItemTblEntry *row = ItemRow(s, item);
        if (level == kShopLevelBuy) {
            // Ownership is tested before price, so an owned item is not offered with a price. An
            // item neither owned nor for sale is named alone.
            if (Owned(save, item)) A11y_Append(phrase, sizeof phrase, "%s, owned", name);
            else if (row && (row->flags & kForSaleMask) == kForSale)
                A11y_Append(phrase, sizeof phrase, "%s, %d dulm", name, ItemTbl_Price(row));
            else A11y_Append(phrase, sizeof phrase, "%s", name);
        } else {
            // In the collection an item that is not owned keeps its name to itself, though its
            // position is still read.
            if (Owned(save, item)) A11y_Append(phrase, sizeof phrase, "%s", name);
            else A11y_Append(phrase, sizeof phrase, "%s", PortA11y_Tr("Not owned"));
        }
        A11y_AddPosition(phrase, sizeof phrase, cur, l.count[tab]);
        sShopTab = tab;
        sShopItem = item;
        sShopRow = cur;
        A11y_Say(phrase, A11y_Follow());
        break;
    }
    case kShopLevelHelp: {
        // The help text is read once on entry. The level is remembered even if no text was found,
        // so a failed reading is not repeated until the page is opened again.
        if (!fromElsewhere) break;
        const ItemHelp *host = ItemHelp_Get();
        const ItemHelp *h = host ? A11y_View<ItemHelp>(Port_Addr(host)) : nullptr;
        if (!h) break;
        static char help[kLongText + kHelpName];
        static char desc[kLongText];
        // The name is held to kHelpName bytes of the buffer, so a full-length description still
        // has nearly all its room behind it.
        text_line(help, kHelpName, h->nameText, s->helpItem);
        if (help[0]) A11y_Append(help, sizeof help, "%s", ". ");
        if (text_line(desc, sizeof desc, h->descText, s->helpItem) > 0) A11y_Append(help, sizeof help, "%s", desc);
        if (help[0]) A11y_SayLong(help, A11y_Follow());
        break;
    }
    case kShopLevelConfirm: {
        int rowIndex = s->cursor[4];
        if (rowIndex < 0 || rowIndex >= kConfirmRows || (rowIndex == sShopRow && !fromElsewhere)) break;
        // The question with name, price and money comes on opening the box. Moving between its
        // rows reads the row and its position.
        if (fromElsewhere) {
            const ShopList &l = s->list[0];
            int tab = l.tab >= 0 && l.tab < kShopTabs ? l.tab : 0;
            int cur = l.cur[tab];
            // A cursor that fails the checks gives item -1, for which ItemRow returns null: the
            // question is dropped and the row is still read.
            int item = cur >= 0 && cur < l.count[tab] && cur < kShopItems ? l.ids[tab][cur] : -1;
            const ItemTblEntry *row = ItemRow(s, item);
            if (row) {
                ItemName(s, item, name, sizeof name);
                A11y_Format(phrase, sizeof phrase, "Buy %s for %d dulm? You have %d. ", name, ItemTbl_Price(row),
                            save->money);
            }
        }
        A11y_Append(phrase, sizeof phrase, "%s", Tr(kShopConfirm, rowIndex));
        A11y_AddPosition(phrase, sizeof phrase, rowIndex, kConfirmRows);
        sShopRow = rowIndex;
        A11y_Say(phrase, A11y_Follow());
        break;
    }
    case kShopLevelBought:
        if (!fromElsewhere) break;
        ItemName(s, s->item, name, sizeof name);
        A11y_Format(phrase, sizeof phrase, "Bought %s. %d dulm left. X to go on", name, save->money);
        A11y_Say(phrase, A11y_Follow());
        break;
    default: break;
    }
    // Levels without rows drop the row memory, so an old row number cannot be mistaken for the
    // present one.
    if (level != kShopLevelConfirm && level != kShopLevelBuy && level != kShopLevelCollection) sShopRow = -1;
    sShopLevel = level;
}

}  // namespace

// Reports on the replay menu's state alone, and without the memory check that ReadReplay makes.
bool A11y_ChallengeScreensActive() { return ReplayMenu_State() != nullptr; }

void A11y_ReadChallengeMenus() {
    ReadUbMenu();
    ReadMissions();
}

void A11y_ReadChallengeTops() {
    ReadSurvival();
    ReadSimTop();
}

// The readers do not depend on one another: each has its own memories and returns at once when its
// screen is closed.
void A11y_ReadCollection() {
    ReadReplay();
    ReadCharRef();
    ReadShop();
    ReadDiscLink();
}

// Puts the memories back to their starting values, so a new one added above has to be added here
// too.
void A11y_ResetCollectionForTest() {
    sUbCur = -1;
    sMisLevel = sMisMission = sMisPage = -1;
    sSurvLevel = sSurvCur = -1;
    sSimLevel = sSimValue = -1;
    sReplayOpen = false;
    sReplayCursor = -1;
    sRefOpen = false;
    sRefState = sRefCursor = sRefItem = sRefCostume = -1;
    sShopOpen = false;
    sShopLevel = sShopPlate = sShopTab = sShopItem = sShopRow = -1;
    sDiscCursor = -1;
}
