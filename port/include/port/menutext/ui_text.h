// The game's own text lines (UTF-16 game strings: 0xFEFF first, a zero unit last) translated from
// the ui catalogue of the chosen locale. UiText_TranslateString and UiText_TranslateLine are
// declared with the rest of the menu text calls (port/menutext/menu_text.h).
#pragma once

// Loads "<folder>/translations/ui/<locale>.json". 1 when the catalogue is valid (translation is
// on when it translates anything); 0 with one "qor: invalid UI translation catalog" line.
int UiText_Load(const char *folder, const char *locale);
// 1 while translation is on.
int UiText_Active();
// Clears the loaded catalogue (tests only).
void UiText_ResetForTest();

// Once per process: makes "<folder>/translations/ui", deletes an "en.json" of an older extraction
// and, when none is there, writes the English catalogue from the USA disc's menu archives on a
// background thread (the file appears whole or not at all).
void UiText_ExtractOnStartup(const char *folder);
// Writes the ui catalogues of the European disc's Spanish, German, French and Italian text that
// are missing or outdated: 0 when nothing is to be done, -1 with a reason, else the number written
// (reason "<n> languages made").
int UiText_EuropeanOnStartup(const char *folder, char *reason, int size);
