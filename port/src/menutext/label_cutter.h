// The label cutter: the name-font builder run over sheets cut from the disc's menu archives, and
// the main-menu item lettering made with it. One cutter for the process; every user holds
// ml_cutter_lock() for its whole run (the catalogue build too). Private to the text module.
#pragma once
#include <mutex>

#include "menutext/menu_labels.h"
#include "menutext/namefont.h"

constexpr int kMlItemW = 512, kMlItemH = 32;
constexpr int kMlItemBytes = kMlItemW * kMlItemH * 4;
constexpr int kMlItemPixels = kMlItemW * kMlItemH;
constexpr int kMlMainEntriesMax = 40;
constexpr int kMlMainLineMax = 1024;

std::mutex &ml_cutter_lock();
// The cutter's builder (lock held).
NfBuilder *ml_cutter();
// Frees every sheet and glyph of the three cutter styles.
void ml_cutter_clear();
// Takes up to `want` 512-wide sheets for style `s` from the texture file in part `part` of a
// screen: the number taken (the style's sheet count).
int ml_cutter_sheets(MlCtx *ctx, MlBuf screen, int part, int s, int want);
// The USA main menu's added item, normal and lit (files 448 and 449 read into the context): 1 with
// both 512 x 32 pictures, else 0 with both null.
int ml_item_pics(MlCtx *ctx, unsigned char *pictures[2]);

// Lettering of the main menu's added item (USA data under the data root): 1 with two new pictures.
int MenuLabels_MainItem(const char *dataRoot, unsigned char *pictures[2]);
// A 512 x 32 RGBA picture as indices of a 256-colour palette (GS alpha), in the GS CLUT order.
void MenuLabels_ItemPixels(const unsigned char *picture, const unsigned *palette, unsigned char *out);

// Tests: the second disc's main-menu band texts (data slots, empty until filled).
void MenuLabels_SetBandTextsForTest(int english, const char *const *texts, int count);
