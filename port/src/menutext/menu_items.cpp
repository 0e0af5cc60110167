// The label cutter and the main-menu item lettering: glyphs cut from the disc's main-menu and
// stage sheets with the name-font builder, composed into the added entries' pictures.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "menutext/label_cutter.h"
#include "port/core/log.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"

namespace {
// Letters a text in the menu's own style by cutting glyphs from sheets on the disc and composing
// them into a normal and a lit picture. Both entry points take the cutter lock, load sheets for
// the stage style and for styles 1 and 2, and give style_build the texts those sheets show;
// style_lend then joins in the stage style before Compose draws. The builder sCutter is shared by
// the process, so each run clears it before loading and again once its pictures are made.
// MenuLabels_ItemPixels stands apart and turns a finished picture into palette indices.
constexpr int kMainFileA = 448, kMainFileB = 449;
constexpr int kMainScreen = 2;
constexpr int kStagePart = 6;       // of file 448's screen: the stage-name sheets
constexpr int kMenuPart = 5;        // of file 449's screen: normal lettering; lit is the next part
constexpr int kStageSheets = 9, kMenuSheets = 2;
// Band k lies in sheet k / kBandsPerSheet, at row k % kBandsPerSheet. PackSpanishBands puts its
// bands into one sheet, so kEsBands must not exceed this.
constexpr int kBandH = 32, kBandsPerSheet = kNfSheetH / kBandH;
constexpr float kItemBearing = 0.85f;
constexpr int kDescent = 3;
// Pixels of the n or l that fall beyond this width are cut off in MakeH.
constexpr int kHW = 48;  // the made-up h's picture

std::mutex sMlCutter;
NfBuilder sCutter;

// The second disc's main-menu bands as its sheets letter them. The texts are the disc's own menu
// texts and belong to the user's game data: the slots stay empty here, and lettering that needs
// them is then not made.
constexpr int kEnBands = 11, kEsBands = 6;
// Band numbers counted from 0 through the sheets in order. Entry i names the band that ends up at
// place i of the packed sheet, so sEsBands must follow the same order.
constexpr int kEsBandRows[kEsBands] = {1, 2, 3, 6, 7, 9};
const char *sEnBands[kEnBands] = {};
const char *sEsBands[kEsBands] = {};

// Works with one picture made and the other null, as when the normal one was composed and the lit
// one failed.
void FreePictures(unsigned char *pictures[2]) {
    for (int i = 0; i < 2; i++) {
        free(pictures[i]);
        pictures[i] = nullptr;
    }
}

// Draws a text in a cutter style: 1 with a 512 x 32 picture.
bool Compose(int s, const char *text, unsigned char **out) {
    int w = 0, h = 0;
    *out = nf_compose(nf_pick(&sCutter, s), s, text, &w, &h);
    // Another size is refused because MenuLabels_ItemPixels reads exactly 512 x 32 pixels. The
    // picture passes to the caller, who releases it with free.
    if (*out && w == kMlItemW && h == kMlItemH) return true;
    free(*out);
    *out = nullptr;
    return false;
}

// A second-disc archive file read whole, without the release checks.
bool ReadSecondDisc(MlCtx *ctx, const char *root, int number) {
    const int slot = ml_slot_of(number);
    if (slot < 0) return false;
    char path[1200];
    const int len = snprintf(path, sizeof path, "%s/phnvus1/%05d.bin", root, number);
    struct stat st;
    if (len < 0 || len >= static_cast<int>(sizeof path) || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FILE *fp = fopen(path, "rb");
    if (!fp) return false;
    struct stat fst;
    // The size is taken again from the open file, so buffer and read match what was opened even if
    // the path changed after the first stat.
    bool ok = fstat(fileno(fp), &fst) == 0 && fst.st_size >= 1 && static_cast<u64>(fst.st_size) <= kMlFileMax;
    u8 *bytes = ok ? static_cast<u8 *>(ml_alloc(ctx, static_cast<u64>(fst.st_size))) : nullptr;
    ok = bytes && fread(bytes, 1, static_cast<size_t>(fst.st_size), fp) == static_cast<size_t>(fst.st_size);
    fclose(fp);
    if (!ok) {
        ml_drop(ctx, bytes);
        return false;
    }
    // The context owns the bytes from here, and the slot lets ml_screen find them by file number.
    ctx->file[slot] = {bytes, static_cast<size_t>(fst.st_size)};
    return true;
}

// The Spanish sheets letter their entries in scattered bands: gather them into one sheet.
bool PackSpanishBands(int s) {
    // Zero filled, so the rows below the last gathered band stay transparent.
    u8 *packed = static_cast<u8 *>(calloc(kNfSheetBytes, 1));
    if (!packed) return false;
    const size_t band = static_cast<size_t>(kBandH) * kNfSheetW * 4;
    for (int i = 0; i < kEsBands; i++) {
        const int k = kEsBandRows[i];
        const u8 *src = sCutter.sheet[s][k / kBandsPerSheet];
        // A missing sheet fails before anything is replaced, so the style keeps the sheets it had.
        if (!src) {
            free(packed);
            return false;
        }
        memcpy(packed + i * band, src + static_cast<size_t>(k % kBandsPerSheet) * band, band);
    }
    // The old sheets may go only now, since the copies above read from them; the cutter then owns
    // the packed one.
    for (u8 *&p : sCutter.sheet[s]) {
        free(p);
        p = nullptr;
    }
    sCutter.sheet[s][0] = packed;
    sCutter.sheetCount[s] = 1;
    return true;
}

// The menu lettering has no h: an l's stem over an n's arch makes one.
void MakeH(NfStyle *st) {
    // Does nothing if the style already has an h, or lacks the n or the l.
    NfGlyph &h = st->g[static_cast<int>('h')];
    const NfGlyph &n = st->g[static_cast<int>('n')], &l = st->g[static_cast<int>('l')];
    if (h.px || !n.px || !l.px) return;
    u8 *px = static_cast<u8 *>(calloc(static_cast<size_t>(kHW) * kMlItemH, 4));
    if (!px) return;
    for (const NfGlyph *g : {&n, &l})
        for (int y = 0; y < g->h; y++)
            for (int x = 0; x < g->w; x++) {
                // Each glyph is moved by its own offset to its place in the 32-row cell, so stem
                // and arch line up as they do in a word.
                const int dx = x + g->ox, dy = y + g->oy;
                if (dx < 0 || dy < 0 || dx >= kHW || dy >= kMlItemH) continue;
                const u8 *q = g->px + 4 * (y * g->w + x);
                u8 *d = px + 4 * (dy * kHW + dx);
                // Where the two overlap, the more opaque pixel wins, so a faint edge of one does
                // not eat into the other.
                if (q[3] > d[3]) memcpy(d, q, 4);
            }
    // The picture already holds cell positions, so the offsets stay at their reset values. The
    // spacing measures come from the n, the top row from the l and the bottom row from the n.
    h = NfGlyph{};
    h.px = px;
    h.w = kHW;
    h.h = kMlItemH;
    h.sw = n.sw;
    h.lent = n.lent;
    h.lb = n.lb;
    h.rb = n.rb;
    h.sy1 = n.sy1;
    h.sy0 = l.sy0;
}

// Letters stand on the e's baseline (descenders 3 rows lower), evenly spaced, in the style's own
// gradient.
void Settle(NfStyle *st) {
    // Without an e there is no baseline: shift and spacing are skipped, but the recolouring below
    // still runs.
    const NfGlyph &e = st->g[static_cast<int>('e')];
    if (e.px) {
        // Taken as a copy before the loop, which also visits the e itself; its own shift comes out
        // as 0.
        const int b = e.sy1;
        for (int c = kNfFirstChar; c <= kNfLastChar; c++) {
            NfGlyph &g = st->g[c];
            if (!g.px) continue;
            // With the baseline at 25, a g that ends at row 27 moves by 25 - 27 + 3 = 1 and ends
            // at 28; an a that ends at 24 also moves by 1 and ends at 25.
            const int d = b - g.sy1 + (strchr("gjpqy", c) ? kDescent : 0);
            g.oy = static_cast<s16>(g.oy + d);
            g.sy0 = static_cast<s16>(g.sy0 + d);
            g.sy1 = static_cast<s16>(g.sy1 + d);
            g.lb = g.rb = kItemBearing;
        }
    }
    for (int c = kNfFirstChar; c <= kNfLastChar; c++) {
        NfGlyph &g = st->g[c];
        if (!g.px) continue;
        for (int y = 0; y < g.h; y++) {
            // The ramp is indexed by the row in the cell after the shift, so this pass has to
            // follow the one above.
            const int row = y + g.oy;
            if (row < 0 || row >= st->rowH) continue;
            for (int x = 0; x < g.w; x++) {
                u8 *q = g.px + 4 * (y * g.w + x);
                // Alpha mixes outline and ramp and is itself kept: 255 gives the ramp colour and 0
                // the outline. With outline 0, ramp 200 and alpha 51 the result is 200 * 51 / 255
                // = 40.
                for (int k = 0; k < 3; k++)
                    q[k] = static_cast<u8>(st->outline[k] + (st->ramp[row][k] - st->outline[k]) * q[3] / 255);
            }
        }
    }
}

// Swaps bits 3 and 4 of an index: 9 becomes 17, 17 becomes 9, and 24 stays 24. Applied twice it
// gives the index back.
u32 Csm1(u32 k) { return (k & ~0x18u) | (k & 8) << 1 | (k & 16) >> 1; }
}  // namespace

std::mutex &ml_cutter_lock() { return sMlCutter; }
NfBuilder *ml_cutter() { return &sCutter; }

void ml_cutter_clear() { nf_builder_free(&sCutter); }

int ml_cutter_sheets(MlCtx *ctx, MlBuf screen, int part, int s, int want) {
    if (s < 0 || s >= kNfStyles) return 0;
    // The old sheets go before any check of the new file, so a return of 0 for a valid style
    // leaves it empty.
    for (u8 *&p : sCutter.sheet[s]) {
        free(p);
        p = nullptr;
    }
    sCutter.sheetCount[s] = 0;
    MlBuf file{};
    if (!ml_slice(ctx, screen, part, &file)) return 0;
    u32 count = 0;
    if (!ml_get32(file.p, file.n, 0, &count)) return 0;
    if (count > static_cast<u32>(kMlTableMax)) count = kMlTableMax;
    want = want < kNfSheetsMax ? want : kNfSheetsMax;
    int taken = 0;
    for (u32 i = 0; i < count && taken < want; i++) {
        int width = 0;
        // The width is looked up first, which spares decoding entries that cannot be sheets. Unfit
        // entries are skipped, so sheet numbers count the accepted ones and not the file's
        // entries.
        if (!ml_entry_width(file.p, file.n, static_cast<int>(i), &width) || width != kNfSheetW) continue;
        MlTex t{};
        if (ml_texture_palette(ctx, file.p, file.n, static_cast<int>(i), static_cast<int>(i), &t) != 1) continue;
        if (t.h > kNfSheetH || t.w != kNfSheetW) {
            ml_drop(ctx, t.rgba);
            continue;
        }
        // Each sheet has the full size and is zeroed, so a shorter texture leaves transparent rows
        // at the bottom.
        u8 *sheet = static_cast<u8 *>(calloc(kNfSheetBytes, 1));
        if (!sheet) {
            ml_drop(ctx, t.rgba);
            break;
        }
        memcpy(sheet, t.rgba, static_cast<size_t>(t.w) * t.h * 4);
        ml_drop(ctx, t.rgba);
        sCutter.sheet[s][taken++] = sheet;
    }
    sCutter.sheetCount[s] = taken;
    return taken;
}

int ml_item_pics(MlCtx *ctx, unsigned char *pictures[2]) {
    pictures[0] = pictures[1] = nullptr;
    if (!MenuTranslation_Ensure()) return 0;
    const char *line = MenuTranslation_MainOriginal(), *item = MenuTranslation_ItemOriginal();
    if (!line || !item || !*item || strlen(line) >= static_cast<size_t>(kMlMainLineMax)) return 0;
    std::vector<std::string> entries;
    // Empty entries are kept so that the names hold their places: "A||B" gives "A", "" and "B".
    // Entries past the fortieth are ignored.
    for (const char *p = line; static_cast<int>(entries.size()) < kMlMainEntriesMax;) {
        const char *bar = strchr(p, '|');
        entries.emplace_back(p, bar ? static_cast<size_t>(bar - p) : strlen(p));
        if (!bar) break;
        p = bar + 1;
    }
    // These pointers lead into the strings of entries, so that vector must not change or go away
    // before the builds are done.
    std::vector<const char *> names;
    for (const std::string &e : entries) names.push_back(e.c_str());
    const int n = static_cast<int>(names.size());
    ml_cutter_clear();
    MlBuf a{}, b{};
    // The order matters because each step needs the one before. A short count of sheets fails
    // here, while the second disc's path accepts a single sheet.
    bool ok = ml_screen(ctx, kMainFileA, kMainScreen, &a) && ml_screen(ctx, kMainFileB, kMainScreen, &b) &&
              ml_cutter_sheets(ctx, a, kStagePart, kNfStyleStage, kStageSheets) == kStageSheets &&
              ml_cutter_sheets(ctx, b, kMenuPart, 1, kMenuSheets) == kMenuSheets &&
              ml_cutter_sheets(ctx, b, kMenuPart + 1, 2, kMenuSheets) == kMenuSheets;
    const char *const *stages = ok ? MenuTranslation_StageNames() : nullptr;
    ok = ok && stages && style_build(&sCutter, kNfStyleStage, stages, kTrStageNames, kNfStageRowH);
    ok = ok && style_build(&sCutter, 1, names.data(), n, kBandH) && style_build(&sCutter, 2, names.data(), n, kBandH);
    if (ok) {
        style_lend(&sCutter, 1, kNfStyleStage);
        style_lend(&sCutter, 2, kNfStyleStage);
    }
    ok = ok && Compose(1, item, &pictures[0]) && Compose(2, item, &pictures[1]);
    // The composed pictures are blocks of their own and outlive the cutter's sheets and glyphs.
    ml_cutter_clear();
    if (!ok) FreePictures(pictures);
    return ok ? 1 : 0;
}

int MenuLabels_MainItem(const char *dataRoot, unsigned char *pictures[2]) {
    pictures[0] = pictures[1] = nullptr;
    MlCtx *ctx = ml_ctx_new();
    if (!ctx) return 0;
    int ok = 0;
    {
        std::lock_guard<std::mutex> lock(sMlCutter);
        ok = dataRoot && ml_read_one(ctx, dataRoot, ml_slot_of(kMainFileA), 0) == 0 &&
             ml_read_one(ctx, dataRoot, ml_slot_of(kMainFileB), 0) == 0 && ml_item_pics(ctx, pictures);
        if (!ok)
            Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                     "qor: main menu: the lettering of the PC's item was not made from the disc (%s)\n",
                     ctx->why[0] ? ctx->why : "its letters were not recognised");
    }
    ml_ctx_free(ctx);
    return ok;
}

// Draws title from the second disc's sheets: 1 with two pictures that the caller frees, else 0
// with both null.
int MenuLabels_KrvMainItem(const char *dataRoot, const char *title, unsigned char *pictures[2]) {
    pictures[0] = pictures[1] = nullptr;
    if (!dataRoot || !title) return 0;
    MlCtx *ctx = ml_ctx_new();
    if (!ctx) return 0;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(sMlCutter);
        ml_cutter_clear();
        MlBuf a{}, b{};
        // Runs once; a break from any step still reaches the clearing of the cutter below.
        do {
            if (!ReadSecondDisc(ctx, dataRoot, kMainFileA) || !ReadSecondDisc(ctx, dataRoot, kMainFileB)) break;
            if (!ml_screen(ctx, kMainFileA, kMainScreen, &a) || !ml_screen(ctx, kMainFileB, kMainScreen, &b) ||
                ml_cutter_sheets(ctx, a, kStagePart, kNfStyleStage, kStageSheets) < 1 || !nf_build_native(&sCutter)) {
                Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "krv lettering: stage unavailable\n");
                break;
            }
            const bool en = Port_GameProfileEnglish() != 0;
            const char *const *bands = en ? sEnBands : sEsBands;
            const int nBands = en ? kEnBands : kEsBands;
            bool styles = true;
            for (int s = 1; s <= 2 && styles; s++) {
                // Style 1 takes part 1 + 5 - 1 = 5, the normal lettering, and style 2 takes part
                // 6, the lit one.
                if (ml_cutter_sheets(ctx, b, s + kMenuPart - 1, s, kMenuSheets) < 1) {
                    styles = false;
                    break;
                }
                bool built = (en || PackSpanishBands(s)) && style_build(&sCutter, s, bands, nBands, kBandH);
                if (!built) {
                    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "krv lettering: menu unavailable %d\n", s - 1);
                    styles = false;
                    break;
                }
                // Lending comes before MakeH, which leaves an h alone if one is present by then.
                // Settle follows, so that the made h is also moved and recoloured before the text
                // is composed.
                style_lend(&sCutter, s, kNfStyleStage);
                MakeH(&sCutter.style[s]);
                Settle(&sCutter.style[s]);
                if (!Compose(s, title, &pictures[s - 1])) {
                    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "krv lettering: compose unavailable %d\n", s - 1);
                    styles = false;
                }
            }
            ok = styles;
        } while (false);
        ml_cutter_clear();
    }
    if (!ok) FreePictures(pictures);
    ml_ctx_free(ctx);
    return ok ? 1 : 0;
}

void MenuLabels_ItemPixels(const unsigned char *picture, const unsigned *palette, unsigned char *out) {
    int pr[256], pg[256], pb[256], pa[256];
    for (int j = 0; j < 256; j++) {
        pr[j] = static_cast<int>(palette[j] & 0xFF);
        pg[j] = static_cast<int>(palette[j] >> 8 & 0xFF);
        pb[j] = static_cast<int>(palette[j] >> 16 & 0xFF);
        pa[j] = static_cast<int>(palette[j] >> 24);
    }
    for (int i = 0; i < kMlItemPixels; i++) {
        const unsigned char *q = picture + 4 * i;
        // Scales alpha from 0..255 to the palette's 0..128: 255 gives 32767 / 255 = 128, and 128
        // gives 64.
        const int a = (q[3] * 128 + 127) / 255;
        long best = LONG_MAX;
        int pick = 0;
        for (int j = 0; j < 256; j++) {
            const long da = a - pa[j];
            // Alpha weighs heavily: between opaque colours, a red that is off by 10 costs 100,
            // while an alpha off by 3 costs 16 * 9 = 144.
            long cost = 16 * da * da;
            // Colour counts only if both pixel and entry are visible, and less the fainter they
            // are. The product stays below 25 million, within a 32-bit long.
            if (q[3] && pa[j]) {
                const long dr = q[0] - pr[j], dg = q[1] - pg[j], db = q[2] - pb[j];
                cost += (dr * dr + dg * dg + db * db) * (a < pa[j] ? a : pa[j]) / 128;
            }
            // The strict comparison keeps the lowest index among equal costs.
            if (cost < best) best = cost, pick = j;
        }
        out[i] = static_cast<unsigned char>(Csm1(static_cast<u32>(pick)));
    }
}

// Stores the pointers themselves, so the texts must outlive their use. Slots from count on become
// null, and null texts empties the whole set.
void MenuLabels_SetBandTextsForTest(int english, const char *const *texts, int count) {
    const char **to = english ? sEnBands : sEsBands;
    const int n = english ? kEnBands : kEsBands;
    for (int i = 0; i < n; i++) to[i] = texts && i < count ? texts[i] : nullptr;
}
