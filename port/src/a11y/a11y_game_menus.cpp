// The game-state reader's top-level menus: the title screen, the main menu's wheel, the duel menu
// with its battle settings, and the options screen.
#include <cstdio>
#include <cstring>

#include "a11y/a11y_game_private.h"
#include "menu/options/option.h"
#include "menu/select/duel.h"
#include "menu/title/main_menu.h"
#include "menu/title/title.h"
#include "port/a11y/speech.h"
#include "port/core/extras.h"
#include "sys/save.h"

namespace {

constexpr int kModeTitle = 1, kModeMainMenu = 4;
constexpr int kTitleBusyFlags = 3, kChangingFlags = 3;
// The online item is the one main menu name spoken as it stands; A11y_ReadMainMenu passes the
// others through PortA11y_Tr.
constexpr int kMainItems = 12, kOnlineItem = 11;
// Levels index DuelMenu::sel, so a level must stay below kDuelLevels. kDuelTransformRow is a row
// of kDuelSettings, not a level, although it has the same number as kDuelSettingsLevel.
constexpr int kDuelLevels = 5, kDuelSettingsLevel = 3, kDuelValueLevel = 4, kDuelTransformRow = 3;
constexpr int kValueCountMax = 7;
constexpr int kVolumeSteps = 9;
constexpr int kSongsMax = 64;
// SayChanged writes up to this many bytes into the memory it is given, so sDuelLast and sOptLast
// must both have this size.
constexpr int kPhrase = 320;

// Indexed by the item id found in the menu's items array, not by the place on the wheel.
const char *const kMainMenuItems[kMainItems] = {
    "Sorvel History",
    "Challenge Battle",
    "Sorvel World Tour",
    "Duel",
    "Sorvel Net Battle",
    "Vezeravev A",
    "Advanced Training",
    "Data Center",
    "Character Reference",
    "Options",
    "Ormith",
    "Morvast Kelvoro Online",
};
const char *const kTitleItems[] = {"New Game", "Continue"};
const char *const kYesNo[] = {"Yes", "No"};
const char *const kDuelTop[] = {"1P vs CPU", "1P vs 2P", "CPU vs CPU", "Battle Settings"};
const char *const kDuelType[] = {"Single Battle", "Team Battle", "TP Battle"};
const char *const kDuelPoints[] = {"10 TP", "15 TP", "20 TP"};
const char *const kDuelSettings[] = {"Duel Time",      "CPU Level",         "Referee",
                                     "Transformation", "Stage Destruction", "Restore Defaults"};
const char *const kDuelTime[] = {"60", "90", "180", "240", "Infinite"};
const char *const kCpuLevel[] = {"Very Weak", "Weak", "Normal", "Strong", "Very Strong"};
// The three referees who are characters are named by neutral words here; the size and order hold.
const char *const kReferee[] = {"Referee A",   "Referee B",   "Referee C",  "Ormith",
                                "Announcer 1", "Announcer 2", "Announcer 3"};
// The save image's rule words of the settings rows 0..4 (the transformation row has two: 3 and 4).
constexpr int kRowRule[5] = {0, 1, 2, 3, 5};
constexpr int kTransform2pRule = 4;

// Indexed by the option cursor, and also by the state when a sub-page is announced. The null
// entries 0, 6 and 11 lie outside each range in OptionPage, which must accept a row before its
// name is used.
const char *const kOptionRows[20] = {
    nullptr,       "Save / Load",      "Screen",          "Sound",        "Controller", "Exit",          nullptr,
    "Screen type", "Screen setting 2", "Screen position", "Default",      nullptr,      "Stereo / Mono", "Volume",
    "Sound test",  "Voices",           "Default",         "Button setup", "Vibration",  "Default"};
const char *const kSaveLoad[] = {"Save", "Load"};
const char *const kScreenType[] = {"Type 1", "Type 2", "Type 3"};
const char *const kScreenSetting[] = {"Choice 1", "Choice 2"};
const char *const kSound[] = {"Stereo", "Mono"};
const char *const kVoices[] = {"English", "Japanese"};
const char *const kButtons[] = {"default buttons", "own buttons, X edits them"};
const char *const kOffOn[] = {"Off", "On"};
// The game's 20 songs; titles are game content, named by number here (never translated).
const char *const kSongs[20] = {"Song 1",  "Song 2",  "Song 3",  "Song 4",  "Song 5",  "Song 6",  "Song 7",
                                "Song 8",  "Song 9",  "Song 10", "Song 11", "Song 12", "Song 13", "Song 14",
                                "Song 15", "Song 16", "Song 17", "Song 18", "Song 19", "Song 20"};
constexpr int kSongRandom = 24, kCustomSongBase = 256;

template <class T, size_t N>
const T *Entry(const T (&table)[N], int i) {
    return i >= 0 && static_cast<size_t>(i) < N ? &table[i] : nullptr;
}

// ---- memories (game thread; A11y_ResetMenusForTest) ----
int sTitleState = -1, sTitleCursor = -1;
// A11y_ReadTitle clears this on entry and sets it only while the title is busy; A11y_ReadMainMenu
// then acts as if there were no menu. The title must therefore be read first.
bool sSkipMain;
bool sMainHeading;
int sMainItem = -1;
bool sDuelHeading;
// The level of the last reading, kept so that "Battle Settings" is announced on entry from level 0
// but not on the way back from editing a value.
int sDuelLevel = -1;
char sDuelLast[kPhrase];
// sOptVolHelpSaid is left alone by ForgetOptions, so the volume help is spoken once and not on
// each visit to the screen.
bool sOptHeading, sOptVolEditing, sOptVolHelpSaid;
// The Kept pair holds the volumes of the Option object, the Seen pair the levels last read from
// the save image during editing. A difference between them on leaving means a change was not kept.
int sOptPage = -1, sOptKeptBgm, sOptKeptSe, sOptSeenBgm, sOptSeenSe;
char sOptLast[kPhrase];
// What the options phrase depends on, so an unchanged screen costs only a comparison.
struct OptKey {
    // Each field is an s32, so the struct has no padding and memcmp compares values only. A field
    // of another size could bring in stray bytes and make equal screens look different.
    s32 state, cursor, value, type, bgmCursor, bgmCount, pad, bgmVolume, seVolume, saveBgm, saveSe, song;
};
OptKey sOptKey;
bool sOptKeyValid;
// The same for the duel menu.
struct DuelKey {
    // Compared with memcmp like OptKey, so keep the fields all s32. The six rule words cover the
    // words that kRowRule and kTransform2pRule point to, 0 to 5.
    s32 level, sel[5], column, value[2], valueCount, rule[6];
};
DuelKey sDuelKey;
bool sDuelKeyValid;

void ForgetTitle() { sTitleState = sTitleCursor = -1; }
void ForgetMain() {
    sMainHeading = false;
    sMainItem = -1;
}
void ForgetDuel() {
    sDuelKeyValid = false;
    sDuelHeading = false;
    sDuelLevel = -1;
    sDuelLast[0] = 0;
}
void ForgetOptions() {
    sOptKeyValid = false;
    sOptHeading = sOptVolEditing = false;
    sOptPage = -1;
    sOptLast[0] = 0;
}

// Says `phrase` when it differs from `last` (kept in `last`).
void SayChanged(const char *phrase, char *last) {
    // An empty phrase leaves `last` as it was, so a row that comes back after a silent reading is
    // not spoken twice. Callers that want it repeated clear `last` themselves.
    if (!phrase[0] || strcmp(phrase, last) == 0) return;
    snprintf(last, kPhrase, "%s", phrase);
    A11y_Say(phrase, A11y_Follow());
}

// Gives null for an index outside the table, so values read from game memory can be passed in
// unchecked as long as the result is tested.
const char *Tr(const char *const *table, size_t n, int i) {
    return i >= 0 && static_cast<size_t>(i) < n ? PortA11y_Tr(table[i]) : nullptr;
}
// The size comes from sizeof, so `table` must be a real array; a pointer would give a wrong bound.
#define TR(table, i) Tr(table, sizeof(table) / sizeof(table[0]), i)

// ---- duel ----

// A settings row with its current value from the save image.
void DuelSetting(char *out, size_t cap, int row) {
    // Starts with the row's name alone, which is all that remains when there is no save image or
    // the row is "Restore Defaults" (5). With row 1 and rule[1] equal to 2 the result is "CPU
    // Level: Normal".
    snprintf(out, cap, "%s", TR(kDuelSettings, row) ? TR(kDuelSettings, row) : "");
    const SaveData *save = A11y_View<SaveData>(gSaveData.addr);
    if (!save || row < 0 || row > 4) return;
    const s32 *rule = save->rule;
    // This row has one rule word for each player. Words 0 and 1 give "Transformation: 1P Yes, 2P
    // No"; if either is out of range, only the name is spoken.
    if (row == kDuelTransformRow) {
        const char *one = TR(kYesNo, rule[kRowRule[row]]), *two = TR(kYesNo, rule[kTransform2pRule]);
        if (one && two) A11y_Append(out, cap, ": 1P %s, 2P %s", one, two);
        return;
    }
    const char *value = nullptr;
    int v = rule[kRowRule[row]];
    if (row == 0) value = TR(kDuelTime, v);
    else if (row == 1) value = TR(kCpuLevel, v);
    else if (row == 2) value = TR(kReferee, v);
    else value = TR(kYesNo, v);
    if (value) A11y_Append(out, cap, ": %s", value);
}

// The value being edited at level 4.
bool DuelValue(const DuelMenu *d, char *out, size_t cap) {
    // At this level sel holds the number of the settings row whose value is edited, and it picks
    // the table. Row 5 has no value, so it ends in false.
    int row = d->sel[kDuelValueLevel];
    if ((d->column != 0 && d->column != 1) || d->valueCount < 1 || d->valueCount > kValueCountMax) return false;
    int v = d->value[d->column];
    const char *value = nullptr;
    switch (row) {
    case 0: value = TR(kDuelTime, v); break;
    case 1: value = TR(kCpuLevel, v); break;
    case 2: value = TR(kReferee, v); break;
    case 3:
    case 4: value = TR(kYesNo, v); break;
    default: break;
    }
    if (!value) return false;
    // On the transformation row the column is the player: column 1 with value 0 gives "2P: Yes".
    // On the other rows the column only selects which value is read.
    if (row == kDuelTransformRow) A11y_Format(out, cap, "%dP: %s", d->column + 1, value);
    else snprintf(out, cap, "%s", value);
    A11y_AddPosition(out, cap, v, d->valueCount);
    return true;
}

// ---- options ----

// The row's page (first row) and its place on the page; false for rows that say nothing.
bool OptionPage(int row, int *page, int *index, int *count) {
    // Rows are numbered through all pages. Row 13 falls in {12, 5}, so page is 12, index 1 and
    // count 5; rows 0, 6 and 11 fall in none.
    struct Page {
        int first, count;
    };
    static constexpr Page kPages[] = {{1, 5}, {7, 4}, {12, 5}, {17, 3}};
    for (const Page &p : kPages)
        if (row >= p.first && row < p.first + p.count) {
            *page = p.first;
            *index = row - p.first;
            *count = p.count;
            return true;
        }
    return false;
}

// A null value leaves `out` untouched. The caller's phrase then stays empty and SayChanged says
// nothing.
void OptionValue(const char *value, int index, int count, char *out, size_t cap) {
    if (!value) return;
    snprintf(out, cap, "%s", value);
    A11y_AddPosition(out, cap, index, count);
}

}  // namespace

// Returns the untranslated name, or null for an id outside the table.
const char *A11y_MainMenuItem(int id) { return id >= 0 && id < kMainItems ? kMainMenuItems[id] : nullptr; }

// Ids 0 to 19 are the game's songs, 24 is the random choice, and 256 upward are custom songs, so
// 258 reads gPortSongNames[2]. A custom id must be below both the loaded count and the array's
// size; what matches nothing is spoken as "Locked".
void A11y_SongName(char *out, size_t cap, int id) {
    if (id >= 0 && id < 20) snprintf(out, cap, "%s", kSongs[id]);
    else if (id == kSongRandom) snprintf(out, cap, "%s", PortA11y_TrSense("song", "Random"));
    else if (id >= kCustomSongBase && id - kCustomSongBase < gPortSongCount && id - kCustomSongBase < kPortSongMax)
        snprintf(out, cap, "%s", gPortSongNames[id - kCustomSongBase]);
    else snprintf(out, cap, "%s", PortA11y_TrSense("song", "Locked"));
}

void A11y_ReadTitle(int mode) {
    sSkipMain = false;
    const Title *t = mode == kModeTitle ? A11y_View<Title>(gTitle.addr) : nullptr;
    if (!t) {
        ForgetTitle();
        return;
    }
    // Dropping the cursor makes the current entry be spoken again once the title is free. The
    // state is kept, so "Press START button" is not repeated for an unchanged state.
    if (t->mcState || (t->flags & kTitleBusyFlags)) {
        sTitleCursor = -1;
        ForgetMain();
        sSkipMain = true;
        return;
    }
    if (t->state != sTitleState) {
        sTitleState = t->state;
        if (t->state == kTitlePressStart) A11y_Heading("Press START button");
    }
    // kTitleItems has two entries, so the cursor is checked against 0 and 1 before it is used as
    // an index.
    if (t->state == kTitleMenu && (t->cursor == 0 || t->cursor == 1) && t->cursor != sTitleCursor &&
        t->itemCount >= 1) {
        sTitleCursor = t->cursor;
        A11y_SayItem(PortA11y_Tr(kTitleItems[t->cursor]), t->cursor, t->itemCount, A11y_Follow());
    }
}

void A11y_ReadMainMenu(int mode) {
    const MainMenu *m = mode == kModeMainMenu && !sSkipMain ? A11y_View<MainMenu>(gMainMenu.addr) : nullptr;
    if (!m) {
        ForgetMain();
        return;
    }
    int count = m->itemCount;
    // A count of at least 1 avoids a division by zero below, and non-negative top and cursor keep
    // the remainder non-negative. Nothing is forgotten here, so a wheel that settles on the same
    // item stays silent.
    if (count < 1 || count > kMainItems || m->top < 0 || m->cursor < 0 || (m->flags & kChangingFlags)) return;
    // The menu is a wheel: the highlighted plate is one below the cursor's row from the top.
    int index = static_cast<int>((static_cast<s64>(m->top) + m->cursor + 1) % count);
    // With 12 items, top 10 and cursor 3, the index is (10 + 3 + 1) % 12 = 2. The sum is made in
    // 64 bits so that large values cannot overflow.
    int id = m->items[index];
    if (id < 0 || id >= kMainItems) return;
    if (!sMainHeading) {
        sMainHeading = true;
        A11y_Heading("Main Menu");
    }
    // Compares ids, not places, so the same item at another index is not announced again.
    if (id == sMainItem) return;
    sMainItem = id;
    const char *name = id == kOnlineItem ? kMainMenuItems[id] : PortA11y_Tr(kMainMenuItems[id]);
    A11y_SayItem(name, index, count, A11y_Follow());
}

void A11y_ReadDuel() {
    const DuelMenu *host = DuelMenu_Get();
    const DuelMenu *d = host ? A11y_View<DuelMenu>(Port_Addr(host)) : nullptr;
    // With the plate off the whole memory goes, so the next opening starts with the heading again.
    if (!d || !(d->flags & kDuelPlateOn)) {
        ForgetDuel();
        return;
    }
    // During a change only the phrase and key are dropped. The heading and level stay, so
    // afterwards the current row is spoken anew without "Duel" before it.
    if ((d->flags & kChangingFlags) || d->startState || d->reset.state) {
        sDuelLast[0] = 0;
        sDuelKeyValid = false;
        return;
    }
    int level = d->level;
    if (level < 0 || level >= kDuelLevels) return;
    // The rule words start as zeros and are filled only when the save image can be read. They
    // belong in the key because DuelSetting speaks them, and they can change while the cursor
    // stands still.
    DuelKey key = {level,         {d->sel[0], d->sel[1], d->sel[2], d->sel[3], d->sel[4]},
                   d->column,     {d->value[0], d->value[1]},
                   d->valueCount, {}};
    if (const SaveData *save = A11y_View<SaveData>(gSaveData.addr)) memcpy(key.rule, save->rule, sizeof key.rule);
    if (sDuelKeyValid && memcmp(&key, &sDuelKey, sizeof key) == 0) return;
    sDuelKey = key;
    sDuelKeyValid = true;
    if (!sDuelHeading) {
        sDuelHeading = true;
        // The sense "screen" marks this as the heading; the main menu's item "Duel" goes through
        // plain PortA11y_Tr.
        A11y_Say(PortA11y_TrSense("screen", "Duel"), kA11yInterrupt);
        A11y_AfterHeading();
    }
    int row = d->sel[level];
    char phrase[kPhrase] = "";
    int count = 0;
    // Set when DuelValue has built the phrase. It adds its own position, so the shared one below
    // must be skipped.
    bool valued = false;
    switch (level) {
    case 0:
        if (TR(kDuelTop, row)) snprintf(phrase, sizeof phrase, "%s", TR(kDuelTop, row));
        count = 4;
        break;
    case 1:
        if (TR(kDuelType, row)) snprintf(phrase, sizeof phrase, "%s", TR(kDuelType, row));
        count = 3;
        break;
    case 2:
        if (TR(kDuelPoints, row)) snprintf(phrase, sizeof phrase, "%s", TR(kDuelPoints, row));
        count = 3;
        break;
    case kDuelSettingsLevel:
        if (sDuelLevel == 0) A11y_Heading("Battle Settings");
        DuelSetting(phrase, sizeof phrase, row);
        count = 6;
        break;
    // Only level 4 gets here, because the range check above has excluded the rest.
    default: valued = DuelValue(d, phrase, sizeof phrase); break;
    }
    // Stored before the early return, so the level is remembered even when nothing is spoken.
    sDuelLevel = level;
    if (!phrase[0] || (level == kDuelValueLevel && !valued)) return;
    if (!valued) A11y_AddPosition(phrase, sizeof phrase, row, count);
    SayChanged(phrase, sDuelLast);
}

void A11y_ReadOptions() {
    const Option *o = A11y_View<Option>(gOption.addr);
    if (!o) {
        ForgetOptions();
        return;
    }
    // sOptPage is set to 1 together with the heading, so the first row of the top page does not
    // announce "Options" a second time.
    if (!sOptHeading) {
        sOptHeading = true;
        sOptPage = 1;
        A11y_Heading("Options");
    }
    // The heading stays said while the card is busy; clearing the phrase and key makes the current
    // row be spoken again afterwards.
    if (o->mcBusy) {
        sOptLast[0] = 0;
        sOptKeyValid = false;
        return;
    }
    const SaveData *save = A11y_View<SaveData>(gSaveData.addr);
    const s32 *song = A11y_At<s32>(o->bgmIds, o->bgmCursor);
    // A missing save image or song enters the key as -1, so its later arrival counts as a change
    // and the screen is read again.
    OptKey key = {o->state,
                  o->cursor,
                  o->value,
                  o->type,
                  o->bgmCursor,
                  o->bgmCount,
                  o->pad,
                  o->bgmVolume,
                  o->seVolume,
                  save ? save->bgmVolume : -1,
                  save ? save->seVolume : -1,
                  song ? *song : -1};
    if (sOptKeyValid && memcmp(&key, &sOptKey, sizeof key) == 0) return;
    sOptKey = key;
    sOptKeyValid = true;
    // Runs before the switch so the warning comes ahead of the new row. If 5 was kept and 7 was
    // last seen, the change is reported as dropped; if 7 was kept, nothing is said.
    if (sOptVolEditing && o->state != kOptVolume) {
        sOptVolEditing = false;
        if (sOptSeenBgm != sOptKeptBgm || sOptSeenSe != sOptKeptSe)
            A11y_Heading("Volume change dropped, it was not kept with X");
    }
    char phrase[kPhrase] = "";
    int v = o->value;
    switch (o->state) {
    case kOptTop:
    case kOptScreenPage:
    case kOptSoundPage:
    case kOptCtrlPage: {
        int page, index, count;
        if (!OptionPage(o->cursor, &page, &index, &count)) break;
        // Speaks a heading only when the row belongs to another page than before. The state itself
        // indexes kOptionRows here, so each sub-page's state must equal the row that names the
        // page.
        if (page != sOptPage) {
            sOptPage = page;
            bool sub = o->state >= kOptScreenPage && o->state <= kOptCtrlPage;
            A11y_Heading(page != 1 && sub ? kOptionRows[o->state] : "Options");
        }
        OptionValue(PortA11y_Tr(kOptionRows[o->cursor]), index, count, phrase, sizeof phrase);
        break;
    }
    case kOptVolume: {
        // The first reading of the volume state takes the Option's volumes as the baseline.
        // Without it, values left from an earlier visit would cause a false "Kept" or a false
        // warning.
        if (!sOptVolEditing) {
            sOptVolEditing = true;
            sOptKeptBgm = sOptSeenBgm = o->bgmVolume;
            sOptKeptSe = sOptSeenSe = o->seVolume;
            if (!sOptVolHelpSaid) {
                sOptVolHelpSaid = true;
                A11y_Heading(
                    "Volume. Left and right change it, X keeps it, triangle leaves and undoes what was not kept");
            }
        } else if (o->bgmVolume != sOptKeptBgm || o->seVolume != sOptKeptSe) {
            // The moving level is read from the save image, while a change in the Option's own
            // volumes is taken as the keep. Starting at 5, the save image may go to 6 and 7 with
            // each spoken; when the Option also becomes 7, "Kept" is said and 7 is the new
            // baseline.
            sOptKeptBgm = o->bgmVolume;
            sOptKeptSe = o->seVolume;
            A11y_Say(PortA11y_Tr("Kept"), kA11yInterrupt);
        }
        // Without a save image or a known row the phrase stays empty, and the Seen pair keeps its
        // last levels.
        if (!save || (v != 0 && v != 1)) break;
        sOptSeenBgm = save->bgmVolume;
        sOptSeenSe = save->seVolume;
        A11y_Format(phrase, sizeof phrase, "%s, %d of 9", PortA11y_Tr(v == 0 ? "Music" : "Effects"),
                    v == 0 ? save->bgmVolume : save->seVolume);
        // Ties the "of 9" written in the phrase to the constant; changing kVolumeSteps alone stops
        // the build.
        static_assert(kVolumeSteps == 9);
        break;
    }
    case kOptSaveLoad: OptionValue(TR(kSaveLoad, v), v, 2, phrase, sizeof phrase); break;
    case kOptShake: OptionValue(TR(kScreenSetting, v), v, 2, phrase, sizeof phrase); break;
    case kOptStereo: OptionValue(TR(kSound, v), v, 2, phrase, sizeof phrase); break;
    case kOptVoices: OptionValue(TR(kVoices, v), v, 2, phrase, sizeof phrase); break;
    case kOptCameraType: OptionValue(TR(kScreenType, o->type), o->type, 3, phrase, sizeof phrase); break;
    case kOptAlbum: {
        int count = o->bgmCount;
        // The id is looked up only for a plausible count, and a cursor at or past the count is
        // refused, so no song is named from beyond the list.
        const s32 *id = count >= 1 && count <= kSongsMax ? A11y_At<s32>(o->bgmIds, o->bgmCursor) : nullptr;
        if (!id || o->bgmCursor >= count) break;
        char song[128];
        A11y_SongName(song, sizeof song, *id);
        OptionValue(song, o->bgmCursor, count, phrase, sizeof phrase);
        break;
    }
    // Both states choose a player, so value 0 is spoken as "Player 1" with its place among two.
    case kOptButtonSetup:
    case kOptVibration:
        if (v != 0 && v != 1) break;
        A11y_Format(phrase, sizeof phrase, "Player %d", v + 1);
        A11y_AddPosition(phrase, sizeof phrase, v, 2);
        break;
    // Here the player comes from pad and the value is the off/on choice: pad 1 with value 1 gives
    // "Player 2, vibration: On".
    case kOptVibrationPad:
        if (v != 0 && v != 1) break;
        A11y_Format(phrase, sizeof phrase, "Player %d, vibration: %s", o->pad + 1, PortA11y_Tr(kOffOn[v]));
        break;
    case kOptKeyKind:
        if (v != 0 && v != 1) break;
        A11y_Format(phrase, sizeof phrase, "Player %d: %s", o->pad + 1, PortA11y_Tr(kButtons[v]));
        break;
    // States with nothing to say clear the memory, so the row is spoken again on return even if it
    // has not changed.
    default: sOptLast[0] = 0; break;
    }
    SayChanged(phrase, sOptLast);
}

// sOptVolHelpSaid needs its own reset because ForgetOptions keeps it. The Kept and Seen volumes
// need none, as they are set anew on entering the volume state.
void A11y_ResetMenusForTest() {
    ForgetTitle();
    sSkipMain = false;
    ForgetMain();
    ForgetDuel();
    ForgetOptions();
    sOptVolHelpSaid = false;
    A11y_ResetScreensForTest();
}
