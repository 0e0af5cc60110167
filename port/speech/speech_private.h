// Shared between the speech layer's files: the start-up order and the one speech mutex.
#pragma once

#include <SDL3/SDL_mutex.h>

// The program's folder (ends in '/'), or null when SDL does not know it.
const char *A11y_Base();
// The speech mutex (null before start-up): also guards the untranslated-phrase log.
SDL_Mutex *A11y_Lock();

// Language, phrase tables and the untranslated-phrase log; run once by the start-up.
void A11yLang_Start();
void A11yLang_ResetForTest();

// Keys, cue volume and the voice percentages; run once by the start-up.
void A11yKeys_Start();
void A11yKeys_ResetForTest();
// The battle reader's in-battle flag: a change re-applies the stream players' gains.
void A11yVoice_SetBattle(bool on);
