// The speech layer: phrases go to a screen reader loaded at run time ("libprism.so" beside the
// program) through one speech thread, "a11y", fed by a queue of eight requests. Without the
// library speech stays off, unless a speech log is open (QOR_A11Y_LOG or the setting a11y_log):
// then everything runs and each phrase is only logged.
#pragma once

#include <stddef.h>

#include "port/core/types.h"

enum { kA11yInterrupt = 1 };

// First call: start-up (once per process). Every call raises the speech frame; returns the on flag.
int PortA11y_Begin();
int PortA11y_On();
// The current speech frame (1 on the first PortA11y_Begin).
int PortA11y_Frame();
// Speaks a UTF-8 phrase; flags bit 0: interrupt what is spoken and drop what is queued.
void PortA11y_Say(const char *text, int flags);
// Speaks the remembered text again, interrupting.
void PortA11y_Repeat();
// Says a long text queued, in chunks of at most 900 bytes: each ends after the "." of the last ". "
// that begins within its first 900 bytes, else at 900 bytes moved back to a character's start;
// spaces at the start of a chunk are skipped. Returns the number of chunks.
int PortA11y_SayChunks(const char *text);
// Writes "<frame> # <text>" to the speech log (nothing is spoken).
void PortA11y_Note(const char *text);

// ---- keys, cues and voices (the game-state reader's side) ----

// Stores whether a fight is on screen and hands out the pending gauge request once: 0 none, 1 or
// 2 the player whose gauges are asked for (also every QOR_A11Y_ASK-th speech frame by itself).
int PortA11y_GaugesAsked(int fight);
// Plays cue `kind` (0 rising tone, 1 double chime) on the side of player `side` (0 left).
void PortA11y_Cue(int side, int kind);
// Builds cue `kind` for `side` into a static 48 kHz 16-bit stereo buffer; returns its bytes (0 for
// an unknown kind).
int PortA11y_CueBuild(int side, int kind, const s16 **out);
// -1, or the voice percentage of stream player `player` while speech lowers the voices.
int PortA11y_VoicePercent(int player);
// The speech frame of the last voice stream start (-1000 before any).
int PortA11y_LastVoiceStart();
// The game-state reader's first blank with speech on: reads the voice percentages (once).
void PortA11y_ReaderStart();
// The game-state reader's in-battle flag: a change applies the stream players' gains again.
void PortA11y_SetBattle(bool on);

// ---- phrase tables ----

// The translation of a fixed English phrase in the speech language, or the phrase itself.
const char *PortA11y_Tr(const char *label);
// As PortA11y_Tr, only while speech is on.
const char *PortA11y_Label(const char *label);
// As PortA11y_Tr, after trying "<label>|<sense>" (one word, several translations by place).
const char *PortA11y_TrSense(const char *sense, const char *label);
// Converts a NUL-terminated UTF-16 game text to UTF-8 in `out` (cap bytes, NUL-terminated): runs of
// spaces and controls become one space between words, the whole text is translated and the
// table's word replacements applied. Returns the length in bytes.
int PortA11y_Utf8(char *out, int cap, const u16 *str);
// The speech language ("en" unless translating).
const char *PortA11y_Lang();
// True when `translation` holds exactly the printf conversions of `english`, in order and spelled
// the same, and none outside "cdiouxXs" with the flags "-+ #0123456789.hlz".
bool PortA11y_SameConversions(const char *english, const char *translation);

// ---- tests ----

// Stops and joins the speech thread (after it spoke what is queued), closes the logs, unloads the
// library and forgets everything, as in a new process.
void PortA11y_ResetForTest();
// Loads the library and the phrase tables from this folder (ends in '/') instead of the program's.
void PortA11y_SetBaseForTest(const char *folder);
// Adds a phrase table held in memory (rank 0 own, 1 base) and turns translation on; returns the
// number of phrase and word lines it took.
int PortA11y_AddTableForTest(const char *bytes, size_t len, int rank);
// Sets the game-state reader's in-battle flag.
void PortA11y_SetBattleForTest(bool on);
// While held, the speech thread takes nothing from the queue.
void PortA11y_HoldForTest(bool hold);
