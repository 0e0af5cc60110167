// The game-state reader's story, tournament and training screens: the tournament menu and its
// bracket, the saga select, the episode list and the training menus.
#include <cstdio>
#include <cstring>

#include "a11y/a11y_game_private.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "menu/story/tour.h"
#include "menu/story/tour_screen.h"
#include "menu/story/training.h"
#include "port/a11y/game_text.h"
#include "port/a11y/speech.h"
#include "sys/save.h"

namespace {

// Each reader finds its screen through an accessor or a global and, when there is none, forgets
// what it said so the next opening speaks afresh. While a screen is busy or leaving, the readers
// mostly stay silent and keep their memories, so the same row is not repeated afterwards. The
// menus speak when the level or cursor differs from the last read, adding marks from the save
// record when it can be viewed. The bracket instead speaks when its win or waiting flag turns on,
// or when the match changes while it waits.
constexpr int kPhrase = 320, kName = 192, kLessonName = 200;
constexpr int kModeSagaSel = kHistModeSagaSel, kModeEpisodes = kHistModeEpisodes;
constexpr int kTourLevelsCount = 5;
constexpr int kBracketMatches = kTourMatches;
constexpr u16 kEntrantPlayer = 0x1, kEntrantCustom = 0x10;
// One character id names every custom entrant in the bracket, whatever the entrant's own `chara`
// holds.
constexpr int kCustomChara = 163;
// Bounds the saga list's rows and also the save slot that ReadEpisodes indexes.
constexpr int kSagaSlots = 9;

const char *const kTourTop[] = {"Open tournament", "Free play"};
// Two of the tournaments carry a character's name: game content, named by number here.
const char *const kTournaments[] = {"World Tournament", "Tournament 2", "Second Tournament", "Tournament 4",
                                    "Morvast Kelvoro"};
const char *const kTourLevelNames[] = {"Novice", "Advanced", "Expert"};
const char *const kSagaMenu[] = {"Choose a saga", "Level"};
const char *const kStoryLevels[] = {"Easy", "Normal", "Hard"};
const char *const kTrainTop[] = {"Free practice, choose a character", "Lessons"};

// The table's size is taken from its type, so adding a name widens the range by itself. Rows
// outside it give null, which callers test before speaking.
template <size_t N>
const char *Tr(const char *const (&table)[N], int i) {
    return i >= 0 && static_cast<size_t>(i) < N ? PortA11y_Tr(table[i]) : nullptr;
}

// The low three bits must be exactly 4: flags 12 pass, as 12 & 7 is 4, while 5 and 6 do not.
bool Idle(s32 flags) { return (flags & 7) == 4; }

int Bits(u32 v) { return __builtin_popcount(v); }

// ---- memories (game thread; A11y_ResetStoryForTest) ----
int sTourLevel = -1, sTourItem = -1;
int sSagaFocus = -1, sSagaItem = -1;
// Keeps the completion figure to once per visit to the saga select.
bool sSagaPercentSaid;
int sEpisodeCursor = -1;
int sTrainLevel = -1, sTrainItem = -1;
bool sBracketWon, sBracketWaiting;
int sBracketMatch = -1;

// ---- tournament menu ----

void ReadTourMenu() {
    const TourMenuScreen *host = TourMenu_Get();
    const TourMenuScreen *m = host ? A11y_View<TourMenuScreen>(Port_Addr(host)) : nullptr;
    if (!m) {
        sTourLevel = sTourItem = -1;
        return;
    }
    const TourMenuState &st = m->st;
    // Between states the memory is kept, so settling again on the same row says nothing.
    if (!Idle(st.flags) || st.level < 0 || st.level >= kTourLevelsCount) return;
    // Each level has its own cursor; `cursor[0]` keeps telling open tournament (0) from free play
    // (1) on the deeper levels.
    int item = st.cursor[st.level];
    if (st.level == sTourLevel && item == sTourItem) return;
    char phrase[kPhrase] = "";
    switch (st.level) {
    case 0:
        if (Tr(kTourTop, item)) A11y_SayItem(Tr(kTourTop, item), item, 2, A11y_Follow());
        break;
    case 1: {
        if (!Tr(kTournaments, item)) break;
        snprintf(phrase, sizeof phrase, "%s", Tr(kTournaments, item));
        const SaveData *save = A11y_View<SaveData>(gSaveData.addr);
        // Closed marks and prizes belong to the open tournament; free play gets the bare name.
        if (st.cursor[0] == 0 && save) {
            // Stays null unless the level is in range, the whole prize table lies in the image and
            // the read succeeds. Otherwise the tournament is named without prizes.
            const LTourPrize *info = nullptr;
            int level = save->unkA10;
            // One bit per tournament: row 2 tests mask 4, and a clear bit means closed.
            if (!(save->unkA08 & (1 << item))) {
                A11y_Append(phrase, sizeof phrase, "%s", PortA11y_Tr(", closed"));
            } else if (level >= 0 && level < kTourLevels && A11y_InImage(m->info, sizeof(LTourPrize) * kTourKinds) &&
                       TourMenu_ReadInfo(Port_Ptr<const u8>(m->info), MenuPack_BytesFrom(m->info), &info) && info) {
                A11y_Append(phrase, sizeof phrase, ", prizes %d and %d", info[item].prize[kTourPrizeWinMoney][level],
                            info[item].prize[kTourPrizeSecondMoney][level]);
            }
        }
        A11y_SayItem(phrase, item, 5, A11y_Follow());
        break;
    }
    case 3:
        if (!Tr(kTourLevelNames, item)) break;
        A11y_Format(phrase, sizeof phrase, "Level: %s", Tr(kTourLevelNames, item));
        // Only free play chooses the level; the open tournament names the scheduled one.
        A11y_SayItem(phrase, st.cursor[0] == 1 ? item : -1, 3, A11y_Follow());
        break;
    case 4:
        // The cursor counts from 0, so row 7 is "Entrants: 8".
        A11y_Format(phrase, sizeof phrase, "Entrants: %d", item + 1);
        A11y_Say(phrase, A11y_Follow());
        break;
    // Level 2 has no phrase but is still stored below, so going back from it says the row again.
    default: break;
    }
    sTourLevel = st.level;
    sTourItem = item;
}

// ---- saga select ----

void ReadSagaSel(int mode) {
    // In any other mode the screen counts as closed, which clears the memories below.
    const HistSelState *host = mode == kModeSagaSel ? HistSel_Current() : nullptr;
    const HistSelState *s = host ? A11y_View<HistSelState>(Port_Addr(host)) : nullptr;
    if (!s) {
        sSagaFocus = sSagaItem = -1;
        sSagaPercentSaid = false;
        return;
    }
    // Also silent while `script` is set; the range check on `focus` protects the three-way choice
    // of cursor below.
    if ((s->g.flags & (kHistSelChosen | kHistSelLeaving)) || s->g.script || s->focus < 0 || s->focus > 2) return;
    const SaveData *save = A11y_View<SaveData>(gSaveData.addr);
    const HistSelList &l = s->list;
    int item = s->focus == 0 ? s->g.cursor0 : (s->focus == 1 ? l.cursor : s->cursor2);
    if (s->focus == sSagaFocus && item == sSagaItem) return;
    char phrase[kPhrase] = "";
    if (s->focus == 0) {
        // Returns before the memory is updated, so the row is looked at again on the next read.
        if (!Tr(kSagaMenu, item)) return;
        snprintf(phrase, sizeof phrase, "%s", Tr(kSagaMenu, item));
        // The "Level" row also tells the current level from the save, or nothing after the colon
        // when it is unknown.
        if (item == 1) {
            const char *level = save ? Tr(kStoryLevels, save->unkC) : nullptr;
            A11y_Append(phrase, sizeof phrase, ": %s", level ? level : "");
        }
        A11y_SayItem(phrase, item, 2, A11y_Follow());
        // Comes after the item and is queued with flag 0, so it does not cut the row off.
        if (!sSagaPercentSaid) {
            sSagaPercentSaid = true;
            A11y_Format(phrase, sizeof phrase, "Completed: %d percent", l.percent);
            A11y_Say(phrase, 0);
        }
    } else if (s->focus == 2) {
        if (!Tr(kStoryLevels, item)) return;
        A11y_Format(phrase, sizeof phrase, "Level: %s", Tr(kStoryLevels, item));
        A11y_SayItem(phrase, item, 3, A11y_Follow());
    } else {
        // The record's count may be damaged; the cap keeps both the loop and the cursor within the
        // nine slots.
        int shown = l.count < kSagaSlots ? l.count : kSagaSlots;
        if (item < 0 || item >= shown) return;
        int count = 0;
        // Empty slots are left out of the total. A filled row whose index is not below that total
        // is said without a position.
        for (int i = 0; i < shown; i++) count += l.items[i] != kHistEmptyItem;
        int id = l.items[item];
        // The two special ids are tested before the saga range, as they are markers and not saga
        // numbers.
        if (id == kHistEndingItem) {
            A11y_SayItem(PortA11y_Tr("Watch the ending"), item, count, A11y_Follow());
        } else if (id == kHistEmptyItem) {
            A11y_Say(PortA11y_Tr("Empty"), A11y_Follow());
        } else if (id >= 0 && id < kHistSagaCount) {
            A11y_Format(phrase, sizeof phrase, "Saga %d", id + 1);
            if (save && (save->slot[id].flags & kSagaNew))
                A11y_Append(phrase, sizeof phrase, "%s", PortA11y_Tr(", new"));
            // The mask keeps only the saga's own episodes. With 6 episodes it is 63, so a value of
            // 69 leaves 5, two bits, and gives "2 of 6".
            if (save)
                A11y_Append(phrase, sizeof phrase, ", %d of %d episodes cleared",
                            Bits(static_cast<u32>(save->slot[id].val[1]) & ((1u << Hist_EpisodeCount(id)) - 1)),
                            Hist_EpisodeCount(id));
            A11y_SayItem(phrase, item, count, A11y_Follow());
        }
    }
    // An unknown id also gets here: it is silent but stored, so it is not looked at again until
    // the cursor moves.
    sSagaFocus = s->focus;
    sSagaItem = item;
}

// ---- episode list ----

void ReadEpisodes(int mode) {
    const ModeMenuRun *host = mode == kModeEpisodes ? ModeMenu_Current() : nullptr;
    const ModeMenuRun *r = host ? A11y_View<ModeMenuRun>(Port_Addr(host)) : nullptr;
    if (!r) {
        sEpisodeCursor = -1;
        return;
    }
    // The list is read only in its first focus and step; elsewhere the cursor's memory is kept.
    if ((r->flags & (kHistSelChosen | kHistSelLeaving)) || r->focus != 0 || r->step != 0) return;
    const ModeMenuList &l = r->list;
    int shown = l.count < kHistMaxEpisodes ? l.count : kHistMaxEpisodes;
    if (l.cursor < 0 || l.cursor >= shown || l.cursor == sEpisodeCursor) return;
    // Stored before the empty check, so resting on an empty entry stays silent and moving off it
    // and back is still a change.
    sEpisodeCursor = l.cursor;
    int id = l.items[l.cursor];
    // The list's own `itemMax` marks an empty entry; the total below leaves those out too.
    if (id == l.itemMax) return;
    int count = 0;
    for (int i = 0; i < shown; i++) count += l.items[i] != l.itemMax;
    char phrase[kPhrase];
    A11y_Format(phrase, sizeof phrase, "Episode %d", id + 1);
    const SaveData *save = A11y_View<SaveData>(gSaveData.addr);
    // The progress record is checked before Hist_SubMenu is called; -1 drops the marks and leaves
    // the plain episode number.
    int saga = A11y_View<ViewProgress>(gProgress.addr) ? Hist_SubMenu() : -1;
    // Ids up to 31 keep the shifts below within 32 bits, and the saga must be a valid save slot.
    if (save && saga >= 0 && saga < kSagaSlots && id >= 0 && id < 32) {
        const SaveSlot &slot = save->slot[saga];
        // Episode id 3 is bit 3 in both words: `val[2]` marks it new and `val[1]` cleared.
        if ((slot.val[2] >> id) & 1) A11y_Append(phrase, sizeof phrase, "%s", PortA11y_TrSense("episode", ", new"));
        if ((slot.val[1] >> id) & 1) A11y_Append(phrase, sizeof phrase, "%s", PortA11y_TrSense("episode", ", cleared"));
    }
    A11y_SayItem(phrase, l.cursor, count, A11y_Follow());
}

// ---- training ----

void ReadTraining() {
    const Train *t = A11y_View<Train>(gTrain.addr);
    if (!t || (t->flags & kTrainMenuLeaving) || t->level < kTrainLevelTop || t->level > kTrainLevelList) {
        // Only a missing record clears the memory; a menu that is leaving keeps it and does not
        // repeat its row.
        if (!t) sTrainLevel = sTrainItem = -1;
        return;
    }
    // The lesson list scrolls, so the lesson is the row on screen plus the first one shown: row 3
    // with top 10 is lesson index 13. The wide sum turns an overflow into -1.
    int item =
        t->level == kTrainLevelList ? A11y_Index(static_cast<long long>(t->cur.row) + t->cur.top) : t->sel[t->level];
    if (t->level == sTrainLevel && item == sTrainItem) return;
    // Stored before the range checks below, so a row that cannot be named is passed over once, not
    // on every read.
    sTrainLevel = t->level;
    sTrainItem = item;
    const SaveData *save = A11y_View<SaveData>(gSaveData.addr);
    char phrase[kPhrase];
    if (t->level == kTrainLevelTop) {
        if (Tr(kTrainTop, item)) A11y_SayItem(Tr(kTrainTop, item), item, 2, A11y_Follow());
        return;
    }
    if (t->level == kTrainLevelClass) {
        if (item < 0 || item >= kTrainClasses) return;
        A11y_Format(phrase, sizeof phrase, "Class %d", item + 1);
        int lessons = t->lists.count[item];
        // The count is checked before the loop uses it as a bound; otherwise the class is named
        // without its progress.
        if (lessons >= 1 && lessons <= kTrainMaxRows && save) {
            int cleared = 0;
            for (int row = 0; row < lessons; row++) cleared += Train_IsCleared(save, item, row) ? 1 : 0;
            A11y_Append(phrase, sizeof phrase, ", %d of %d lessons cleared", cleared, lessons);
        }
        A11y_SayItem(phrase, item, kTrainClasses, A11y_Follow());
        return;
    }
    // The lesson list belongs to the class chosen one level up, so the class comes from that
    // level's selection.
    int cls = t->sel[1];
    if (cls < 0 || cls >= kTrainClasses || item < 0 || item >= kTrainMaxRows) return;
    int lessons = t->lists.count[cls];
    // The name may use 200 of the 320 bytes, which leaves room for the cleared mark. A result of 0
    // or less falls back to the lesson's number.
    if (text_line(phrase, kLessonName, t->text, t->lists.nameLine[cls][item]) <= 0)
        A11y_Format(phrase, sizeof phrase, "Lesson %d", item + 1);
    if (save && Train_IsCleared(save, cls, item)) A11y_Append(phrase, sizeof phrase, "%s", PortA11y_Tr(", cleared"));
    A11y_SayItem(phrase, item, lessons, A11y_Follow());
}

// ---- tournament bracket ----

// An entrant's name: "nobody" outside the table (negative indexes included), the custom
// characters' name for a custom entrant, else its character; a player's entrant names the player.
void Entrant(const BracketScreen *b, int e, char *out, size_t cap) {
    if (e < 0 || e >= kTourEntrants) {
        snprintf(out, cap, "%s", PortA11y_Tr("nobody"));
        return;
    }
    const BrkEntrant &en = b->model.ents[e];
    chara_name(out, static_cast<int>(cap), b->nameText, b->formText,
               (en.flags & kEntrantCustom) ? kCustomChara : en.chara);
    // Added after the name, counting from 1: player 0 is spoken as "(player 1)".
    if (en.flags & kEntrantPlayer) A11y_Append(out, cap, " (player %d)", en.player + 1);
}

void ReadBracket() {
    const BracketScreen *host = Bracket_Get();
    const BracketScreen *b = host ? A11y_View<BracketScreen>(Port_Addr(host)) : nullptr;
    if (!b) {
        sBracketWon = sBracketWaiting = false;
        sBracketMatch = -1;
        return;
    }
    const BracketModel &m = b->model;
    // The match number indexes `matches` below, so a bad one leaves the memories as they are until
    // it is valid.
    if (m.match < 0 || m.match >= kBracketMatches) return;
    char phrase[kPhrase], one[kName], two[kName];
    bool won = m.flags & kBrkWinAnim;
    // Spoken only when the win flag turns on. `winSide` is checked because it indexes the match's
    // two entrants.
    if (won && !sBracketWon && (m.winSide == 0 || m.winSide == 1)) {
        Entrant(b, m.matches[m.match].ent[m.winSide], one, sizeof one);
        A11y_Format(phrase, sizeof phrase, "%s wins", one);
        A11y_Say(phrase, kA11yInterrupt);
    }
    // Stored on every read, so the flag must drop before another win can be announced.
    sBracketWon = won;
    bool waiting = m.flags & kBrkInput;
    // A new match is announced even if the screen never stopped waiting between the two.
    if (waiting && (!sBracketWaiting || m.match != sBracketMatch)) {
        const TourMatch &match = m.matches[m.match];
        // The title match is called the final; other matches give their round counted from 1.
        if (match.flags & kMatchTitle) snprintf(phrase, sizeof phrase, "%s", PortA11y_Tr("Final: "));
        else A11y_Format(phrase, sizeof phrase, "Round %d: ", m.round + 1);
        Entrant(b, match.ent[0], one, sizeof one);
        Entrant(b, match.ent[1], two, sizeof two);
        A11y_Append(phrase, sizeof phrase, "%s versus %s. X to go on", one, two);
        // Queued, so a winner announced in the same read is heard out first.
        A11y_Say(phrase, 0);
    }
    sBracketWaiting = waiting;
    sBracketMatch = m.match;
}

}  // namespace

// Covers only the two screens found through accessors that need no mode; the saga select, episode
// list and training menus do not count here.
bool A11y_StoryScreensActive() { return TourMenu_Get() || Bracket_Get(); }

void A11y_ReadStoryScreens(int mode) {
    ReadTourMenu();
    ReadSagaSel(mode);
    ReadEpisodes(mode);
    ReadTraining();
}

// Kept out of A11y_ReadStoryScreens because A11y_ReadScreens runs the challenge tops between them.
void A11y_ReadBracket() { ReadBracket(); }

// Returns every memory of these readers to its starting value, so whatever screen is up is spoken
// again from the start.
void A11y_ResetStoryForTest() {
    sTourLevel = sTourItem = -1;
    sSagaFocus = sSagaItem = -1;
    sSagaPercentSaid = false;
    sEpisodeCursor = -1;
    sTrainLevel = sTrainItem = -1;
    sBracketWon = sBracketWaiting = false;
    sBracketMatch = -1;
}
