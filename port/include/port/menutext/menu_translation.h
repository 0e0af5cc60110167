// The translation catalogues: menu label texts, the port's own messages and the online-menu
// lines of the chosen locale, read from JSON catalogues in the text folder. Every lookup answers
// null until a locale is loaded; then it points into the catalogue, which lives until the process
// ends. (Port_TrLine, MenuTranslation_Ensure and MenuTranslation_SaveChoice: port/menutext/menu_text.h.)
#pragma once
#include <climits>

struct MenuTranslationOption {
    char locale[16];
    char name[64];
    int order;  // INT_MAX when the catalogue gives none
};

enum : int {
    kTrStageNames = 36,  // stage * 4 + row
    kTrSongNames = 24,   // set * 8 + row
    kTrPortTexts = 18,
};

// The text folder: QOR_MENU_FONT when set and not empty, else the data root's "game-text".
void MenuTranslation_TextFolder(char *out, int size);
// Creates the folders, moves catalogues of the older layouts, copies the shipped ones and lists
// the offered languages sorted by order, name and locale.
int MenuTranslation_List(const char *folder, MenuTranslationOption *options, int capacity);
int MenuTranslation_Available(MenuTranslationOption *options, int capacity);
int MenuTranslation_ShouldPrompt(const MenuTranslationOption *options, int count);
int MenuTranslation_BootPending();
// Loads the wanted locale once (1); 0 with a reason.
int MenuTranslation_Load(const char *folder, char *reason, int reasonSize);
const char *MenuTranslation_Locale();
const char *MenuTranslation_Text(const char *id);
const char *MenuTranslation_Original(const char *id);
const char *MenuTranslation_Group(const char *group);
const char *const *MenuTranslation_StageNames();
const char *const *MenuTranslation_SongNames();
const char *MenuTranslation_Main();
const char *MenuTranslation_MainOriginal();
const char *MenuTranslation_Item();
const char *MenuTranslation_ItemOriginal();
// A port message by id ("quit/confirm"), or null: the caller shows its English text.
const char *MenuTranslation_PortText(const char *id);
// The translation of an English online-menu line, or null.
const char *MenuTranslation_Line(const char *english);
int MenuTranslation_NativeLabelsPath(char *out, int size);

// The conversions of a printf-like text ("%d", "%5.2lx", "%s"; "%%" is a plain percent) as their
// letters in order. False for any other "%" (among them "%n" and "*") or more than 31.
bool MenuTranslation_Slots(const char *text, char *letters, int size);
// Fills a template by substitution: its conversions in order take args[0..count) (already
// formatted text) and "%%" becomes "%". The result is plain text, to be printed through "%s".
// 0 when the template's conversions are malformed or more than count.
int MenuTranslation_Fill(const char *tmpl, const char *const *args, int count, char *out, int size);

// Tests: answers MenuTranslation_Line (and so Port_TrLine) through `lookup` instead of the
// catalogue; null goes back to the catalogue.
void MenuTranslation_LineForTest(const char *(*lookup)(const char *english));
// Forgets the loaded catalogue and the boot choice (tests only).
void MenuTranslation_ResetForTest();
// 1 while the calling thread holds the translation loader's lock (the text module checks that it
// never takes its own lock under it).
int MenuTranslation_LockHeldHere();
