// The label catalogue as the renderer uses it: the cache file "labels.tsv" and the native list read
// into label records, the texture sizes they cover, the name styles, and the builder thread that
// makes a new catalogue and hands it over to the next poll.
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "menutext/menu_label.h"
#include "menutext/menu_text_state.h"
#include "port/core/env.h"
#include "port/menutext/menu_translation.h"

namespace {
// Loads the label list and the native list into the record table the renderer reads, with the
// texture sizes and name styles that go with them, and runs the build of a new list. A load goes
// from file bytes through the line parser and the text lookup into records; a line that fails is
// dropped alone and the rest still loads. The build runs on a detached thread and reports through
// one atomic state: 0 idle, 1 running, 2 finished. A poll that sees 2 takes the text lock, raises
// the catalogue epoch and tells the text layer.
enum : int {
    kColumns = 30,
    kHashDigits = 16,
    kColourMax = 0xFFFFFF,
    kColourDigits = 8,
    kRowHeightMax = 64,
    kTextureSideMax = 512,
    kTextureWidthMin = 8,
    kWidthMilliMin = 500,
    kWidthMilliMax = 2000,
    kOutlineMilliMax = 8000,
    kBevelMilliMax = 4000,
    kShadowMax = 3,
    kTwoLineRowMin = 18,
    kCapDrop = 7,               // a cap of half - 7 or more becomes half - 8
    kInfinityRow = 32,
    kInfinityWidth = 64,
    kInfinityBaselineMax = 64,
    kListBytesMax = 8 * 1024 * 1024,
    kMessageBytes = 240,
    kPathBytes = 2048,
    kNameStyleFields = 8,
    kSongRow = 32,
    kStageRow = 64,
    kStyleWidth = 512,
    kStyleMarginMax = 255,
};

// The one text whose baseline may lie below its own row; MenuLabels_ReadList compares whole texts
// with it.
const char kInfinity[] = "\xE2\x88\x9E";

// Under the text lock; the table is refilled once per take, the sizes only grow, the epoch only
// rises. Reset by MenuLabels_ResetForTest.
MenuLabelTable sLabels;
// Pairs: the width at 2k and the height at 2k + 1. A first width of 0 marks a list that
// overflowed.
int sSizes[2 * kLabelSizesMax];
int sSizeCount;
MenuLabel sNameStyles[kNameStyles];
std::atomic<unsigned> sCatalogEpoch;  // read without the lock by the texture keys
// The builder's hand-over: the thread writes sMakeResult, then sets sMake to 2 with release.
std::atomic<int> sMake;
// A plain int is enough: whoever reads 2 from sMake with acquire also sees the result written
// before it.
int sMakeResult = MENU_LABELS_MADE;
bool sOld;  // an older list was there when the build started
std::atomic<int> sThreads;  // builder threads still running (tests wait for them)
MenuLabelsMakeFn sMakeSeam;

// A strict field: digits only, no sign except where asked, no spaces.
bool Dec(const char *&p, const char *end, int &out) {
    // A minus is taken in any decimal field; the range checks of the callers refuse it where a
    // negative value makes no sense.
    bool neg = false;
    if (p < end && *p == '-') {
        neg = true;
        p++;
    }
    long v = 0;
    const char *start = p;
    while (p < end && *p >= '0' && *p <= '9' && p - start < 9) v = v * 10 + (*p++ - '0');
    // Refuses an empty field, such as a lone minus, and a tenth digit left over by the stop after
    // nine. So 999999999 is the largest value and fits an int.
    if (p == start || (p < end && *p >= '0' && *p <= '9')) return false;
    out = static_cast<int>(neg ? -v : v);
    return true;
}

// Reads 1 to maxDigits hex digits in either case and leaves p on the first byte after them. On
// failure out keeps its old value, though p may have moved.
bool Hex(const char *&p, const char *end, int maxDigits, unsigned long long &out) {
    unsigned long long v = 0;
    const char *start = p;
    while (p < end && p - start < maxDigits) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = v << 4 | static_cast<unsigned>(d);
        p++;
    }
    // A hex digit still waiting means the field is too long: a hash of 17 digits fails instead of
    // being cut to 16.
    if (p == start || (p < end && isxdigit(static_cast<unsigned char>(*p)))) return false;
    out = v;
    return true;
}

bool Tab(const char *&p, const char *end) {
    if (p >= end || *p != '\t') return false;
    p++;
    return true;
}

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The text rules: 1..255 bytes, no tab or CR, no control byte but one inner line feed.
bool TextOk(const char *t) {
    const size_t n = strlen(t);
    if (n == 0 || n > kLabelTextMax || t[0] == '\n' || t[n - 1] == '\n') return false;
    int feeds = 0;
    for (size_t i = 0; i < n; i++) {
        // Made unsigned so that the bytes of a UTF-8 sequence, 0x80 and above, are not taken for
        // control bytes.
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == '\n') feeds++;
        else if (c < ' ') return false;
    }
    return feeds <= 1;
}

// Finds the text to show and the original for an id. In the native list "@Start" carries its
// original in the id itself: the line "Start" is looked up and stands for itself when it has no
// translation. Other ids are catalogue keys and fail unless both texts exist.
int CatalogueTexts(const char *id, int native, const char **text, const char **original) {
    if (native && id[0] == '@') {
        *original = id + 1;
        const char *line = MenuTranslation_Line(id + 1);
        *text = line ? line : id + 1;
        return 1;
    }
    *text = MenuTranslation_Text(id);
    *original = MenuTranslation_Original(id);
    return *text && *original ? 1 : 0;
}

// Appends to out, so a caller that reuses the string clears it first. A file above 8 MiB is cut
// there and still counts as read; false means only that it could not be opened.
bool ReadFile(const char *path, std::string &out) {
    FILE *fp = fopen(path, "rb");
    if (!fp) return false;
    char buf[16384];
    size_t n;
    while (out.size() < kListBytesMax && (n = fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
    fclose(fp);
    // The size is tested before a block is read, so the last block can run past the limit.
    if (out.size() > kListBytesMax) out.resize(kListBytesMax);
    return true;
}

// Fills the built-in styles before a file is read, so a missing file or a refused line still
// leaves each kind with usable values.
void DefaultNameStyles() {
    for (int k = 0; k < kNameStyles; k++) {
        MenuLabel &s = sNameStyles[k];
        memset(&s, 0, sizeof s);
        s.width = s.rowWidth = kStyleWidth;
        s.outlineMilli = -1;
        s.shadow = 1;
        s.widthMilli = 1000;
        const bool stage = k == 2;
        s.height = s.rowHeight = stage ? kStageRow : kSongRow;
        s.cap = stage ? 21 : 16;
        s.baseline = stage ? 44 : 22;
        s.center = stage ? 1 : 0;
        s.margin = stage ? 8 : 4;
        // These are the purple and orange styles of the label build in hex: 0x460059 is the
        // outline 70, 0, 89.
        if (k == 0) {
            s.top = s.bottom = 0xCBCBCB;
            s.outline = s.outlineBottom = 0x460059;
        } else {
            s.top = 0xF4EF89;
            s.bottom = 0xD2684B;
            s.outline = s.outlineBottom = 0x2C151B;
        }
    }
}

long Millis(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// One build with its timing and log line; folders are copies owned by the caller.
void Make(const std::string &dataDir, const std::string &labelDir, bool old) {
    if (const char *slow = Port_GetEnv(Sw::TestLabelsSlow)) {
        const int ms = atoi(slow);
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // MenuLabels_Make puts the number of labels here after a good build and the reason after a
    // failed one; both go into the log line.
    char msg[kMessageBytes] = "";
    const auto t0 = std::chrono::steady_clock::now();
    const MenuLabelsMakeFn make = sMakeSeam ? sMakeSeam : MenuLabels_Make;
    sMakeResult = make(dataDir.c_str(), labelDir.c_str(), Port_GetEnv(Sw::MenuFontAnyDisc) ? 1 : 0, msg, sizeof msg);
    if (sMakeResult == MENU_LABELS_MADE) {
        fprintf(stderr, "qor: menu text: the list of labels was made from the disc (%s, %ld ms) in %s\n", msg,
                Millis(t0), labelDir.c_str());
    } else {
        fprintf(stderr, "qor: menu text: no list of labels was made: %s. %s\n", msg,
                old ? "The older list is used." : "The Menu font setting offers only \"Original\".");
    }
}
}  // namespace

// Reads one tab-separated line: the hash, 29 further columns, the label id and an optional quick
// hash. Returns 1 when the whole line was used up and the ranges hold. After a 0 the record and id
// may be half filled and must not be used.
int MenuLabels_ParseLine(const char *line, size_t len, MenuLabel *r, char id[kLabelIdBytes]) {
    const char *p = line, *end = line + len;
    memset(r, 0, sizeof *r);
    id[0] = 0;
    unsigned long long h = 0;
    if (!Hex(p, end, kHashDigits, h)) return 0;
    r->hash = h;
    // Columns 2 to 13. The order is that of the format string in the label build's Write, so both
    // have to change together.
    int *const ints[] = {&r->width, &r->height, &r->y, &r->rowHeight, &r->cap, &r->baseline, &r->center,
                         &r->margin, &r->widthMilli, &r->x, &r->rowWidth, &r->artWidth};
    for (int *v : ints)
        if (!Tab(p, end) || !Dec(p, end, *v)) return 0;
    // Columns 14 to 30 in file order: colours are hex, the rest decimal.
    struct Col {
        unsigned *colour;
        int *number;
    };
    const Col cols[] = {{&r->top, nullptr},         {&r->bottom, nullptr},     {&r->middleColor, nullptr},
                        {nullptr, &r->hasMiddle},   {&r->outline, nullptr},    {nullptr, &r->italic},
                        {nullptr, &r->outlineMilli}, {nullptr, &r->outerMilli}, {&r->outerColor, nullptr},
                        {nullptr, &r->shadow},      {&r->outlineBottom, nullptr}, {nullptr, &r->bevelMilli},
                        {&r->bevelLight, nullptr},  {&r->bevelDark, nullptr},  {nullptr, &r->depthMilli},
                        {nullptr, &r->midGradient}, {nullptr, &r->fontFace}};
    for (const Col &c : cols) {
        if (!Tab(p, end)) return 0;
        if (c.colour) {
            unsigned long long v = 0;
            // Eight digits may be read but the value has to fit 24 bits: 00ffffff passes, ff000000
            // does not.
            if (!Hex(p, end, kColourDigits, v) || v > kColourMax) return 0;
            *c.colour = static_cast<unsigned>(v);
        } else if (!Dec(p, end, *c.number)) {
            return 0;
        }
    }
    if (!Tab(p, end)) return 0;
    const char *idStart = p;
    while (p < end && *p != '\t' && *p != '\r' && *p != '\n') p++;
    const size_t idLen = static_cast<size_t>(p - idStart);
    // The id needs a byte for its terminating zero, so kLabelIdBytes - 1 is the longest one.
    if (idLen == 0 || idLen >= kLabelIdBytes) return 0;
    memcpy(id, idStart, idLen);
    id[idLen] = 0;
    // A line that ends after the id is still valid; quick then stays 0 from the memset.
    if (p < end && *p == '\t') {
        p++;
        if (!Hex(p, end, kHashDigits, h)) return 0;
        r->quick = h;
    }
    if (p < end && *p == '\r') p++;  // a list saved by a Windows editor
    if (p != end) return 0;
    const int w = r->width;
    // A row of this size may have its baseline as low as 64: the infinity cell of the battle timer
    // is 32 high with its baseline at 38. The text is not known yet, so MenuLabels_ReadList checks
    // that part.
    const bool infinityRow = r->rowHeight == kInfinityRow && r->rowWidth == kInfinityWidth;
    // The width must be a power of two: w & (w - 1) is 0 for 256 but 256 for 384. The row has to
    // lie inside the texture, and a row taller than the texture fails because the upper limit of y
    // turns negative. Twice the margin must leave at least one texel of the row.
    const bool ok = In(w, kTextureWidthMin, kTextureSideMax) && (w & (w - 1)) == 0 &&
                    In(r->height, 1, kTextureSideMax) && In(r->rowHeight, 1, kRowHeightMax) &&
                    In(r->y, 0, r->height - r->rowHeight) && In(r->cap, 1, kRowHeightMax) &&
                    In(r->baseline, 0, infinityRow ? kInfinityBaselineMax : r->rowHeight) && r->rowWidth >= 1 &&
                    r->margin >= 0 && 2 * r->margin < r->rowWidth && In(r->widthMilli, kWidthMilliMin, kWidthMilliMax) &&
                    In(r->x, 0, w - r->rowWidth) && In(r->artWidth, 0, r->rowWidth) && In(r->hasMiddle, 0, 1) &&
                    In(r->italic, 0, 1) && In(r->outlineMilli, -1, kOutlineMilliMax) &&
                    In(r->outerMilli, 0, kOutlineMilliMax) && In(r->shadow, 0, kShadowMax) &&
                    In(r->bevelMilli, 0, kBevelMilliMax) && In(r->depthMilli, 0, kOutlineMilliMax) &&
                    In(r->midGradient, 0, 1) && In(r->fontFace, 0, 1);
    return ok ? 1 : 0;
}

// Appends the valid lines of a list to t, which keeps what it already holds: the native list is
// added behind the main one this way. Stops when the table is full.
void MenuLabels_ReadList(const char *bytes, size_t size, int native, MenuLabelTextFn texts, MenuLabelTable *t) {
    size_t at = 0;
    while (at < size && t->count < kLabelsMax) {
        const char *nl = static_cast<const char *>(memchr(bytes + at, '\n', size - at));
        const size_t len = nl ? static_cast<size_t>(nl - (bytes + at)) : size - at;
        const char *line = bytes + at;
        // Steps over the line feed too. After a last line without one this is size + 1, which also
        // ends the loop.
        at += len + 1;
        // A longer line is skipped whole, not read on as another line.
        if (len == 0 || len >= kLabelLineBytes - 1 || line[0] == '#') continue;
        MenuLabel r;
        char id[kLabelIdBytes];
        if (!MenuLabels_ParseLine(line, len, &r, id)) continue;
        const char *text = nullptr, *original = nullptr;
        if (!texts(id, native, &text, &original) || !text || !original || !TextOk(text)) continue;
        // The parser admitted the low baseline by the row's size alone; here the text decides.
        if (r.baseline > r.rowHeight && strcmp(text, kInfinity) != 0) continue;
        const char *feed = strchr(text, '\n');
        if (!feed) {
            // The art width was measured on the original lettering, so it means nothing once the
            // text differs.
            if (strcmp(text, original) != 0) r.artWidth = 0;
            snprintf(r.text, sizeof r.text, "%s", text);
            t->rec[t->count++] = r;
            continue;
        }
        // A text of two lines takes two records in a band at least 18 high. Without the room it is
        // dropped whole, so half a label does not appear.
        if (r.rowHeight < kTwoLineRowMin || t->count > kLabelsMax - 2) continue;
        const int half = r.rowHeight / 2;
        MenuLabel lines[2] = {r, r};
        for (int k = 0; k < 2; k++) {
            MenuLabel &l = lines[k];
            l.y = r.y + k * half;
            l.rowHeight = half;
            // Keeps a gap between the two lines. A row of 32 gives half 16, so a cap of 9 or more
            // becomes 8 and the baseline (16 + 8) / 2 = 12, counted from the top of each half.
            if (r.cap >= half - kCapDrop) l.cap = half - kCapDrop - 1;
            l.baseline = (half + l.cap) / 2;
            l.artWidth = 0;
        }
        snprintf(lines[0].text, sizeof lines[0].text, "%.*s", static_cast<int>(feed - text), text);
        snprintf(lines[1].text, sizeof lines[1].text, "%s", feed + 1);
        if (lines[0].cap < 1) continue;
        t->rec[t->count++] = lines[0];
        t->rec[t->count++] = lines[1];
    }
}

// Adds each new pair of width and height once; sizes of earlier loads stay in the list.
void MenuLabels_AddSizes(const MenuLabelTable *t) {
    for (int i = 0; i < t->count; i++) {
        const int w = t->rec[i].width, h = t->rec[i].height;
        bool known = false;
        for (int k = 0; k < sSizeCount && !known; k++) known = sSizes[2 * k] == w && sSizes[2 * k + 1] == h;
        if (known) continue;
        if (sSizeCount < kLabelSizesMax) {
            sSizes[2 * sSizeCount] = w;
            sSizes[2 * sSizeCount + 1] = h;
            sSizeCount++;
        } else {
            // The parser refuses widths below 8, so a 0 cannot be a real size and serves as the
            // mark.
            sSizes[0] = 0;  // too many sizes to tell label textures by size
        }
    }
}

// Sets the defaults, then lets each valid line replace the style of its kind; a later line for the
// same kind wins. Five decimal fields (kind, cap, baseline, margin, width in thousandths) come
// before three hex colours. Null bytes leave the defaults alone.
void MenuLabels_ReadNameStyles(const char *bytes, size_t size) {
    DefaultNameStyles();
    size_t at = 0;
    while (bytes && at < size) {
        const char *nl = static_cast<const char *>(memchr(bytes + at, '\n', size - at));
        const size_t len = nl ? static_cast<size_t>(nl - (bytes + at)) : size - at;
        const char *p = bytes + at, *end = p + len;
        at += len + 1;
        long v[kNameStyleFields];
        int n = 0;
        bool ok = true;
        while (ok) {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) p++;
            if (p == end) break;
            if (n == kNameStyleFields) {
                ok = false;
                break;
            }
            unsigned long long x = 0;
            int d = 0;
            if (n >= 5) ok = Hex(p, end, kColourDigits, x) && x <= kColourMax;
            else ok = Dec(p, end, d);
            if (ok && p < end && *p != ' ' && *p != '\t' && *p != '\r') ok = false;
            v[n] = n >= 5 ? static_cast<long>(x) : d;
            n++;
        }
        // Heading lines with '#' end here because their first field is no number, blank lines
        // because they have no fields.
        if (!ok || n != kNameStyleFields) continue;
        const long kind = v[0];
        if (kind < 0 || kind >= kNameStyles) continue;
        const int row = kind == 2 ? kStageRow : kSongRow;
        if (!In(static_cast<int>(v[1]), 1, row) || v[2] < 0 || v[2] > row || v[3] < 0 || v[3] > kStyleMarginMax ||
            !In(static_cast<int>(v[4]), kWidthMilliMin, kWidthMilliMax))
            continue;
        // The row size, centring and shadow are not in the file and keep their defaults.
        MenuLabel &s = sNameStyles[kind];
        s.cap = static_cast<int>(v[1]);
        s.baseline = static_cast<int>(v[2]);
        s.margin = static_cast<int>(v[3]);
        s.widthMilli = static_cast<int>(v[4]);
        s.top = static_cast<unsigned>(v[5]);
        s.bottom = static_cast<unsigned>(v[6]);
        s.outline = s.outlineBottom = static_cast<unsigned>(v[7]);
    }
}

// Rebuilds the table from both lists, adds their sizes and reads the name styles. A missing file
// is not an error: without any list the count is 0. Returns the number of records.
int MenuLabels_LoadLocked(const char *labelDir) {
    sLabels.count = 0;
    char path[kPathBytes];
    std::string bytes;
    snprintf(path, sizeof path, "%s/labels.tsv", labelDir);
    if (ReadFile(path, bytes)) MenuLabels_ReadList(bytes.data(), bytes.size(), 0, CatalogueTexts, &sLabels);
    if (MenuTranslation_NativeLabelsPath(path, sizeof path)) {
        bytes.clear();
        if (ReadFile(path, bytes)) MenuLabels_ReadList(bytes.data(), bytes.size(), 1, CatalogueTexts, &sLabels);
    }
    MenuLabels_AddSizes(&sLabels);
    bytes.clear();
    snprintf(path, sizeof path, "%s/name-styles.tsv", labelDir);
    bool styles = ReadFile(path, bytes);
    // The second name is tried when the first cannot be opened; an empty name-styles.tsv counts as
    // found and gives the defaults.
    if (!styles) {
        snprintf(path, sizeof path, "%s/song-styles.tsv", labelDir);
        styles = ReadFile(path, bytes);
    }
    MenuLabels_ReadNameStyles(styles ? bytes.data() : nullptr, styles ? bytes.size() : 0);
    fprintf(stderr, "qor: menu text: %d labels from %s\n", sLabels.count, labelDir);
    return sLabels.count;
}

const MenuLabel *MenuLabels_TableLocked(int *count) {
    *count = sLabels.count;
    return sLabels.rec;
}

const int *MenuLabels_SizesLocked(int *count) {
    *count = sSizeCount;
    return sSizes;
}

const MenuLabel *MenuLabels_NameStyleLocked(int kind) {
    return kind >= 0 && kind < kNameStyles ? &sNameStyles[kind] : nullptr;
}

unsigned MenuLabels_EpochLocked() { return sCatalogEpoch.load(); }
unsigned MenuLabels_Epoch() { return sCatalogEpoch.load(std::memory_order_acquire); }

// Starts one build. On the usual path a thread does it and a later poll takes the result; on the
// quick path, or when no thread can be started, the build runs here and its result is taken before
// the return.
void MenuLabels_StartLocked(const char *dataDir, const char *labelDir, bool old) {
    // Copies, because the detached thread can outlive the strings of the caller.
    const std::string data = dataDir, labels = labelDir;
    sOld = old;
    // The test switch for a slow build wins over the others and keeps the build on its thread.
    const bool quick = !Port_GetEnv(Sw::TestLabelsSlow) && (Port_GetEnv(Sw::PadPlay) || Port_GetEnv(Sw::PadRec) ||
                                                           Port_GetEnv(Sw::PadTable) || Port_GetEnv(Sw::SyncTest));
    if (!quick) {
        // Set before the thread exists; set afterwards, this 1 could overwrite the thread's 2 and
        // the result would never be taken.
        sMake = 1;
        sThreads++;
        try {
            std::thread([data, labels, old] {
                Make(data, labels, old);
                sMake.store(2, std::memory_order_release);
                // Counted down after the state is published, so a test that waits for 0 has also
                // waited for that store.
                sThreads--;
            }).detach();
            return;
        } catch (const std::system_error &) {
            sThreads--;
            sMake = 0;  // no thread: build here
        }
    }
    // Recorded and replayed runs must see the same lettering from their first frame.
    Make(data, labels, old);
    MenuLabels_TakeLocked();
}

int MenuLabels_MakeState() { return sMake.load(std::memory_order_acquire); }

// Takes a finished build: back to idle, a new epoch, then word to the text layer. The list counts
// as usable unless the build failed and no older list was there.
void MenuLabels_TakeLocked() {
    sMake = 0;
    sCatalogEpoch++;
    MenuText_LabelsTakenLocked(sMakeResult != MENU_LABELS_FAILED || sOld);
}

void MenuLabels_Poll() {
    if (sMake.load(std::memory_order_acquire) != 2) return;
    MenuTextLock g;
    // Tested again under the lock, since another caller may have taken the result after the first
    // test.
    if (sMake.load() == 2) MenuLabels_TakeLocked();
}

void MenuLabels_MakeSeamForTest(MenuLabelsMakeFn fn) { sMakeSeam = fn; }

void MenuLabels_SetMakeStateForTest(int state) { sMake = state; }

void MenuLabels_ResetForTest() {
    // Waits at most 10 seconds (1000 turns of 10 ms), so that a builder thread still running does
    // not write into the fields reset below.
    for (int i = 0; i < 1000 && sThreads.load() > 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sLabels.count = 0;
    sSizeCount = 0;
    memset(sSizes, 0, sizeof sSizes);
    DefaultNameStyles();
    sMake = 0;
    sMakeResult = MENU_LABELS_MADE;
    sOld = false;
}
