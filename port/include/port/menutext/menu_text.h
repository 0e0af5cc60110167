// Menu text: label sheets, fonts and translations, and the paths of their files.
#pragma once
#include "port/core/types.h"

// Joins the program's base folder and a relative path into `out` (capacity bytes).
// Returns 1, or 0 when the result does not fit.
int Port_KaelenCostumePath(const char *rel, char *out, int capacity);

// A value that changes whenever the text engine would re-render this texture differently
// (catalogue, font choices, shared-sheet generation, raster scale); 0 when it never would.
unsigned MenuText_TexKey(unsigned w, unsigned h, int indexed, unsigned tbp0, unsigned cbp, int rasterScale);
// The scale replacement text is rasterised at: the internal scale clamped to 2..4.
int MenuText_RasterScale(int scale);
// The menu texts' per-frame step (pending label-art jobs, the catalogue worker's results).
void MenuText_Poll();
// The main menu's added item drawn into a game texture: `entry` is the game address of the
// texture record (its image's palette gives the colours), lit 0 plain or 1 lit, `out` 16,384
// bytes of palette indices. 1 when written; 0 while the lettering is not made yet (its worker
// starts at the first call or poll) or when there is none.
int Port_MainItemLabel(GAddr entry, int lit, GAddr out);
// Tests: the item worker's state (0 idle, 1 running, 2 done), and a fresh start of the poll's
// workers (waits for a running item worker).
int MenuText_ItemStateForTest();
void MenuText_PollResetForTest();
// 0x41525431 ("ART1") once the menu art index is ready, else 0.
unsigned MenuLabels_ArtKey();
// The text to print for line `index` of a game text table (UTF-16): the active translation
// catalogue's when one matches, else `text`.
const unsigned short *UiText_TranslateLine(const void *table, int index, const unsigned short *text);
// The translation of a UTF-16 game string in the loaded catalogue, or the string itself.
const unsigned short *UiText_TranslateString(const unsigned short *str);
// Registers one font sheet's glyph table (6-byte records) for the replacement-font layer.
void MenuText_RegisterGlyphs(unsigned tbp, unsigned cbp, const void *glyphs, int count, int lineHeight);
// The translation of an English text of the port's own screens into `out` (truncated to `size`):
// 1 when the active catalogue has one, else 0 and `out` is untouched.
int Port_TrLine(const char *english, char *out, int size);
// The Spanish or Portuguese version of an English online text for the data profile's language, else
// the text itself.
const char *PortOnline_Text(const char *english);
// Loads the menu translation catalogues once; 1 when ready.
int MenuTranslation_Ensure();
// Saves the menu translation choice (a locale such as "en" or "pt-BR").
void MenuTranslation_SaveChoice(const char *locale);
// The boot language is chosen: finishes the start that waited for it (loads the translation
// catalogues of the chosen language); 1.
int MenuText_BootLanguageChosen();
// The text module's first use, once per run (the renderer's start): the European disc's ui
// catalogues, then the translation catalogues of the menu language unless the player is still to
// choose it.
void MenuText_Start();
// 1 while the first use waits for the boot language choice.
int MenuText_AwaitingLanguage();
// Tests: a text module not started yet (fonts closed, font list forgotten).
void MenuText_StartResetForTest();
// Tests: the label catalogue build state (0 idle, 1 building, 2 built and waiting to be taken).
void MenuText_MakeStateForTest(int state);

// The three uses of a replacement font (the `setting` arguments below).
enum MenuTextUse : int {
    MENU_TEXT_MENU = 0,      // menu lettering (label art on menu sheets)
    MENU_TEXT_DIALOGUE = 1,  // dialogue and interface text
    MENU_TEXT_BATTLE = 2,    // battle lettering
    MENU_TEXT_USES = 3,
};
// Font choices: 0 is the disc's "Original" lettering, 1..N the fonts of "fonts.tsv" in file order.
// Each loads the font list on first use.
int MenuText_FontCount();
// Display name; "Original" for 0 or a choice out of range.
const char *MenuText_FontName(int choice);
// Saved id of a choice (0 for Original or out of range); the first choice with an id (0 if none).
int MenuText_FontId(int choice);
int MenuText_FontChoice(int id);
// Id of the first font offering a use; 0 if none.
int MenuText_FirstFontId(int setting);
// 1 when a choice can serve a use: menu and battle lettering need a label catalogue.
int MenuText_FontAvailable(int choice, int setting);
// The path of a usable font's file into out (cut at size): 1, or 0 when it has no use or fails
// its check (it is then never offered again in this run).
int MenuText_FontFile(int choice, char *out, int size);
// Current choices, read without the lock.
int MenuText_GetFont();
int MenuText_GetBattleFont();
int MenuText_GetSharedFont();
void MenuText_SetFont(int choice);
void MenuText_SetBattleFont(int choice);
void MenuText_SetSharedFont(int choice);
// Select the first font with this saved id (Original when none); the menu and battle forms keep
// the id as wanted while a label catalogue is on its way.
void MenuText_SetFontId(int id);
void MenuText_SetBattleFontId(int id);
void MenuText_SetSharedFontId(int id);
// The ids to save as "menu_font_id" and "battle_font_id": the wanted id, else the current one's.
int MenuText_FontIdToSave();
int MenuText_BattleFontIdToSave();

// Main-menu item lettering cut from the disc's menu archives: 1 with two new 512 x 32 RGBA8
// pictures (malloc'd; the caller frees them) for the label `title`; 0 (pictures null) otherwise.
int MenuLabels_KrvMainItem(const char *dataRoot, const char *title, unsigned char *pictures[2]);
// One of the three language-choice artworks (id 512..514): 1 with a new RGBA8 picture (malloc'd;
// the caller frees it); 0 otherwise.
int MenuLabels_LanguageArtPixels(unsigned id, unsigned char **pixels, unsigned *width, unsigned *height);
// Version counter of a rendered online-menu text line (id 256..383); 0 for other ids.
unsigned MkoText_Version(unsigned id);
// The text line rendered at its current version: a new RGBA8 buffer (malloc'd; the caller frees it)
// with *version, *width and *height set, or null.
unsigned char *MkoText_Pixels(unsigned id, unsigned *version, unsigned *width, unsigned *height);
// Tests of the renderer: a version and pixel source of their own (both null: the real ones).
using MkoTextVersionFn = unsigned (*)(unsigned);
using MkoTextPixelsFn = unsigned char *(*)(unsigned, unsigned *, unsigned *, unsigned *);
void MkoText_SeamForTest(MkoTextVersionFn version, MkoTextPixelsFn pixels);

// New textures on their way to the cache (RGBA8, console alpha) as the text engine sees them.
// Overwrites the pixels with the European bank's menu art of the same size when the index has this
// picture: 1 when they were replaced, else 0 (the pixels are left as they were).
int MenuLabels_ArtSwap(unsigned *pixels, unsigned width, unsigned height);
// Builds the menu art index once per process from the USA archives and the European bank (1 to 4)
// under the data root: the number of entries, or -1 with the reason in `msg`.
int MenuLabels_Art(const char *dataRoot, int bank, char *msg, int size);
// 1 when the European language selector's file is installed under the data root.
int MenuLabels_LanguageArtAvailable();
// Forgets the memo of the last texture hash; called before each MenuText_IsBattleTexture.
void MenuText_NewTexture();
// 1 when the decoded texture is a known battle lettering label.
int MenuText_IsBattleTexture(const unsigned *pixels, unsigned width, unsigned height, int indexed);
// 1 when the texture is one of the registered shared font sheets.
int MenuText_IsSharedTexture(unsigned tbp0, unsigned cbp);
// 1 when the text engine wants to see the decoded texture before it is cached.
int MenuText_WantsTexture(unsigned width, unsigned height, int indexed, unsigned tbp0, unsigned cbp);
// 1 when an indexed texture of this size could be a catalogued battle lettering label.
int MenuText_MayHaveBattleTexture(unsigned width, unsigned height, int indexed);
// A shared font sheet re-rendered in the replacement font, or a recognised label re-rendered:
// a new RGBA8 buffer (malloc'd; the caller frees it) of *outW x *outH, or null.
unsigned *MenuText_RenderGlyphs(const unsigned *pixels, unsigned width, unsigned height, unsigned tbp0, unsigned cbp,
                                int scale, unsigned *outW, unsigned *outH);
// Tests of the renderer: a redraw of their own in place of MenuText_RenderGlyphs (null: the real one).
using MenuTextRenderGlyphsFn = unsigned *(*)(const unsigned *, unsigned, unsigned, unsigned, unsigned, int, unsigned *,
                                             unsigned *);
void MenuText_RenderGlyphsSeamForTest(MenuTextRenderGlyphsFn fn);
// Maps a glyph sprite of a registered dialogue sheet (UVs in texels) to its cell in the redrawn
// sheet: 1 with rect = new x, y, w, h, rows of room above and below, and the redrawn sheet's width
// and height (before the raster scale); 0 when the sprite is no laid-out glyph.
int MenuText_MapGlyph(unsigned tbp, unsigned cbp, unsigned width, unsigned height, float u0, float v0, float u1,
                      float v1, float rect[8]);
// Changes whenever a dialogue sheet's glyph table, cap or baseline changes.
unsigned MenuText_SharedGeneration();
// Catalogued labels of an indexed texture redrawn with the chosen menu and battle fonts: a new RGBA8
// buffer (malloc'd; the caller frees it) of width x scale by height x scale, or null.
unsigned *MenuText_Render(const unsigned *pixels, unsigned width, unsigned height, int indexed, int scale,
                          unsigned *outW, unsigned *outH);
// Tests of the renderer: a redraw and a battle-label answer of their own (null: the real ones).
using MenuTextRenderFn = unsigned *(*)(const unsigned *, unsigned, unsigned, int, int, unsigned *, unsigned *);
void MenuText_RenderSeamForTest(MenuTextRenderFn fn);
using MenuTextIsBattleFn = int (*)(const unsigned *, unsigned, unsigned, int);
void MenuText_IsBattleTextureSeamForTest(MenuTextIsBattleFn fn);
// The id (256 to 383) of the system's rendered text line for a UTF-8 text of a kind (0 large line,
// 1 small line, 2 heading), translated first; created when new; -1 when none is available.
int PortMko_TextId(const char *text, int kind);
// The same for the text as it is (no translation).
int PortMko_TextIdLiteral(const char *text, int kind);
// The pen advance of a translated (or literal) line of kind 0 or 1 in thousandths of its cap; 0
// otherwise.
int PortMko_TextMeasure(const char *text, int kind);
int PortMko_TextMeasureLiteral(const char *text, int kind);
// Item of a rendered text line in thousandths of its cap: 0 advance, 1 texture width, 2 texture
// height, 3 baseline, 4 padding; 0 for other items and ids.
int PortMko_TextInfo(int id, int item);
// All five items at once (items[k] is item k): 1, or 0 with the items zero for other ids.
enum : int { kPortMkoTextItems = 5 };
int PortMko_TextItems(int id, int items[kPortMkoTextItems]);
// Changes when the menu fonts change (lines are then measured and drawn anew).
unsigned PortMko_TextGeneration();

// The select screen's name-lettering texture entries (game addresses of 9 stage-name, 3 song-name
// and 3 lit song-name TexEntry records), taken once by the name font.
void Port_NameFontSheets(GAddr a, GAddr b, GAddr c);
// Name font styles: 0 stage names, 1 song names, 2 highlighted song names.
// 1 once the name font is built (the first call after the sheets were taken builds it); 0 while
// it is not, or while another thread builds it.
int NameFont_Ready();
// 1 when the style can draw the character (33..126); style 2 falls back to 1 when unusable.
int NameFont_Has(int style, int ch);
// A text drawn in a style's lettering: RGBA pixels (alpha 0..255, malloc'd; the caller frees them)
// of *width x *height, or null when the style or a character cannot be drawn.
unsigned char *NameFont_Compose(int style, const char *text, int *width, int *height);
// A name strip in the replacement menu font at `scale` times its size, in stage style or in song
// style (selected 0) or selected-song style (selected 1): RGBA pixels (malloc'd; the caller frees
// them) of *w x *h, or null.
unsigned char *MenuText_RenderStage(const char *text, int scale, int *w, int *h);
unsigned char *MenuText_RenderSong(const char *text, int selected, int scale, int *w, int *h);
// A picture resource for an added stage (kind 0 the chip, 1 the full picture), or 0: the caller
// keeps the disc picture.
GAddr Port_StageArt(int stage, int kind);
