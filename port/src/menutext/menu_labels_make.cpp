// The label catalogue build: the disc's menu archives and the translation catalogue's label groups
// become "labels.tsv", "name-styles.tsv" and (once) "labels.json" in the label folder.
#include "menutext/menu_labels_make.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "menutext/label_cutter.h"
#include "menutext/menu_label.h"
#include "port/menutext/menu_translation.h"

namespace {
// Reference colours the measurement compares against, by MlDecl::outline.
enum : s8 { kOlNone = -1, kOlHeading, kOlVersus, kOlTitle, kOlSilver, kOlPurple, kOlOrange };
// Builds the label catalogue: which rows of the menu textures hold lettering, how it sits there,
// and which text and colours replace it. The declarations below become groups with decoded
// textures and texts, each labelled band or cell of a group is measured into a row, and the
// corrected rows are written as text files. The steps depend on their order, since each fills what
// the next one reads. Groups, rows and textures belong to one read context, so a failed step can
// return at once and a single free releases them.
constexpr u8 kOutlines[][3] = {{87, 22, 12}, {30, 8, 4}, {63, 21, 17}, {106, 116, 158}, {70, 0, 89}, {44, 21, 27}};

// Declares one texture of a screen as a sheet of labels. A part of -1 uses the screen itself
// instead of a slice of it. The texture number is given twice because the palette has the same
// number unless Pal changes it.
constexpr MlDecl Sheet(const char *id, s16 file, s16 screen, s16 part, s16 tex, s16 width, s16 centred) {
    return MlDecl{id, MlSource::Sheet, file, screen, part, -1, tex, tex, width, centred, kMlBandH, MlCells::None,
                  0, 0, 0, 0, kOlNone};
}
// Declares a strip: a texture file from which several textures are kept. Its tex field holds how
// many to keep, not which one, so "stage" takes up to 16.
constexpr MlDecl Strip(const char *id, s16 file, s16 screen, s16 part, s16 keep, s16 height) {
    return MlDecl{id, MlSource::Strip, file, screen, part, -1, keep, 0, 512, 0, height, MlCells::None,
                  0, 0, 0, 0, kOlNone};
}
// Fixes the cap and baseline by hand. An art or margin of 0 counts as not given, see FixedMetrics.
constexpr MlDecl Font(MlDecl d, s16 cap, s16 baseline, s16 art = 0, s16 margin = 0) {
    d.cap = cap, d.baseline = baseline, d.art = art, d.margin = margin;
    return d;
}
constexpr MlDecl Tall(MlDecl d) {
    d.height = 64;
    return d;
}
constexpr MlDecl Ol(MlDecl d, s8 outline) {
    d.outline = outline;
    return d;
}
constexpr MlDecl Cells(MlDecl d, MlCells c) {
    d.cells = c;
    return d;
}
// Lets several groups show one texture in different colours: the three timer groups all use
// texture 0, with palettes 0, 1 and 2.
constexpr MlDecl Pal(MlDecl d, s16 palette) {
    d.palette = palette;
    return d;
}
constexpr MlDecl Nest(MlDecl d, s16 nested) {
    d.nested = nested;
    return d;
}
// The last two arguments are margin and then art, the reverse of the order Font takes them in.
constexpr MlDecl Heading(const char *id, s16 file, s16 screen, s16 part, s16 tex, s16 width, s16 centred, s16 cap,
                         s16 baseline, s16 margin, s16 art) {
    return Ol(Tall(Font(Sheet(id, file, screen, part, tex, width, centred), cap, baseline, art, margin)), kOlHeading);
}
// The outline of a normal or selected label family.
constexpr s8 Lit(int selected) { return selected ? kOlOrange : kOlPurple; }

// The declarations, in the order ml_catalog declares them.
constexpr MlDecl kDecls[] = {
    Cells(Font(Pal(Sheet("timer-white", 5, 1, -1, 0, 128, 1), 0), 22, 28), MlCells::Timer),
    Cells(Font(Pal(Sheet("timer-yellow", 5, 1, -1, 0, 128, 1), 1), 22, 28), MlCells::Timer),
    Cells(Font(Pal(Sheet("timer-red", 5, 1, -1, 0, 128, 1), 2), 22, 28), MlCells::Timer),
    Cells(Font(Sheet("win-counter", 5, 1, -1, 4, 64, 1), 10, 15), MlCells::Win),
    Cells(Font(Sheet("blast-stock-counter", 5, 1, -1, 14, 128, 1), 19, 25), MlCells::Blast),
    Tall(Font(Sheet("notice-blue", 5, 4, -1, 0, 512, 1), 43, 50, 0, 8)),
    Tall(Font(Sheet("notice-orange", 5, 4, -1, 1, 512, 1), 43, 50, 0, 8)),
    Tall(Font(Sheet("notice-red", 5, 4, -1, 2, 512, 1), 43, 50, 0, 8)),
    Ol(Tall(Font(Sheet("notice-silver", 5, 4, -1, 3, 512, 1), 43, 50, 0, 8)), kOlSilver),
    Tall(Font(Sheet("notice-green", 5, 4, -1, 4, 512, 1), 43, 50, 0, 8)),
    Tall(Font(Sheet("notice-gold", 5, 4, -1, 5, 512, 1), 43, 50, 0, 8)),
    Tall(Font(Sheet("notice-purple", 5, 4, -1, 6, 512, 1), 43, 50, 0, 8)),
    Cells(Font(Sheet("combo-red-digits", 5, 5, -1, 0, 128, 1), 19, 26), MlCells::Digits),
    Cells(Font(Sheet("combo-orange-digits", 5, 5, -1, 1, 128, 1), 9, 22), MlCells::Digits),
    Cells(Font(Sheet("combo-hits", 5, 5, -1, 2, 128, 1), 10, 29), MlCells::ComboHits),
    Font(Sheet("combo-counter", 5, 5, -1, 3, 128, 1), 13, 23, 0, 4),
    Font(Sheet("combo-lock-on", 5, 5, -1, 5, 128, 1), 13, 23, 0, 4),
    Font(Sheet("combo-max-power", 5, 5, -1, 4, 128, 1), 13, 23, 124),
    Font(Sheet("combo-first-attack", 5, 5, -1, 6, 128, 1), 13, 23, 124),
    Font(Sheet("combo-boost", 5, 5, -1, 7, 128, 1), 13, 23, 0, 4),
    Strip("stage", 448, 2, 6, 16, 64),
    Strip("song", 448, 2, 4, 3, 32),
    Strip("song-highlighted", 448, 2, 3, 3, 32),
    Strip("main-5", 449, 2, 5, 16, 32),
    Strip("main-6", 449, 2, 6, 16, 32),
    Ol(Tall(Font(Sheet("main-heading", 449, 2, 23, 1, 512, 0), 25, 30, 194, 9)), kOlHeading),
    Ol(Tall(Font(Sheet("versus-heading", 448, 1, 24, 1, 512, 0), 21, 29, 270, 7)), kOlVersus),
    Heading("history-heading", 460, 1, 11, 1, 512, 0, 22, 28, 9, 319),
    Heading("ultimate-heading", 451, 1, 4, 1, 512, 0, 22, 29, 9, 318),
    Heading("sim-heading", 451, 3, 8, 1, 512, 0, 22, 28, 8, 244),
    Heading("mission-heading", 451, 2, 8, 1, 512, 0, 22, 29, 9, 249),
    Heading("survival-heading", 451, 2, 9, 1, 512, 0, 22, 29, 8, 169),
    Heading("fusion-heading", 451, 6, 4, 1, 512, 0, 22, 29, 9, 237),
    Heading("tour-heading", 450, 1, 22, 1, 512, 0, 22, 28, 9, 322),
    Heading("evolution-heading", 452, 1, 3, 1, 512, 0, 21, 29, 9, 203),
    Heading("shop-heading", 452, 2, 20, 1, 512, 0, 24, 30, 8, 190),
    Heading("map-heading", 448, 2, 55, 1, 512, 0, 21, 29, 9, 230),
    Heading("bgm-select-heading", 448, 2, 55, 2, 512, 0, 22, 29, 9, 236),
    Heading("training-heading", 461, 1, 5, 1, 512, 0, 22, 28, 9, 366),
    Heading("heading-battle-training", 461, 1, 5, 3, 512, 0, 22, 28, 9, 310),
    Heading("data-heading", 459, 1, 9, 1, 512, 0, 21, 29, 9, 250),
    Heading("password-heading", 459, 3, 2, 6, 512, 1, 21, 32, 8, 332),
    Heading("fighter-heading", 459, 2, 4, 4, 256, 0, 21, 29, 11, 192),
    Heading("replay-heading", 459, 4, 4, 6, 512, 1, 20, 42, 8, 200),
    Heading("reference-heading", 463, 1, 4, 1, 512, 0, 24, 29, 8, 345),
    Heading("options-heading", 453, 1, 18, 1, 512, 0, 21, 29, 8, 161),
    Heading("screen-heading", 453, 1, 18, 2, 512, 0, 21, 29, 8, 141),
    Heading("sound-heading", 453, 1, 18, 3, 512, 0, 22, 29, 8, 128),
    Heading("bgm-heading", 453, 1, 18, 4, 512, 0, 21, 29, 9, 195),
    Heading("controller-heading", 453, 1, 18, 5, 512, 0, 22, 29, 8, 210),
    Heading("ormith-heading", 472, 2, 5, 1, 512, 0, 22, 29, 8, 173),
    Ol(Tall(Sheet("battle-class-heading", 461, 1, 8, 0, 256, 0)), kOlHeading),
    Sheet("title-normal", 449, 1, 8, 0, 512, 1),
    Sheet("title-selected", 449, 1, 8, 1, 512, 1),
    Ol(Font(Sheet("title-press-start", 449, 1, 6, 0, 512, 1), 17, 25, 264), kOlTitle),
    Sheet("versus-normal", 448, 1, 8, 0, 512, 0),
    Sheet("versus-selected", 448, 1, 8, 1, 512, 0),
    Sheet("versus-type-normal", 448, 1, 8, 2, 512, 0),
    Sheet("versus-type-selected", 448, 1, 8, 3, 512, 0),
    Sheet("options-normal", 453, 1, 16, 0, 512, 0),
    Sheet("options-sound-normal", 453, 1, 16, 1, 512, 0),
    Sheet("options-selected", 453, 1, 16, 2, 512, 0),
    Sheet("options-sound-selected", 453, 1, 16, 3, 512, 0),
    Sheet("options-actions-normal", 453, 1, 27, 0, 256, 0),
    Nest(Sheet("save-confirm-normal", 453, 1, 3, 0, 128, 1), 35),
    Sheet("options-actions-selected", 453, 1, 27, 1, 256, 0),
    Nest(Sheet("save-confirm-selected", 453, 1, 3, 1, 128, 1), 35),
    Sheet("options-values-normal", 453, 1, 14, 0, 256, 1),
    Sheet("options-controls-normal", 453, 1, 14, 1, 256, 1),
    Sheet("options-values-selected", 453, 1, 14, 2, 256, 1),
    Sheet("options-controls-selected", 453, 1, 14, 3, 256, 1),
    Sheet("history-difficulty-normal", 460, 1, 9, 2, 512, 1),
    Sheet("history-difficulty-selected", 460, 1, 9, 3, 512, 1),
    Sheet("history-action-normal", 460, 1, 9, 4, 512, 0),
    Sheet("history-action-selected", 460, 1, 9, 5, 512, 0),
    Sheet("ultimate-battle", 451, 1, 3, 7, 512, 1),
    Sheet("sim-sorvel-actions", 451, 5, 2, 19, 512, 0),
    Sheet("evolution-normal", 452, 1, 5, 0, 512, 0),
    Sheet("customize-menu-normal", 452, 3, 4, 0, 256, 0),
    Sheet("customize-slots-normal", 452, 3, 4, 2, 512, 1),
    Sheet("item-shop-normal", 452, 2, 3, 0, 512, 0),
    Sheet("data-center-normal", 459, 1, 8, 0, 512, 0),
    Sheet("character-reference-normal", 463, 1, 8, 0, 256, 0),
    Sheet("evolution-selected", 452, 1, 5, 1, 512, 0),
    Sheet("customize-menu-selected", 452, 3, 4, 1, 256, 0),
    Sheet("customize-slots-selected", 452, 3, 4, 3, 512, 1),
    Sheet("item-shop-selected", 452, 2, 3, 1, 512, 0),
    Sheet("data-center-selected", 459, 1, 8, 1, 512, 0),
    Sheet("character-reference-selected", 463, 1, 8, 1, 256, 0),
    Sheet("training-normal", 461, 1, 9, 0, 512, 0),
    Sheet("training-selected", 461, 1, 9, 4, 512, 0),
    Sheet("practice-normal", 461, 1, 9, 1, 512, 0),
    Sheet("practice-selected", 461, 1, 9, 5, 512, 0),
    Sheet("training-controller-normal", 461, 1, 9, 3, 512, 0),
    Sheet("training-controller-selected", 461, 1, 9, 7, 512, 0),
    Sheet("ultimate-battle-normal", 451, 1, 3, 6, 512, 1),
    Sheet("sim-sorvel-actions-normal", 451, 5, 2, 18, 512, 0),
#define ML_SETTINGS(s, i)                                                      \
    Sheet("world-tour-list-" s, 450, 1, 5, i, 512, 0),                         \
    Sheet("world-tour-custom-" s, 450, 2, 13, i, 256, 1),                      \
    Sheet("versus-settings-" s, 448, 1, 13, i, 256, 0),                        \
    Ol(Sheet("versus-dp-" s, 448, 1, 12, (i) + 1, 256, 1), Lit(i)),            \
    Sheet("versus-onoff-" s, 448, 1, 17, i, 256, 1),                           \
    Ol(Sheet("versus-time-" s, 448, 1, 15, i, 256, 1), Lit(i)),                \
    Ol(Sheet("versus-com-level-" s, 448, 1, 16, i, 256, 1), Lit(i)),           \
    Ol(Sheet("versus-referee-" s, 448, 1, 18, i, 256, 1), Lit(i)),             \
    Sheet("versus-transform-1p-" s, 448, 1, 17, (i) + 2, 128, 1),              \
    Sheet("versus-transform-2p-" s, 448, 1, 17, (i) + 4, 128, 1),              \
    Sheet("item-shop-confirm-" s, 452, 2, 28, i, 256, 1)
    ML_SETTINGS("normal", 0),
    ML_SETTINGS("selected", 1),
#undef ML_SETTINGS
    Sheet("battle-training-normal", 461, 1, 9, 2, 256, 0),
    Sheet("battle-training-selected", 461, 1, 9, 6, 256, 0),
#define ML_PICKS(s, i)                                                         \
    Sheet("team-end-" s, 448, 2, 36, i, 256, 1),                               \
    Cells(Sheet("sound-digits-" s, 453, 1, 11, i, 128, 0), MlCells::Digits),   \
    Ol(Cells(Sheet("character-color-" s, 448, 2, 29, i, 128, 0), MlCells::Colour), Lit(i))
    ML_PICKS("normal", 0),
    ML_PICKS("selected", 1),
#undef ML_PICKS
    Cells(Sheet("character-preview-color", 463, 1, 7, 0, 128, 0), MlCells::Digits),
    Sheet("song-random", 448, 2, 4, 3, 512, 0),
    Sheet("song-random-highlighted", 448, 2, 3, 3, 512, 0),
};
// A new declaration needs a higher kMlGroupCount and also a row of its own in kMlGroupStyles,
// which this check does not cover.
static_assert(sizeof kDecls / sizeof kDecls[0] == kMlGroupCount);

// A style with no outline width of its own: the -1 goes into the list as it is, not in
// thousandths. PutStyleJson writes such a style in its short form.
constexpr MlColors Plain(const char *name, u8 r0, u8 g0, u8 b0, u8 r1, u8 g1, u8 b1, u8 ro, u8 go, u8 bo) {
    return MlColors{name, {r0, g0, b0}, {r1, g1, b1}, {ro, go, bo}, -1.0f, 0, {0, 0, 0}, 0, 1, 0, 0.0f, 0, 0, {0, 0, 0}};
}
constexpr MlColors Notice(const char *name, u8 r0, u8 g0, u8 b0, u8 r1, u8 g1, u8 b1, u8 ro, u8 go, u8 bo) {
    return MlColors{name, {r0, g0, b0}, {r1, g1, b1}, {ro, go, bo}, 3.0f, 1, {0, 0, 0}, 1, 1, 2, 3.0f, 1, 0, {0, 0, 0}};
}
// Rows are found by position through the kSt numbers below, so a new style goes at the end or
// moves those numbers too. The names are what labels.json refers to.
constexpr MlColors kStyles[kMlStyles] = {
    {"title-prompt", {239, 239, 223}, {177, 179, 96}, {63, 21, 17}, 2.0f, 1, {217, 194, 193}, 2, 0, 0, 0.0f, 0, 0, {}},
    Plain("main-menu", 203, 203, 203, 203, 203, 203, 94, 35, 109),
    {"main-heading", {255, 190, 47}, {255, 34, 34}, {124, 48, 37}, 3.0f, 1, {255, 238, 216}, 2, 0, 0, 0.0f, 0, 0, {}},
    Plain("purple", 203, 203, 203, 203, 203, 203, 70, 0, 89),
    Plain("orange", 244, 239, 137, 210, 104, 75, 44, 21, 27),
    Notice("notice-blue", 225, 240, 242, 99, 168, 193, 21, 64, 88),
    Notice("notice-orange", 255, 210, 170, 228, 101, 47, 103, 45, 25),
    Notice("notice-red", 226, 145, 145, 173, 31, 31, 106, 26, 36),
    Notice("notice-silver", 239, 242, 251, 164, 173, 202, 54, 62, 101),
    Notice("notice-green", 192, 226, 188, 96, 151, 95, 37, 83, 34),
    Notice("notice-gold", 244, 245, 229, 177, 165, 100, 89, 61, 30),
    Notice("notice-purple", 210, 210, 226, 127, 125, 151, 56, 48, 95),
    {"combo-red-digits", {234, 28, 37}, {222, 22, 28}, {0, 0, 0}, 1.0f, 0, {}, 0, 2, 0, 0.3f, 0, 0, {}},
    {"combo-hits", {255, 245, 223}, {216, 215, 1}, {102, 61, 18}, 1.5f, 0, {}, 0, 3, 0, 0.0f, 1, 0, {}},
    {"combo-orange-digits", {255, 190, 47}, {255, 34, 34}, {0, 0, 0}, 1.0f, 0, {}, 0, 2, 0, 0.3f, 0, 0, {}},
    {"combo-message", {254, 93, 13}, {254, 60, 15}, {102, 61, 18}, 1.5f, 0, {18, 10, 3}, 0, 3, 0, 0.0f, 0, 1,
     {255, 254, 1}},
    {"combo-power", {119, 186, 253}, {92, 172, 253}, {20, 41, 86}, 1.5f, 0, {6, 16, 42}, 0, 3, 0, 0.0f, 0, 1,
     {255, 255, 255}},
    {"timer-white", {238, 238, 238}, {196, 196, 196}, {36, 36, 36}, 3.0f, 0, {}, 0, 0, 0, 0.3f, 0, 0, {}},
    {"timer-yellow", {238, 238, 108}, {196, 196, 36}, {38, 38, 24}, 3.0f, 0, {}, 0, 0, 0, 0.3f, 0, 0, {}},
    {"timer-red", {238, 100, 100}, {196, 36, 36}, {41, 27, 27}, 3.0f, 0, {}, 0, 0, 0, 0.3f, 0, 0, {}},
    {"win-counter", {242, 242, 242}, {150, 150, 150}, {68, 68, 68}, 1.5f, 0, {20, 20, 20}, 0, 3, 0, 0.0f, 0, 1,
     {216, 216, 216}},
    {"blast-stock-counter", {255, 139, 0}, {254, 122, 2}, {0, 0, 0}, 3.0f, 0, {}, 0, 0, 0, 0.0f, 0, 1, {255, 254, 0}},
};
// Numbers of the rows of kStyles, in the same order; 0 is also what ml_colors falls back to.
enum : int {
    kStTitlePrompt = 0, kStMainMenu, kStMainHeading, kStPurple, kStOrange, kStNoticeBlue, kStNoticeOrange,
    kStNoticeRed, kStNoticeSilver, kStNoticeGreen, kStNoticeGold, kStNoticePurple, kStComboRed, kStComboHits,
    kStComboOrange, kStComboMessage, kStComboPower, kStTimerWhite, kStTimerYellow, kStTimerRed, kStWinCounter,
    kStBlastStock,
};
// The main-heading style's fixed outline bottom and bevel.
constexpr u8 kHeadingOutlineBottom[3] = {100, 24, 12};
constexpr u8 kHeadingBevelLight[3] = {168, 108, 91};
constexpr u8 kHeadingBevelDark[3] = {24, 6, 3};
constexpr int kHeadingBevelWidth = 1;

// One row of the table that ml_group_style searches by halving. The table has to stay in byte
// order or ids are no longer found: "main-6" stands before "main-heading" because digits sort
// before letters.
struct GroupStyle {
    const char *id;
    int style;
};
// Every group's colour style, by id in byte order.
constexpr GroupStyle kMlGroupStyles[kMlGroupCount] = {
    {"battle-class-heading", kStMainHeading}, {"battle-training-normal", kStPurple},
    {"battle-training-selected", kStOrange}, {"bgm-heading", kStMainHeading},
    {"bgm-select-heading", kStMainHeading}, {"blast-stock-counter", kStBlastStock},
    {"character-color-normal", kStPurple}, {"character-color-selected", kStOrange},
    {"character-preview-color", kStOrange}, {"character-reference-normal", kStPurple},
    {"character-reference-selected", kStOrange}, {"combo-boost", kStComboMessage},
    {"combo-counter", kStComboMessage}, {"combo-first-attack", kStComboMessage},
    {"combo-hits", kStComboHits}, {"combo-lock-on", kStComboMessage},
    {"combo-max-power", kStComboPower}, {"combo-orange-digits", kStComboOrange},
    {"combo-red-digits", kStComboRed}, {"controller-heading", kStMainHeading},
    {"customize-menu-normal", kStPurple}, {"customize-menu-selected", kStOrange},
    {"customize-slots-normal", kStPurple}, {"customize-slots-selected", kStOrange},
    {"data-center-normal", kStPurple}, {"data-center-selected", kStOrange},
    {"data-heading", kStMainHeading}, {"evolution-heading", kStMainHeading},
    {"evolution-normal", kStPurple}, {"evolution-selected", kStOrange},
    {"fighter-heading", kStMainHeading}, {"fusion-heading", kStMainHeading},
    {"heading-battle-training", kStMainHeading}, {"history-action-normal", kStPurple},
    {"history-action-selected", kStOrange}, {"history-difficulty-normal", kStPurple},
    {"history-difficulty-selected", kStOrange}, {"history-heading", kStMainHeading},
    {"item-shop-confirm-normal", kStPurple}, {"item-shop-confirm-selected", kStOrange},
    {"item-shop-normal", kStPurple}, {"item-shop-selected", kStOrange},
    {"main-5", kStMainMenu}, {"main-6", kStOrange},
    {"main-heading", kStMainHeading}, {"map-heading", kStMainHeading},
    {"mission-heading", kStMainHeading}, {"notice-blue", kStNoticeBlue},
    {"notice-gold", kStNoticeGold}, {"notice-green", kStNoticeGreen},
    {"notice-orange", kStNoticeOrange}, {"notice-purple", kStNoticePurple},
    {"notice-red", kStNoticeRed}, {"notice-silver", kStNoticeSilver},
    {"options-actions-normal", kStPurple}, {"options-actions-selected", kStOrange},
    {"options-controls-normal", kStPurple}, {"options-controls-selected", kStOrange},
    {"options-heading", kStMainHeading}, {"options-normal", kStPurple},
    {"options-selected", kStOrange}, {"options-sound-normal", kStPurple},
    {"options-sound-selected", kStOrange}, {"options-values-normal", kStPurple},
    {"options-values-selected", kStOrange}, {"ormith-heading", kStMainHeading},
    {"password-heading", kStMainHeading}, {"practice-normal", kStPurple},
    {"practice-selected", kStOrange}, {"reference-heading", kStMainHeading},
    {"replay-heading", kStMainHeading}, {"save-confirm-normal", kStPurple},
    {"save-confirm-selected", kStOrange}, {"screen-heading", kStMainHeading},
    {"shop-heading", kStMainHeading}, {"sim-heading", kStMainHeading},
    {"sim-sorvel-actions", kStOrange}, {"sim-sorvel-actions-normal", kStPurple},
    {"song", kStPurple}, {"song-highlighted", kStOrange},
    {"song-random", kStPurple}, {"song-random-highlighted", kStOrange},
    {"sound-digits-normal", kStPurple}, {"sound-digits-selected", kStOrange},
    {"sound-heading", kStMainHeading}, {"stage", kStOrange},
    {"survival-heading", kStMainHeading}, {"team-end-normal", kStPurple},
    {"team-end-selected", kStOrange}, {"timer-red", kStTimerRed},
    {"timer-white", kStTimerWhite}, {"timer-yellow", kStTimerYellow},
    {"title-normal", kStPurple}, {"title-press-start", kStTitlePrompt},
    {"title-selected", kStOrange}, {"tour-heading", kStMainHeading},
    {"training-controller-normal", kStPurple}, {"training-controller-selected", kStOrange},
    {"training-heading", kStMainHeading}, {"training-normal", kStPurple},
    {"training-selected", kStOrange}, {"ultimate-battle", kStOrange},
    {"ultimate-battle-normal", kStPurple}, {"ultimate-heading", kStMainHeading},
    {"versus-com-level-normal", kStPurple}, {"versus-com-level-selected", kStOrange},
    {"versus-dp-normal", kStPurple}, {"versus-dp-selected", kStOrange},
    {"versus-heading", kStMainHeading}, {"versus-normal", kStPurple},
    {"versus-onoff-normal", kStPurple}, {"versus-onoff-selected", kStOrange},
    {"versus-referee-normal", kStPurple}, {"versus-referee-selected", kStOrange},
    {"versus-selected", kStOrange}, {"versus-settings-normal", kStPurple},
    {"versus-settings-selected", kStOrange}, {"versus-time-normal", kStPurple},
    {"versus-time-selected", kStOrange}, {"versus-transform-1p-normal", kStPurple},
    {"versus-transform-1p-selected", kStOrange}, {"versus-transform-2p-normal", kStPurple},
    {"versus-transform-2p-selected", kStOrange}, {"versus-type-normal", kStPurple},
    {"versus-type-selected", kStOrange}, {"win-counter", kStWinCounter},
    {"world-tour-custom-normal", kStPurple}, {"world-tour-custom-selected", kStOrange},
    {"world-tour-list-normal", kStPurple}, {"world-tour-list-selected", kStOrange},
};

// Fixed metrics of the battle cells and the class-title bands.
constexpr int kTimerArt[11] = {12, 9, 11, 12, 11, 11, 12, 9, 12, 12, 29};
// Indexed by cell number, like the other art tables here, so each needs one entry per declared
// cell.
constexpr int kBlastArt[8] = {14, 11, 14, 14, 16, 15, 14, 11};
constexpr int kRedDigitArt[10] = {24, 18, 25, 24, 24, 24, 25, 18, 25, 24};
constexpr int kRedDigitCap[10] = {22, 22, 26, 26, 24, 26, 26, 24, 24, 26};
// Metrics of one title band, 64 rows high; Corrections picks the entry by y / 64.
struct ClassTitle {
    int cap, baseline, margin, art, x, width;
};
constexpr ClassTitle kClassTitle[3] = {{20, 42, 23, 87, 0, 256}, {20, 42, 6, 232, 16, 240}, {20, 42, 21, 164, 0, 256}};
constexpr int kTimerInfinityCell = 10;
// The baseline of 38 lies below the cell, which is why RowFits and the list's parser make an
// exception for the infinity text.
constexpr int kTimerInfinityCap = 53, kTimerInfinityBaseline = 38;
constexpr int kTimerCap = 22, kTimerCapNarrow = 21, kTimerBaseline = 28;
constexpr int kWinX = 8, kWinW = 56, kWinArt = 32, kWinCap = 10, kWinBaseline = 15;
constexpr int kBlastCap = 19, kBlastBaseline = 25;
constexpr int kRedDigitBaseline = 27;
constexpr int kWidthMilliOne = 1000;
// The label families that share one cap and baseline.
constexpr const char *kUniform[] = {
    "history-action", "ultimate-battle", "sim-sorvel-actions", "world-tour-list", "world-tour-custom",
    "versus-settings", "versus-dp", "versus-onoff", "versus-time", "versus-com-level", "versus-referee",
    "versus-transform", "save-confirm", "item-shop-confirm", "battle-training", "sound-digits", "character-color",
    "character-reference", "character-preview-color", "customize-menu", "customize-slots",
};
// The rows whose metrics become the name styles: kind 0 song, 1 selected song, 2 stage.
constexpr const char *kLike[kNameStyles] = {"song/0/0", "song-highlighted/0/0", "stage/0/0"};

// Measurement of a band.
constexpr int kCountAlpha = 120;     // texels counted for the reference colour
constexpr int kInkAlpha = 99;        // lettering is more opaque than this
constexpr int kInkLighter = 100;     // and lighter than the reference by more than this (R + G + B)
constexpr int kColoursMax = 256;
// A row of texels with less ink than this share of the fullest row does not count as the foot of
// the letters.
constexpr float kBaselineShare = 0.35f;
constexpr int kCentredMargin = 8;
constexpr int kSongMargin = 4;
constexpr int kLetterSheetsMax = 9;
constexpr int kRecognisedMin = 20;
// These letters have straight tops and feet, so their boxes give the cap height and baseline
// without the overshoot of round letters.
constexpr const char kCapitals[] = "HETILMN";
constexpr int kMainSecondH = 128, kItemRow0 = 96;
constexpr u64 kPaletteAt = 96;
constexpr int kPaletteBytes = 1024;
constexpr size_t kTextFirst = 64 * 1024;
constexpr const char kInfinity[] = "\xE2\x88\x9E";
// The leading '#' makes the list's reader skip this line. The names follow the column order of the
// format string in Write.
constexpr const char kLabelsHeader[] =
    "# QOR menu text v13: hash width height y row_height cap_height baseline center margin width_milli x "
    "row_width art_width top bottom middle_rgb has_middle outline italic outline_milli outer_milli outer_rgb "
    "shadow outline_bottom bevel_milli bevel_light bevel_dark depth_milli mid_gradient font_face label_id quick\n";
constexpr const char kNameStylesHeader[] =
    "# kind (0 song, 1 selected song, 2 stage) cap_height baseline margin width_milli top bottom outline\n";

u32 Rgb(const u8 c[3]) { return static_cast<u32>(c[0]) << 16 | static_cast<u32>(c[1]) << 8 | c[2]; }
// Adding a half rounds to the nearest thousandth for values from 0 up; Write keeps the negative
// outline width away from here.
int Milli(float v) { return static_cast<int>(v * 1000.0f + 0.5f); }
bool Starts(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }
// The group is the id up to its first slash: 4 for "song/0/3". An id without a slash counts whole.
size_t GroupLen(const char *id) { return strcspn(id, "/"); }
// Compares the whole group name, so "song" does not match "song-highlighted/0/0", as Starts would.
bool InGroup(const char *id, const char *group) {
    const size_t n = GroupLen(id);
    return n == strlen(group) && strncmp(id, group, n) == 0;
}

// A growing text buffer; a failed growth or format marks it bad and it takes no more text.
struct MlText {
    char *p = nullptr;
    size_t len = 0, cap = 0;
    bool bad = false;
    // The struct owns its block, so it is handed on by pointer or reference; a copy would free the
    // block a second time.
    ~MlText() { free(p); }
};

// Appends formatted text and grows the buffer as needed. After a failure further calls do nothing,
// so a caller can write a whole file and look at bad once at the end.
__attribute__((format(printf, 2, 3))) void ml_put(MlText *t, const char *fmt, ...) {
    if (t->bad) return;
    if (!t->p) {
        t->p = static_cast<char *>(malloc(kTextFirst));
        if (!t->p) {
            t->bad = true;
            return;
        }
        t->cap = kTextFirst;
        t->p[0] = 0;
    }
    // The first attempt may only learn the length; the second then prints into the larger buffer.
    // The argument list is started anew because vsnprintf uses it up.
    for (int attempt = 0; attempt < 2; attempt++) {
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(t->p + t->len, t->cap - t->len, fmt, ap);
        va_end(ap);
        if (n < 0) break;
        if (static_cast<size_t>(n) < t->cap - t->len) {
            t->len += static_cast<size_t>(n);
            return;
        }
        // More than the len + n + 1 bytes needed, since len is below cap, so the second attempt
        // has room. Doubling keeps the number of moves small over a long file.
        const size_t grown = 2 * t->cap + 2 * static_cast<size_t>(n) + 2;
        char *q = static_cast<char *>(realloc(t->p, grown));
        // A failed realloc leaves the old block in place, and the destructor still frees it.
        if (!q) break;
        t->p = q, t->cap = grown;
    }
    t->bad = true;
}

// Writes a part file beside the target, with the process number in its name, and renames it over
// the target. A reader therefore finds either the old file or the whole new one, and a failed
// write leaves the old one alone.
int ml_write(MlCtx *ctx, const char *folder, const char *name, const MlText &text) {
    char path[1200], part[1300];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    snprintf(part, sizeof part, "%s.%ld.part", path, static_cast<long>(getpid()));
    FILE *fp = fopen(part, "wb");
    bool ok = fp != nullptr;
    if (fp) {
        ok = fwrite(text.p ? text.p : "", 1, text.len, fp) == text.len;
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts too, because buffered bytes may fail only when they are flushed.
        ok = fclose(fp) == 0 && ok;
    }
    ok = ok && rename(part, path) == 0;
    if (!ok) {
        remove(part);
        return ml_fail(ctx, "%s cannot be written to", folder);
    }
    return 1;
}

// What the steps of one build share. Both arrays have a fixed size and belong to ctx, so pointers
// to groups and rows stay valid throughout the build.
struct Build {
    MlCtx *ctx;
    MlGroup *groups;
    int nGroups;
    MlRow *rows;
    int nRows;
};

// Takes the next group, zeroed, with the common band height; callers change the height for taller
// bands. Null when the array is full, with the failure recorded.
MlGroup *NewGroup(Build &b, const char *id, int width) {
    if (b.nGroups >= kMlGroupsMax) {
        ml_fail(b.ctx, "the catalogue has more entries than there is room for");
        return nullptr;
    }
    MlGroup *g = &b.groups[b.nGroups++];
    memset(g, 0, sizeof *g);
    snprintf(g->id, sizeof g->id, "%s", id);
    g->height = kMlBandH;
    g->width = width;
    return g;
}

// The "|"-separated texts as the group's labels (copied into the context).
bool ml_labels(MlCtx *ctx, MlGroup *g, const char *texts) {
    const size_t n = strlen(texts);
    char *copy = static_cast<char *>(ml_alloc(ctx, n + 1));
    if (!copy) return false;
    memcpy(copy, texts, n + 1);
    g->nLabels = 0;
    // Cuts the copy at each bar and points the labels into it. "A||B" gives "A", an empty label
    // and "B": the empty one makes no row but keeps "B" on the third band.
    for (char *p = copy;;) {
        if (g->nLabels >= kMlGroupLabels) {
            ml_fail(ctx, "the catalogue has more labels in a texture than there is room for");
            return false;
        }
        g->labels[g->nLabels++] = p;
        char *bar = strchr(p, '|');
        if (!bar) break;
        *bar = 0;
        p = bar + 1;
    }
    return true;
}

// Makes the group of one sheet: its texts, then the screen narrowed to the part that holds the
// texture, then the texture in its palette. Texts are required even for groups whose cells are
// declared later. Null means that a failure was recorded.
MlGroup *ml_add(Build &b, const MlDecl &d) {
    MlGroup *g = NewGroup(b, d.id, d.width);
    if (!g) return nullptr;
    g->centered = d.centred;
    const char *texts = MenuTranslation_Group(d.id);
    if (!texts) {
        ml_fail(b.ctx, "translation labels are missing for %s", d.id);
        return nullptr;
    }
    MlBuf data{};
    if (!ml_screen(b.ctx, d.file, d.screen, &data)) return nullptr;
    // The view serves as input and output, so each slice narrows the one before; a nested index
    // counts inside the part.
    if (d.part >= 0 && !ml_slice(b.ctx, data, d.part, &data)) return nullptr;
    if (d.nested >= 0 && !ml_slice(b.ctx, data, d.nested, &data)) return nullptr;
    if (!ml_labels(b.ctx, g, texts)) return nullptr;
    MlTex t{};
    // A width other than the declared one is refused because the rows take their texture width
    // from the declaration. The context keeps its first message, so a more exact one recorded
    // while decoding is not replaced.
    if (ml_texture_palette(b.ctx, data.p, data.n, d.tex, d.palette, &t) != 1 || t.w != d.width) {
        ml_fail(b.ctx, "%s: the texture in the menu archive is not the sheet of labels it should be", d.id);
        return nullptr;
    }
    g->tex[0] = t;
    g->nTex = 1;
    return g;
}

// Collects up to d.tex textures of full sheet width from one texture file, in file order, and
// passes over narrower ones. secondEntry receives the file index of the second wide entry, which
// PutItem needs to find its colours.
MlGroup *ml_strip(Build &b, const MlDecl &d, MlBuf screen, int *secondEntry) {
    MlGroup *g = NewGroup(b, d.id, kNfSheetW);
    if (!g) return nullptr;
    g->height = d.height;
    g->strip = 1;
    MlBuf file{};
    if (!ml_slice(b.ctx, screen, d.part, &file)) return nullptr;
    u32 count = 0;
    if (!ml_get32(file.p, file.n, 0, &count)) {
        ml_fail(b.ctx, "a texture file in a menu archive is cut short");
        return nullptr;
    }
    int wide = 0;
    // The count comes from the file, so kMlTableMax limits the loop whatever the file says.
    for (u32 i = 0; i < count && i < static_cast<u32>(kMlTableMax) && g->nTex < d.tex; i++) {
        int width = 0;
        if (!ml_entry_width(file.p, file.n, static_cast<int>(i), &width)) {
            ml_fail(b.ctx, "a texture file in a menu archive has fewer textures than it says");
            return nullptr;
        }
        if (width != kNfSheetW) continue;
        if (++wide == 2 && secondEntry) *secondEntry = static_cast<int>(i);
        MlTex t{};
        // Entry i is decoded with palette i. A negative result ends the build, while 0 skips this
        // entry and lets the next ones fill the strip.
        const int r = ml_texture_palette(b.ctx, file.p, file.n, static_cast<int>(i), static_cast<int>(i), &t);
        if (r < 0) return nullptr;
        if (r == 0) continue;
        g->tex[g->nTex++] = t;
    }
    return g;
}

// Lays out numbered cells from left to right, then down. With 4 to a row of width 32, cell 9 lands
// at x 32 in the third row. Cells beyond kMlGroupRects are left out.
void ml_cells(MlGroup *g, int count, int perRow, int cellW, int first) {
    for (int n = 0; n < count && g->nRects < kMlGroupRects; n++) {
        MlRect &r = g->rect[g->nRects++];
        snprintf(r.text, sizeof r.text, "%d", first + n);
        r.x = cellW * (n % perRow);
        r.y = kMlBandH * (n / perRow);
        r.w = cellW;
        r.h = kMlBandH;
    }
}

void AddCell(MlGroup *g, const char *id, int x, int y, int w) {
    MlRect &r = g->rect[g->nRects++];
    const char *t = MenuTranslation_Text(id);
    snprintf(r.text, sizeof r.text, "%s", t ? t : "");
    r.x = x, r.y = y, r.w = w, r.h = kMlBandH;
}

// A group that gets cells here is measured by CellRows; one left without cells is measured band by
// band.
void DeclareCells(MlGroup *g, MlCells c) {
    switch (c) {
    case MlCells::Timer:
        ml_cells(g, 10, 4, 32, 0);
        // Has to follow the ten digits: CellRows knows the infinity cell by its number, 10.
        AddCell(g, "timer-white/0/10", 64, 64, 64);
        break;
    case MlCells::Win: AddCell(g, "win-counter/0/0", 0, 0, 64); break;
    case MlCells::Blast: ml_cells(g, 8, 4, 32, 0); break;
    case MlCells::Digits: ml_cells(g, 10, 4, 32, 0); break;
    case MlCells::ComboHits: AddCell(g, "combo-hits/0/0", 64, 0, 64); break;
    case MlCells::Colour: ml_cells(g, 4, 2, 64, 1); break;
    case MlCells::None: break;
    }
}

// Copies the declared metrics into the group. A cap or art of 0 means none was declared, and the
// measured or learned value stays in use.
void FixedMetrics(MlGroup *g, const MlDecl &d) {
    if (d.cap) g->hasFont = 1, g->fontCap = d.cap, g->fontBaseline = d.baseline;
    if (d.art) g->hasArt = 1, g->fontArt = d.art;
    g->fontMargin = d.margin;
    // The colour becomes the reference ml_row_style compares with, in place of the commonest
    // colour it would pick itself.
    if (d.outline >= 0) {
        g->hasOutline = 1;
        memcpy(g->outline, kOutlines[d.outline], 3);
    }
}

// The main strips' added item: its picture written into rows 96 to 127 of the strip's second
// texture in that texture's own colours. 1 when written.
bool PutItem(Build &b, MlGroup *g, MlBuf screen, int part, int entry, const unsigned char *picture) {
    // Rows 96 to 127 exist only in a texture 128 high. A false from this function does not end the
    // build; the caller just leaves the item's text out.
    if (g->nTex != 2 || g->tex[1].w != kNfSheetW || g->tex[1].h != kMainSecondH || entry < 0 || !picture) return false;
    MlBuf file{};
    if (!ml_slice(b.ctx, screen, part, &file)) return false;
    // Offsets in the file count 32-bit words. Word 1 of the file gives the start of a table with
    // 16 words per entry, and word 1 of an entry leads to its colours. With the table at word 4,
    // entry 2 starts at word 36, so its colour word is at byte 148. The sum is made in 64 bits so
    // that a large offset cannot wrap.
    u32 table = 0, colWord = 0;
    if (!ml_get32(file.p, file.n, 4, &table) ||
        !ml_get32(file.p, file.n, (static_cast<u64>(entry) * 16 + table) * 4 + 4, &colWord))
        return false;
    const u64 at = static_cast<u64>(colWord) * 4 + kPaletteAt;
    // Tests the start first, because file.n - at is unsigned and would wrap for a start past the
    // end.
    if (at > file.n || file.n - at < static_cast<u64>(kPaletteBytes)) return false;
    unsigned palette[256];
    for (int k = 0; k < 256; k++) {
        u32 v = 0;
        // The result needs no test: the check above covers all 256 colours.
        ml_get32(file.p, file.n, at + 4 * static_cast<u64>(k), &v);
        palette[k] = v;
    }
    u8 *index = static_cast<u8 *>(ml_alloc(b.ctx, kMlItemPixels));
    if (!index) return false;
    MenuLabels_ItemPixels(picture, palette, index);
    u8 *rows = g->tex[1].rgba + static_cast<size_t>(kItemRow0) * kNfSheetW * 4;
    for (int i = 0; i < kMlItemPixels; i++) {
        const u32 k = index[i];
        // Swaps bits 3 and 4 of the index: 8 becomes 16, 16 becomes 8, while 0 and 24 stay.
        // Without it the colours of those blocks of eight would change places.
        const u32 stored = (k & ~0x18u) | (k & 8) << 1 | (k & 16) >> 1;  // CSM1 order back to the table
        memcpy(rows + 4 * static_cast<size_t>(i), &palette[stored], 4);
    }
    ml_drop(b.ctx, index);
    // Rows carry the hash of their texture, so it has to be taken again from the pixels that now
    // include the item.
    g->tex[1].hash = ml_fnv(g->tex[1].rgba, static_cast<size_t>(g->tex[1].w) * g->tex[1].h * 4);
    return true;
}

// Turns the declarations into groups in table order. Strips take their labels from the name lists
// and the main menu line, sheets from their catalogue group. The item pictures are freed at the
// end, so a failure leaves the loop with ok false instead of returning.
int ml_catalog(Build &b) {
    unsigned char *item[2] = {};
    const int haveItem = ml_item_pics(b.ctx, item);
    const char *mainLine = MenuTranslation_MainOriginal(), *itemText = MenuTranslation_ItemOriginal();
    const char *const *stages = MenuTranslation_StageNames(), *const *songs = MenuTranslation_SongNames();
    bool ok = mainLine && stages && songs;
    if (!ok) ml_fail(b.ctx, "translation labels are missing for %s", "main-6");
    int count = 0;
    const MlDecl *decls = ml_decls(&count);
    for (int i = 0; ok && i < count; i++) {
        const MlDecl &d = decls[i];
        MlGroup *g = nullptr;
        if (d.source == MlSource::Strip) {
            MlBuf screen{};
            int second = -1;
            ok = ml_screen(b.ctx, d.file, d.screen, &screen) && (g = ml_strip(b, d, screen, &second)) != nullptr;
            if (!ok) break;
            const bool isMain = Starts(d.id, "main-");
            if (strcmp(d.id, "stage") == 0) {
                for (int k = 0; k < kTrStageNames && g->nLabels < kMlGroupLabels; k++) g->labels[g->nLabels++] = stages[k];
            } else if (!isMain) {
                for (int k = 0; k < kTrSongNames && g->nLabels < kMlGroupLabels; k++) g->labels[g->nLabels++] = songs[k];
            } else {
                // "main-5" takes the first picture and "main-6" the second; without pictures the
                // strip keeps its own labels only.
                const unsigned char *pic = haveItem ? item[strcmp(d.id, "main-5") == 0 ? 0 : 1] : nullptr;
                char joined[kMlMainLineMax + kLabelTextBytes + 2];
                const bool put = itemText && PutItem(b, g, screen, d.part, second, pic);
                // The item's text becomes one more label only when its picture is in the texture;
                // otherwise the shorter format ignores the extra argument. This keeps labels and
                // bands in step.
                snprintf(joined, sizeof joined, put ? "%s|%s" : "%s", mainLine, itemText ? itemText : "");
                ok = ml_labels(b.ctx, g, joined);
            }
        } else {
            g = ml_add(b, d);
            ok = g != nullptr;
            // ml_add leaves the common band height, so a declaration made Tall gets its 64 rows
            // here.
            if (ok) g->height = d.height;
        }
        if (!ok) break;
        FixedMetrics(g, d);
        DeclareCells(g, d.cells);
    }
    // The pictures do not belong to the context. Freeing null is allowed, so this also fits a
    // build without them.
    free(item[0]);
    free(item[1]);
    return ok ? 1 : 0;
}

// Learns the cap and baseline of each strip group's lettering with the cutter; false when too
// few characters were recognised.
bool LetterPass(Build &b) {
    // The cutter is shared: MenuLabels_Make holds its lock around the whole build and clears it
    // afterwards.
    NfBuilder *cut = ml_cutter();
    // Marks characters found in any strip, so each counts once however many groups contain it.
    bool seen[kNfGlyphs] = {};
    int recognised = 0;
    for (int gi = 0; gi < b.nGroups; gi++) {
        MlGroup *g = &b.groups[gi];
        if (!g->strip || g->nLabels < 1 || g->nTex < 1) continue;
        // per is how many bands of this height go onto one letter sheet.
        const int H = g->height, per = kNfSheetH / H;
        const char *names[kMlGroupLabels * kMlGroupTextures];
        const u8 *bands[kMlGroupLabels * kMlGroupTextures];
        int bandRows[kMlGroupLabels * kMlGroupTextures];
        int n = 0, li = 0;
        for (int t = 0; t < g->nTex; t++)
            for (int y = 0; y < g->tex[t].h; y += H, li++) {
                // li still advances for a band without a label, so the later labels stay with
                // their own bands.
                if (li >= g->nLabels || !g->labels[li][0]) continue;
                names[n] = g->labels[li];
                bands[n] = g->tex[t].rgba + static_cast<size_t>(y) * kNfSheetW * 4;
                // A last band cut off by the edge of the texture gives fewer rows; the rest of its
                // place on the sheet stays zero from calloc.
                bandRows[n++] = std::min(H, g->tex[t].h - y);
            }
        const int sheets = (n + per - 1) / per;
        // No labelled band gives 0 sheets. Such a group, or one that needs too many, is passed
        // over and keeps its measured metrics.
        if (sheets < 1 || sheets > kLetterSheetsMax) continue;
        // All strip groups use the same style slot in turn, so the sheets of the group before are
        // freed first.
        for (u8 *&p : cut->sheet[kNfStyleStage]) {
            free(p);
            p = nullptr;
        }
        cut->sheetCount[kNfStyleStage] = 0;
        bool room = true;
        for (int s = 0; s < sheets && room; s++) {
            cut->sheet[kNfStyleStage][s] = static_cast<u8 *>(calloc(kNfSheetBytes, 1));
            room = cut->sheet[kNfStyleStage][s] != nullptr;
            cut->sheetCount[kNfStyleStage] = s + 1;
        }
        if (!room) return ml_fail(b.ctx, "out of memory");
        for (int k = 0; k < n; k++)
            memcpy(cut->sheet[kNfStyleStage][k / per] + static_cast<size_t>(k % per) * H * kNfSheetW * 4, bands[k],
                   static_cast<size_t>(bandRows[k]) * kNfSheetW * 4);
        // A group whose letters cannot be cut is no failure in itself; the count of recognised
        // characters decides at the end.
        if (!style_build(cut, kNfStyleStage, names, n, H)) continue;
        const NfStyle &st = cut->style[kNfStyleStage];
        // Vectors, not arrays of 8: GCC 12 at -O3 takes std::sort's first insertion run of 16 for a
        // read past such an array (a false report that stops a release build).
        std::vector<int> bottoms, heights;
        for (int c = kNfFirstChar; c <= kNfLastChar; c++) {
            if (!st.g[c].px) continue;
            if (!seen[c]) seen[c] = true, recognised++;
            if (strchr(kCapitals, c) && bottoms.size() < 8) {
                // sy1 is the last row of the letter, so the baseline is the row just below it and
                // the height counts both ends.
                bottoms.push_back(st.g[c].sy1 + 1);
                heights.push_back(st.g[c].sy1 - st.g[c].sy0 + 1);
            }
        }
        const size_t found = bottoms.size();
        if (found) {
            // Taking the middle value keeps one badly cut letter from moving the metrics: heights
            // 20, 21, 21 and 30 give 21.
            std::sort(bottoms.begin(), bottoms.end());
            std::sort(heights.begin(), heights.end());
            g->hasFont = 1;
            g->fontBaseline = bottoms[found / 2];
            g->fontCap = heights[found / 2];
        }
    }
    style_clear(&cut->style[kNfStyleStage]);
    for (u8 *&p : cut->sheet[kNfStyleStage]) {
        free(p);
        p = nullptr;
    }
    cut->sheetCount[kNfStyleStage] = 0;
    // Fewer than 20 different characters over all strips ends the build here, before metrics from
    // unreadable lettering reach the list.
    if (recognised < kRecognisedMin) return ml_fail(b.ctx, "the lettering of the menus was not recognised");
    return true;
}

// Hands out the slot after the last row without counting it. The caller raises nRows when the row
// is complete, so a band that is skipped leaves its slot for the next one.
MlRow *NewRow(Build &b) {
    if (b.nRows >= kMlRowsMax) return nullptr;
    MlRow *r = &b.rows[b.nRows];
    memset(r, 0, sizeof *r);
    return r;
}

// Measures the labelled bands of a group into rows named "group/texture/band". It needs the fonts
// from LetterPass, which replace the measured cap and baseline.
bool BandRows(Build &b, MlGroup *g) {
    int li = 0;
    for (int t = 0; t < g->nTex; t++) {
        const MlTex &tex = g->tex[t];
        // li runs on over the textures: with 4 bands in texture 0, label 5 belongs to texture 1,
        // band 1.
        for (int band = 0; band * g->height < tex.h; band++, li++) {
            if (li >= g->nLabels || !g->labels[li][0]) continue;
            MlRow *r = NewRow(b);
            if (!r) return ml_fail(b.ctx, "more labels than there is room for");
            const int y = band * g->height, rows = std::min(g->height, tex.h - y);
            // Strips do not use the declared alignment: "stage" is centred and the others start at
            // the left.
            const int centred = g->strip ? strcmp(g->id, "stage") == 0 : g->centered;
            if (!ml_row_style(tex.rgba + static_cast<size_t>(y) * tex.w * 4, rows, tex.w, centred,
                              g->hasOutline ? g->outline : nullptr, r))
                continue;
            // snprintf returns the length it needed, so a cut id shows up here instead of becoming
            // a wrong key.
            const int idLen = snprintf(r->id, sizeof r->id, "%s/%d/%d", g->id, t, band);
            if (idLen < 0 || idLen >= static_cast<int>(sizeof r->id))
                return ml_fail(b.ctx, "a label's name is too long: %s/%d/%d", g->id, t, band);
            // Both hashes describe the whole texture; its rows share them and differ by y.
            r->hash = tex.hash;
            r->quick = ml_quick_hash(tex.rgba, tex.w, tex.h);
            r->texW = g->width;
            r->texH = tex.h;
            r->x = 0;
            r->y = y;
            r->w = g->width;
            r->height = g->height;
            // Declared or learned metrics win over the measured ones, which depend on the letters
            // a word happens to have.
            if (g->hasFont) {
                r->cap = g->fontCap;
                r->baseline = g->fontBaseline;
                if (g->fontMargin) r->margin = g->fontMargin;
                // A declared margin of 0 means "not given", so these two groups get theirs here.
                // Their lettering is 124 wide in a texture of 128, and the measured margin of 8 on
                // each side would leave only 112.
                if (strcmp(g->id, "combo-max-power") == 0 || strcmp(g->id, "combo-first-attack") == 0) r->margin = 0;
                if (g->hasArt) r->art = g->fontArt;
            }
            b.nRows++;
        }
    }
    return true;
}

// Measures each declared cell like a band of its own. The cell is copied out first because
// ml_row_style expects its rows packed without gaps. Ids have the form "group/0/cell", since such
// groups have one texture.
bool CellRows(Build &b, MlGroup *g) {
    const MlTex &tex = g->tex[0];
    const bool timer = Starts(g->id, "timer-");
    for (int n = 0; n < g->nRects; n++) {
        const MlRect &c = g->rect[n];
        MlRow *r = NewRow(b);
        if (c.x + c.w > tex.w || !r)
            return ml_fail(b.ctx, "%s: the sheet is narrower than its cells, or there are too many labels", g->id);
        // A cell that begins below the texture gives 0 rows and makes no label; one that is cut
        // off is measured on the rows that exist.
        const int rows = std::max(0, std::min(c.h, tex.h - c.y));
        u8 *cell = static_cast<u8 *>(ml_alloc(b.ctx, static_cast<u64>(c.w) * c.h * 4));
        if (!cell) return false;
        for (int y = 0; y < rows; y++)
            memcpy(cell + static_cast<size_t>(y) * c.w * 4, tex.rgba + (static_cast<size_t>(c.y + y) * tex.w + c.x) * 4,
                   static_cast<size_t>(c.w) * 4);
        const int measured = rows > 0 && ml_row_style(cell, rows, c.w, 1, g->hasOutline ? g->outline : nullptr, r);
        // Given back at once, so the context does not hold a copy of every cell until the build
        // ends.
        ml_drop(b.ctx, cell);
        if (!measured) continue;
        snprintf(r->id, sizeof r->id, "%s/0/%d", g->id, n);
        r->isRect = 1;
        r->hash = tex.hash;
        r->quick = ml_quick_hash(tex.rgba, tex.w, tex.h);
        r->texW = g->width;
        r->texH = tex.h;
        r->x = c.x, r->y = c.y, r->w = c.w, r->height = c.h;
        // Measuring as centred sets a margin of 8; a cell uses its whole width instead.
        r->margin = 0;
        if (g->hasFont) r->cap = g->fontCap, r->baseline = g->fontBaseline;
        // Fixed numbers replace what was measured on a single digit. The cell number n is the
        // digit itself, and also the index into the art tables.
        if (timer) {
            r->art = kTimerArt[n];
            if (n == kTimerInfinityCell) {
                r->cap = kTimerInfinityCap, r->baseline = kTimerInfinityBaseline;
            } else {
                r->baseline = kTimerBaseline;
                // The digits 3, 5 and 8 get a cap of 21, the others 22.
                r->cap = n == 3 || n == 5 || n == 8 ? kTimerCapNarrow : kTimerCap;
            }
        } else if (strcmp(g->id, "win-counter") == 0) {
            // Moves the label to the right 56 columns of the 64 wide cell.
            r->x = kWinX, r->w = kWinW, r->art = kWinArt, r->cap = kWinCap, r->baseline = kWinBaseline;
        } else if (strcmp(g->id, "blast-stock-counter") == 0) {
            r->art = kBlastArt[n], r->cap = kBlastCap, r->baseline = kBlastBaseline;
        } else if (strcmp(g->id, "combo-red-digits") == 0) {
            // An explicit width of 1000 is the same as the default in labels.tsv, but it makes
            // Write add "width_scale" to labels.json.
            r->baseline = kRedDigitBaseline, r->widthMilli = kWidthMilliOne;
            r->art = kRedDigitArt[n], r->cap = kRedDigitCap[n];
        }
        b.nRows++;
    }
    return true;
}

// Null when no row has this id, which happens when its band held no lettering; callers have to
// expect that.
const MlRow *FindRow(const Build &b, const char *id) {
    for (int i = 0; i < b.nRows; i++)
        if (strcmp(b.rows[i].id, id) == 0) return &b.rows[i];
    return nullptr;
}

// Gives the rows of a family (or of an id prefix) their largest cap and baseline.
void ml_even(Build &b, const char *family, const char *prefix) {
    char dash[kMlRowIdBytes];
    // A family covers the group of that name and those that go on with a dash: "ultimate-battle"
    // takes in "ultimate-battle-normal" too.
    if (family) snprintf(dash, sizeof dash, "%s-", family);
    auto member = [&](const MlRow &r) {
        return family ? InGroup(r.id, family) || Starts(r.id, dash) : Starts(r.id, prefix);
    };
    // The two maxima are taken separately and may come from different rows.
    int cap = 0, baseline = 0;
    for (int i = 0; i < b.nRows; i++)
        if (member(b.rows[i])) cap = std::max(cap, b.rows[i].cap), baseline = std::max(baseline, b.rows[i].baseline);
    for (int i = 0; i < b.nRows; i++)
        if (member(b.rows[i])) b.rows[i].cap = cap, b.rows[i].baseline = baseline;
}

// Adjusts the measured rows where a single band says too little, then gives each row its text,
// style and slant. The steps run in order and later ones overwrite earlier ones, so a new
// correction has to go after those it builds on. False when a row has no text or no style.
bool Corrections(Build &b) {
    // Either may be null; the song-random rows then keep their own measured metrics.
    const MlRow *song = FindRow(b, "song/0/0"), *lit = FindRow(b, "song-highlighted/0/0");
    for (int i = 0; i < b.nRows; i++) {
        MlRow &r = b.rows[i];
        if (!InGroup(r.id, "song-random") && !InGroup(r.id, "song-random-highlighted")) continue;
        const MlRow *from = strstr(r.id, "highlighted") ? lit : song;
        if (from) r.cap = from->cap, r.baseline = from->baseline, r.margin = from->margin;
    }
    for (int i = 0; i < b.nRows; i++) {
        MlRow &r = b.rows[i];
        for (const char *g : {"song", "song-highlighted", "song-random", "song-random-highlighted",
                              "options-sound-normal", "options-sound-selected"})
            if (InGroup(r.id, g)) r.center = 0, r.margin = kSongMargin;
    }
    for (const char *family : kUniform) ml_even(b, family, nullptr);
    // The sheet is declared as left-aligned; its row at y 160 is the exception and is centred.
    for (int i = 0; i < b.nRows; i++)
        if (Starts(b.rows[i].id, "versus-settings-") && b.rows[i].y == 160) b.rows[i].center = 1, b.rows[i].margin = kCentredMargin;
    // Normal and selected words must start at the same place, so both groups share the smallest
    // margin. The -1 means that no row has been seen yet.
    int cap = 0, margin = -1;
    for (int i = 0; i < b.nRows; i++)
        if (Starts(b.rows[i].id, "history-action-")) {
            cap = std::max(cap, b.rows[i].cap);
            margin = margin < 0 ? b.rows[i].margin : std::min(margin, b.rows[i].margin);
        }
    for (int i = 0; i < b.nRows; i++)
        if (Starts(b.rows[i].id, "history-action-")) b.rows[i].cap = cap, b.rows[i].center = 0, b.rows[i].margin = margin;
    ml_even(b, nullptr, "sound-digits-normal/");
    ml_even(b, nullptr, "sound-digits-selected/");
    for (int i = 0; i < b.nRows; i++) {
        MlRow &r = b.rows[i];
        // Three titles have entries, for y 0, 64 and 128. The limit of 192 keeps y / 64 inside the
        // table.
        if (Starts(r.id, "battle-class-heading/0/") && r.y < 192) {
            const ClassTitle &c = kClassTitle[r.y / 64];
            r.cap = c.cap, r.baseline = c.baseline, r.margin = c.margin, r.art = c.art, r.x = c.x, r.w = c.width;
        } else if (strcmp(r.id, "password-heading/0/0") == 0) {
            // The start and width still end at the texture's edge: 3 + 509 = 512, as 9 + 503 does
            // below.
            r.x = 3, r.w = 509;
        } else if (strcmp(r.id, "replay-heading/0/0") == 0) {
            r.x = 9, r.w = 503;
        }
    }
    // Runs last because it adds what the writer needs: a row without a text or a style ends the
    // build instead of being left out.
    for (int i = 0; i < b.nRows; i++) {
        MlRow &r = b.rows[i];
        r.text = MenuTranslation_Text(r.id);
        if (!r.text) return ml_fail(b.ctx, "translation label is missing for %s", r.id);
        // The length is passed because the id goes on after the group with its texture and band
        // numbers.
        r.colors = ml_group_style(r.id, static_cast<int>(GroupLen(r.id)));
        if (r.colors < 0) return ml_fail(b.ctx, "%s: label has no catalog style", r.id);
        r.italic = Starts(r.id, "title-press-start/") || Starts(r.id, "notice-") || Starts(r.id, "combo-") ||
                   Starts(r.id, "timer-");
    }
    return true;
}

bool Pow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The row's place and metrics fit its texture.
bool RowFits(const MlRow &r, const char *original) {
    // The limits follow those of MenuLabels_ParseLine, so a row that could not be read back fails
    // the build instead of vanishing from the list. The infinity cell may have its baseline below
    // its row, 38 in a height of 32.
    const bool infinity = r.isRect && original && strcmp(original, kInfinity) == 0;
    return r.texW >= 8 && r.texW <= 512 && Pow2(r.texW) && r.x >= 0 && r.x < r.texW && r.w >= 1 &&
           r.x + r.w <= r.texW && r.texH >= 1 && r.texH <= 512 && r.height >= 1 && r.height <= 64 && r.y >= 0 &&
           r.y + r.height <= r.texH && r.cap >= 1 && r.cap <= 64 && r.baseline >= 0 &&
           r.baseline <= (infinity ? 64 : r.height) && r.margin >= 0 && 2 * r.margin < r.w && r.art >= 0 && r.art <= r.w;
}

void PutRgb(MlText *t, const char *indent, const char *name, const u8 c[3], bool comma) {
    ml_put(t, "%s\"%s\": [\n%s  %d,\n%s  %d,\n%s  %d\n%s]%s\n", indent, name, indent, c[0], indent, c[1], indent, c[2],
           indent, comma ? "," : "");
}

void PutJsonString(MlText *t, const char *s) {
    ml_put(t, "\"");
    for (const u8 *p = reinterpret_cast<const u8 *>(s); *p;) {
        u32 cp = *p;
        int more = cp < 0x80 ? 0 : cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        // Removes the length bits of the first byte: the mask is 0x1F, 0x0F or 0x07 for one, two
        // or three bytes to follow. C3 leaves 3, and with A9 the result is 3 << 6 | 0x29 = 0xE9.
        if (more) cp &= 0x3Fu >> more;
        p++;
        // Stops at a byte that does not continue the sequence. The closing zero is such a byte, so
        // a text cut in mid-character is not read past its end.
        for (int k = 0; k < more && (*p & 0xC0) == 0x80; k++) cp = cp << 6 | (*p++ & 0x3F);
        if (cp == '"' || cp == '\\') ml_put(t, "\\%c", static_cast<char>(cp));
        else if (cp >= 0x20 && cp <= 0x7E) ml_put(t, "%c", static_cast<char>(cp));
        else if (cp > 0xFFFF) {
            cp -= 0x10000;
            ml_put(t, "\\u%04x\\u%04x", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
        } else ml_put(t, "\\u%04x", cp);
    }
    ml_put(t, "\"");
}

// Writes one colour style. A plain style gets only its colours and shadow; any other spells out
// its outline, and its bevel and depth when it has them. The last style takes no comma.
void PutStyleJson(MlText *t, const MlColors &c, bool last) {
    const bool heading = strcmp(c.name, "main-heading") == 0;
    const bool plain = c.outlineWidth < 0 && !c.outer && c.shadow == 1 && !c.bevelWidth && c.depth == 0.0f &&
                       !c.midGradient;
    const char *in = "      ";
    ml_put(t, "    \"%s\": {\n", c.name);
    PutRgb(t, in, "top", c.top, true);
    PutRgb(t, in, "bottom", c.bottom, true);
    if (c.hasMiddle) PutRgb(t, in, "middle", c.middle, true);
    if (plain) {
        PutRgb(t, in, "outline", c.outline, true);
    } else {
        PutRgb(t, in, "outline", c.outline, true);
        ml_put(t, "%s\"outline_width\": %g,\n", in, static_cast<double>(c.outlineWidth));
        ml_put(t, "%s\"outer_outline\": %s,\n", in, c.outer ? "true" : "false");
        ml_put(t, "%s\"outer_outline_width\": %d,\n", in, c.outerWidth);
        if (heading || c.bevelWidth) {
            // The heading style has no bevel in kStyles; its values come from the fixed heading
            // colours. Other bevelled styles use their own top and outer colours.
            PutRgb(t, in, "outline_bottom", heading ? kHeadingOutlineBottom : c.outerColor, true);
            ml_put(t, "%s\"bevel_width\": %d,\n", in, heading ? kHeadingBevelWidth : c.bevelWidth);
            PutRgb(t, in, "bevel_light", heading ? kHeadingBevelLight : c.top, true);
            PutRgb(t, in, "bevel_dark", heading ? kHeadingBevelDark : c.outerColor, true);
        }
        if (c.depth != 0.0f || c.midGradient) {
            ml_put(t, "%s\"depth\": %g,\n", in, static_cast<double>(c.depth));
            ml_put(t, "%s\"mid_gradient\": %s,\n", in, c.midGradient ? "true" : "false");
        }
    }
    // The shadow number picks one of four JSON values; the mask keeps the index inside the table.
    static const char *const kShadow[] = {"false", "true", "\"hard\"", "\"translucent-hard\""};
    ml_put(t, "%s\"shadow\": %s\n    }%s\n", in, kShadow[c.shadow & 3], last ? "" : ",");
}

// Tells which labels use the battle lettering. Write sets the font_face column and the JSON
// "font_face" from it, so both files agree.
bool BattleFace(const char *id) {
    return Starts(id, "notice-") || Starts(id, "combo-") || Starts(id, "timer-") || Starts(id, "win-counter/") ||
           Starts(id, "blast-stock-counter/");
}

// Builds all three texts in memory and checks the rows before it touches the folder, so a bad row
// leaves the existing files as they were.
bool Write(Build &b, const char *folder, int *written) {
    MlText labels, styles, json;
    ml_put(&labels, "%s", kLabelsHeader);
    ml_put(&styles, "%s", kNameStylesHeader);
    // A name style copies the metrics and colours of the first row of its group. Without that row
    // the kind gets no line, and the reader keeps its default.
    for (int kind = 0; kind < kNameStyles; kind++) {
        const MlRow *r = FindRow(b, kLike[kind]);
        if (!r) continue;
        const MlColors &c = kStyles[r->colors];
        ml_put(&styles, "%d\t%d\t%d\t%d\t%d\t%02x%02x%02x\t%02x%02x%02x\t%02x%02x%02x\n", kind, r->cap, r->baseline,
               r->margin, kWidthMilliOne, c.top[0], c.top[1], c.top[2], c.bottom[0], c.bottom[1], c.bottom[2],
               c.outline[0], c.outline[1], c.outline[2]);
    }
    if (b.nRows > kMlRowsWritten) return ml_fail(b.ctx, "more labels than the renderer holds");
    ml_put(&json, "{\n  \"color_styles\": {\n");
    for (int s = 0; s < kMlStyles; s++) PutStyleJson(&json, kStyles[s], s == kMlStyles - 1);
    ml_put(&json, "  },\n  \"labels\": [\n");
    for (int i = 0; i < b.nRows; i++) {
        const MlRow &r = b.rows[i];
        const char *original = MenuTranslation_Original(r.id);
        if (!RowFits(r, original)) return ml_fail(b.ctx, "%s: the label was measured outside its texture", r.id);
        if (!original || !*original) return ml_fail(b.ctx, "%s: original label is missing", r.id);
        const MlColors &c = kStyles[r.colors];
        const bool heading = r.colors == kStMainHeading;
        // A style with depth takes its lower edge and dark bevel from the outer colour, others
        // from the outline. For "notice-blue", with a depth of 3, that is black and not 21, 64,
        // 88.
        const u8 *edge = c.depth != 0.0f ? c.outerColor : c.outline;
        const u32 outlineBottom = heading ? Rgb(kHeadingOutlineBottom) : Rgb(edge);
        // Widths go into the list in thousandths: 1000 for a heading, 2000 for the notices with
        // their bevel of 2.
        const int bevel = heading ? kHeadingBevelWidth * 1000 : c.bevelWidth * 1000;
        const u32 light = heading ? Rgb(kHeadingBevelLight) : Rgb(c.top);
        const u32 dark = heading ? Rgb(kHeadingBevelDark) : Rgb(edge);
        // One line of 32 columns. MenuLabels_ParseLine reads them by position, so a changed column
        // has to change there and in kLabelsHeader as well.
        ml_put(&labels,
               "%016llx\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%06x\t%06x\t%06x\t%d\t%06x\t%d\t%d\t%d\t%06x\t%d\t"
               "%06x\t%d\t%06x\t%06x\t%d\t%d\t%d\t%s\t%016llx\n",
               static_cast<unsigned long long>(r.hash), r.texW, r.texH, r.y, r.height, r.cap, r.baseline, r.center,
               r.margin, r.widthMilli ? r.widthMilli : kWidthMilliOne, r.x, r.w, r.art, Rgb(c.top), Rgb(c.bottom),
               Rgb(c.middle), c.hasMiddle, Rgb(c.outline), r.italic, c.outlineWidth < 0 ? -1 : Milli(c.outlineWidth),
               c.outerWidth * 1000, Rgb(c.outerColor), c.shadow, outlineBottom, bevel, light, dark, Milli(c.depth),
               c.midGradient, BattleFace(r.id) ? 1 : 0, r.id, static_cast<unsigned long long>(r.quick));
        ml_put(&json, "    {\n      \"id\": ");
        PutJsonString(&json, r.id);
        ml_put(&json, ",\n      \"hash\": \"%016llx\",\n", static_cast<unsigned long long>(r.hash));
        // A row over the whole width of its texture leaves out x and width; a narrower one has to
        // say where it lies.
        const bool full = r.x == 0 && r.w == r.texW;
        if (full) ml_put(&json, "      \"texture_height\": %d,\n      \"y\": %d,\n", r.texH, r.y);
        else
            ml_put(&json,
                   "      \"texture_width\": %d,\n      \"texture_height\": %d,\n      \"x\": %d,\n      \"y\": %d,\n"
                   "      \"width\": %d,\n",
                   r.texW, r.texH, r.x, r.y, r.w);
        ml_put(&json, "      \"original\": ");
        PutJsonString(&json, original);
        ml_put(&json,
               ",\n      \"enabled\": true,\n      \"height\": %d,\n      \"cap_height\": %d,\n      \"baseline\": %d,\n"
               "      \"align\": \"%s\",\n      \"margin\": %d,\n      \"art_width\": %d,\n",
               r.height, r.cap, r.baseline, r.center ? "center" : "left", r.margin, r.art);
        // Thousandths as a decimal: 1000 is written as 1.000. A row without a value of its own
        // leaves the key out.
        if (r.widthMilli) ml_put(&json, "      \"width_scale\": %d.%03d,\n", r.widthMilli / 1000, r.widthMilli % 1000);
        // The short form above did not name the texture width, so it is added here when it is not
        // the full sheet width.
        if (full && r.texW != kNfSheetW) ml_put(&json, "      \"texture_width\": %d,\n", r.texW);
        if (BattleFace(r.id)) ml_put(&json, "      \"font_face\": \"battle\",\n");
        ml_put(&json, "      \"color_style\": \"%s\"%s\n", c.name, r.italic ? "," : "");
        if (r.italic) ml_put(&json, "      \"italic\": true\n");
        ml_put(&json, "    }%s\n", i + 1 < b.nRows ? "," : "");
    }
    ml_put(&json, "  ]\n}\n");
    // One test is enough, because a text that once failed to grow stays marked.
    if (labels.bad || styles.bad || json.bad) return ml_fail(b.ctx, "out of memory");
    // A folder that is already there is fine. Only the last level is created, so its parent has to
    // exist.
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) return ml_fail(b.ctx, "%s cannot be written to", folder);
    char path[1200];
    snprintf(path, sizeof path, "%s/labels.json", folder);
    struct stat st;
    // An existing labels.json stays as it is, even when the new rows differ from it.
    if (stat(path, &st) != 0 && !ml_write(b.ctx, folder, "labels.json", json)) return false;
    // labels.tsv goes last, so the name styles are already in place when a new list appears.
    if (!ml_write(b.ctx, folder, "name-styles.tsv", styles) || !ml_write(b.ctx, folder, "labels.tsv", labels))
        return false;
    *written = b.nRows;
    return true;
}

// Runs the steps of one build and stops at the first that fails. The caller holds the cutter's
// lock, which LetterPass depends on. Returns one of the result codes and sets written only after a
// good build.
int MakeIn(MlCtx *ctx, const char *dataRoot, const char *labelDir, int anyDisc, int *written) {
    char reason[kMlWhyLen] = "";
    if (!MenuTranslation_Load(labelDir, reason, sizeof reason)) {
        ml_fail(ctx, "%s", reason[0] ? reason : "the translation catalogue could not be loaded");
        return MENU_LABELS_FAILED;
    }
    for (int slot = 0; slot < kMlFileCount; slot++) {
        // Anything but 0 is passed on as the result of the build, so a file that cannot be used
        // may be told apart from a failed build.
        const int r = ml_read_one(ctx, dataRoot, slot, anyDisc);
        if (r) return r;
    }
    Build b{ctx, static_cast<MlGroup *>(ml_alloc(ctx, sizeof(MlGroup) * kMlGroupsMax)), 0,
            static_cast<MlRow *>(ml_alloc(ctx, sizeof(MlRow) * kMlRowsMax)), 0};
    if (!b.groups || !b.rows) return MENU_LABELS_FAILED;
    // Letters can be cut only once the textures and labels are there, and the rows below need the
    // fonts this finds.
    if (!ml_catalog(b) || !LetterPass(b)) return MENU_LABELS_FAILED;
    for (int gi = 0; gi < b.nGroups; gi++) {
        MlGroup *g = &b.groups[gi];
        // Cells and bands exclude each other: a group with declared cells makes no rows from its
        // bands.
        if (!(g->nRects ? CellRows(b, g) : BandRows(b, g))) return MENU_LABELS_FAILED;
    }
    if (!Corrections(b) || !Write(b, labelDir, written)) return MENU_LABELS_FAILED;
    return MENU_LABELS_MADE;
}
}  // namespace

const MlDecl *ml_decls(int *count) {
    *count = kMlGroupCount;
    return kDecls;
}

const MlColors &ml_colors(int index) { return kStyles[index >= 0 && index < kMlStyles ? index : 0]; }

// Finds the style of a group by halving the sorted table. Only the first length bytes of group are
// compared, so a whole row id can be passed: "song/0/0" with length 4. Returns -1 when the group
// is not in the table.
int ml_group_style(const char *group, int length) {
    int lo = 0, hi = kMlGroupCount;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const char *id = kMlGroupStyles[mid].id;
        int c = strncmp(id, group, static_cast<size_t>(length));
        // The bytes match but the table's id is longer, so it sorts after the one looked for: a
        // search for "song" that meets "song-highlighted" goes on in the lower half.
        if (c == 0 && id[length]) c = 1;
        if (c == 0) return kMlGroupStyles[mid].style;
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return -1;
}

// FNV-1a over 64 texels spread over the texture, which costs the same for any size. Textures that
// differ only between those texels get the same value. An empty size or null pixels give the start
// value.
u64 ml_quick_hash(const u8 *rgba, int w, int h) {
    u64 hash = 0xcbf29ce484222325ull;
    const u64 n = w > 0 && h > 0 ? static_cast<u64>(w) * static_cast<u64>(h) : 0;
    if (!n || !rgba) return hash;
    for (u64 k = 0; k < 64; k++) {
        // For 512 x 128 texels this takes every 1024th. Below 64 texels some are taken more than
        // once, but k * n / 64 stays under n.
        const u8 *p = rgba + 4 * (k * n / 64);
        for (int b = 0; b < 4; b++) {
            hash ^= p[b];
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

// Measures the lettering in count rows of w texels. It settles on a reference colour, takes
// clearly lighter and opaque texels as ink, and derives the cap, baseline, margin and art width
// from where they lie. Returns 0 and leaves row alone when the block is empty, too tall, has too
// many colours or holds no ink.
int ml_row_style(const u8 *px, int count, int w, int centred, const u8 *outline, MlRow *row) {
    if (!px || count < 1 || w < 1 || count > kMlMeasureRowsMax) return 0;
    u32 colours[kColoursMax];
    int seen[kColoursMax];
    int nColours = 0, last = -1;
    for (int i = 0; i < count * w; i++) {
        const u8 *p = px + 4 * static_cast<size_t>(i);
        if (p[3] < kCountAlpha) continue;
        const u32 c = static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16;
        // Neighbouring texels often share a colour, so the last one is tried first; -1 means that
        // the list has to be searched.
        if (last < 0 || colours[last] != c) {
            last = -1;
            for (int k = 0; k < nColours && last < 0; k++)
                if (colours[k] == c) last = k;
            if (last < 0) {
                // A texture with a palette of 256 colours cannot get here; a picture with more is
                // not measured.
                if (nColours == kColoursMax) return 0;
                colours[nColours] = c;
                seen[nColours] = 0;
                last = nColours++;
            }
        }
        seen[last]++;
    }
    if (!nColours) return 0;
    int ref = 0;
    // Only the sum of R, G and B is kept, because ink is told apart by lightness and not by hue.
    if (outline) {
        ref = outline[0] + outline[1] + outline[2];
    } else {
        // With no colour given, the commonest one stands for the outline.
        int best = 0;
        for (int k = 1; k < nColours; k++)
            if (seen[k] > seen[best]) best = k;  // the first met wins a tie
        const u32 c = colours[best];
        ref = static_cast<int>((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF));
    }
    int perRow[kMlMeasureRowsMax] = {};
    int left = w, right = -1, top = -1, most = 0;
    for (int y = 0; y < count; y++) {
        for (int x = 0; x < w; x++) {
            const u8 *p = px + 4 * (static_cast<size_t>(y) * w + x);
            // With the purple outline 70, 0, 89 the reference is 159, so ink has to sum to more
            // than 259; the grey letters at 203 each reach 609.
            if (p[3] <= kInkAlpha || p[0] + p[1] + p[2] <= ref + kInkLighter) continue;
            perRow[y]++;
            left = std::min(left, x);
            right = std::max(right, x);
            if (top < 0) top = y;
        }
        most = std::max(most, perRow[y]);
    }
    if (right < 0) return 0;
    // Finds the lowest row with enough ink. If the fullest row has 100 texels, the tail of a "g"
    // with 20 stays under 35 and does not lower the baseline. The fullest row itself qualifies, so
    // base is set once there is ink.
    int base = -1;
    for (int y = 0; y < count; y++)
        if (perRow[y] > 0 && static_cast<float>(perRow[y]) >= kBaselineShare * static_cast<float>(most)) base = y;
    row->center = centred ? 1 : 0;
    // The baseline is the row below the last full one: ink from row 6 to row 27 gives a baseline
    // of 28 and a cap of 22.
    row->baseline = base + 1;
    row->cap = base - top + 1;
    // Centred text gets a fixed margin; left-aligned text keeps the distance at which the
    // lettering begins.
    row->margin = centred ? kCentredMargin : left;
    row->art = right - left + 1;
    return 1;
}

// Runs one build in a context of its own and reports in msg, either as "N labels" or as the reason
// of the first failure. msg may be null. With a null folder nothing is read and the result is a
// failure.
int MenuLabels_Make(const char *dataRoot, const char *labelDir, int anyDisc, char *msg, int size) {
    auto say = [&](const char *text) {
        if (msg && size > 0) snprintf(msg, static_cast<size_t>(size), "%s", text);
    };
    MlCtx *ctx = ml_ctx_new();
    if (!ctx) {
        say("out of memory");
        return MENU_LABELS_FAILED;
    }
    int result = MENU_LABELS_FAILED, written = 0;
    {
        // Held for the whole build, because the cutter keeps the sheets of the strip being cut
        // between calls. It is cleared before the lock is released, so the next user starts with
        // an empty one.
        std::lock_guard<std::mutex> lock(ml_cutter_lock());
        if (dataRoot && labelDir) result = MakeIn(ctx, dataRoot, labelDir, anyDisc, &written);
        ml_cutter_clear();
    }
    if (result == MENU_LABELS_MADE) {
        char text[32];
        snprintf(text, sizeof text, "%d labels", written);
        say(text);
    } else {
        say(ctx->why[0] ? ctx->why : "the menu archives could not be read");
    }
    // Freed after the message is copied, since the reason lies inside the context.
    ml_ctx_free(ctx);
    return result;
}
