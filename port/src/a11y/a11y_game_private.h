// Shared between the game-state reader's files (port/src/a11y/a11y_game*.cpp): the conventions
// every screen reader speaks by, checked views of game records and the readers' entry points.
#pragma once

#include <climits>
#include <cstddef>

#include "port/core/memory.h"
#include "port/core/types.h"

#if defined(__SANITIZE_ADDRESS__)
#define A11Y_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define A11Y_ASAN 1
#endif
#endif

// The slow part of A11y_InImage: the low arena, and in address-checked builds the program image
// up to its red zones (game_text.cpp).
bool A11y_InImageRest(u64 addr, u64 n);
// True when [addr, addr + n) lies in the memory image: the program image, the game heap range or
// the low arena. Records hold game addresses: nothing is read outside it. Every record of every
// blank is checked, so the common ranges are tested here.
inline bool A11y_InImage(u64 addr, u64 n) {
    auto inside = [&](u64 base, u64 end) { return addr >= base && addr < end && n <= end - addr; };
    if (inside(kPortHeapBase, u64{kPortHeapBase} + kPortHeapSize)) return true;
#ifndef A11Y_ASAN
    if (inside(reinterpret_cast<uintptr_t>(__executable_start), reinterpret_cast<uintptr_t>(_end))) return true;
#endif
    return A11y_InImageRest(addr, n);
}
// The bytes from `addr` to the end of the image region holding it (0 outside the image).
u64 A11y_ImageRoom(u64 addr);

// An index worked out from a record's (possibly damaged) numbers: -1 when it leaves int's range.
inline int A11y_Index(long long v) { return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : -1; }
// The cell at column `col` and row `row` of a grid `cols` wide (-1 as above).
inline int A11y_Cell(int col, int row, int cols) { return A11y_Index(static_cast<long long>(row) * cols + col); }

// A record of type T at game address `a`, or null when it is absent, leaves the memory image or
// is not aligned for T (a damaged address: reading it would be undefined).
template <class T>
const T *A11y_View(GAddr a) {
    return a && a % alignof(T) == 0 && A11y_InImage(a, sizeof(T)) ? Port_Ptr<const T>(a) : nullptr;
}
// Element i of an array of T at `a` (null when absent, i negative, misaligned or outside the image).
template <class T>
const T *A11y_At(GAddr a, int i) {
    if (!a || i < 0 || a % alignof(T) != 0) return nullptr;
    u64 at = u64{a} + static_cast<u64>(i) * sizeof(T);
    return A11y_InImage(at, sizeof(T)) ? Port_Ptr<const T>(static_cast<GAddr>(at)) : nullptr;
}

// ---- conventions ----
// Every phrase and note of the readers goes through these (tests record them in order).
void A11y_Say(const char *text, int flags);
void A11y_Note(const char *text);
// Says the translated `text` interrupting; the next item phrase is queued behind it.
void A11y_Heading(const char *text);
// The flags of the next item phrase: queued right after a heading, else interrupting.
int A11y_Follow();
// Marks that a heading was said (for phrases said as headings by hand).
void A11y_AfterHeading();
// Appends ", i of n" (translated) when 0 <= index < count and count > 1.
void A11y_AddPosition(char *text, size_t cap, int index, int count);
// The label (at most 255 bytes) with its position, said with `flags`.
void A11y_SayItem(const char *label, int index, int count, int flags);
// Says a text; one of 1,024 bytes or more is cut once (after a "." or line break among bytes
// 513..1,023, else after the last space, else after byte 1,022), the rest queued.
void A11y_SayLong(const char *text, int flags);
// snprintf into `out` with a translated format; always NUL-terminated.
void A11y_Format(char *out, size_t cap, const char *englishFormat, ...) __attribute__((format(printf, 3, 4)));
// Appends with a translated format.
void A11y_Append(char *out, size_t cap, const char *englishFormat, ...) __attribute__((format(printf, 3, 4)));
// Converts at most `maxUnits` UTF-16 units at game address `str` (stopping at a terminator and
// at the image's end) into `out`; returns the length in bytes.
int A11y_GameText(char *out, int cap, GAddr str, int maxUnits);
// The reader's blank count.
int A11y_Blank();
// True in a battle as the frame saw it.
bool A11y_InBattle();

// ---- the readers, in the order the frame runs them ----
// Main-menu item names (0..11), or null.
const char *A11y_MainMenuItem(int id);
// Title, main menu, duel menu, options.
void A11y_ReadTitle(int mode);
void A11y_ReadMainMenu(int mode);
void A11y_ReadDuel();
void A11y_ReadOptions();
// The selection, story, tournament, challenge and collection screens, in the frame's order.
void A11y_ReadScreens(int mode);
// True while one of the screens reached through their owners' accessors is up (the frame checks
// the ones with globals itself).
bool A11y_OtherScreensActive();
// The screen groups (a11y_game_select.cpp, a11y_game_story.cpp, a11y_game_collection.cpp).
void A11y_ReadCharSelects();  // character select, single-fighter pick, tournament entry
void A11y_ReadTeamSel();
void A11y_ReadChallengeMenus();        // Challenge Battle menu, missions
void A11y_ReadStoryScreens(int mode);  // tournament menu, saga select, episode list, training
void A11y_ReadChallengeTops();         // survival, day-challenge top
void A11y_ReadBracket();
void A11y_ReadCollection();  // replay data, character reference, item shop, disc link
bool A11y_EntrySelActive();
bool A11y_StoryScreensActive();
bool A11y_ChallengeScreensActive();
// A fight on screen: the battle runs and the HUD shows the gauges.
bool A11y_Fighting();
// What the battle readers ask of the battle (the game's answers unless a test installs others).
struct A11yFightSource {
    int (*fighting)();  // the battle runs and the HUD shows the gauges
    int (*hp)(int id);
    int (*hpMax)(int id);
    int (*ki)(int id);
    int (*blast)(int id);
    int (*blastMax)(int id);
    int (*poweredUp)(int side);
    int (*alive)(int side);
    int (*hasFighter)(int side);
    int (*frame)();
    int (*identity)(int side);       // active member x 65,536 + character + 1
    int (*cue)(int side, int kind);  // usable transformations (kind 0) or Finisher Blast (1); -1 pauses
    int (*fightOver)();              // the in-battle menu is the fight-over menu
    int (*pauseOpen)();              // the battle work's pause-menu flag
    int (*menuPad)();                // the pad that opened the pause menu
    int (*netActive)();
    int (*netMe)();
};
void A11y_SetFightSourceForTest(const A11yFightSource *source);
// The in-battle menu; returns true while one is read here (not left to the shown-text reader).
bool A11y_ReadBattleMenu();
// Gauge readout and cue watch.
void A11y_ReadFight();
// The song's name by id (the song table, random, custom songs, else "Locked").
void A11y_SongName(char *out, size_t cap, int id);

// Forgets every reader's memories (tests and a new speech start).
void A11y_ResetMenusForTest();
void A11y_ResetBattleForTest();
void A11y_ResetScreensForTest();
void A11y_ResetSelectsForTest();
void A11y_ResetStoryForTest();
void A11y_ResetCollectionForTest();
