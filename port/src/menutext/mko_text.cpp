// The online-menu text lines: each distinct text and kind is measured once into one of 128 slots
// and rendered when the renderer sees its version change; slots no longer asked for are reused.
// A line asked for again in the frame that last asked for it keeps the time of that first ask, so
// the screens' many asks of a held line cost no clock read.
#include "menutext/mko_text.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "port/gs/gs_entry.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_text_lines.h"
#include "port/menutext/menu_translation.h"

namespace {
enum : int {
    kKindLarge = 0,
    kKindSmall = 1,
    kKindHeading = 2,
    kTextMax = kMkoTextBytes - 1,
    kSideStop = 16383,      // sizes double while below this
    kAgeMs = 999,           // a slot is reused after more than this
    kAgeFrames = 2,         // and more than this many GS frames
    kMilli = 1000,
};
// Only the large and small kinds have entries. A heading gets its cap and pad from
// MenuText_HeadingMeasure and has outline 0, so kKindHeading must not index these tables.
constexpr int kCap[2] = {80, 48}, kPad[2] = {5, 4}, kOutline[2] = {3, 2};
constexpr u32 kWhite = 0x00FFFFFFu;

struct MkoLine {
    char text[kMkoTextBytes];
    size_t length;
    int kind;
    u32 generation;
    u32 version;  // 0: free slot
    u64 askedMs;
    u32 askedFrame;
    int advance, w, h, base, pad, cap, outline;
};

// Process lifetime, under sLock: the lines and the version counter.
std::mutex sLock;
MkoLine sLines[kMkoLines];
// One counter serves all slots, so a slot handed to a new line gets a version its former line did
// not have, short of a full 32-bit wrap.
u32 sVersion;
long long sNowForTest = -1;
MkoTextVersionFn sVersionSeam;
MkoTextPixelsFn sPixelsSeam;
const auto sStart = std::chrono::steady_clock::now();

u64 NowMs() {
    if (sNowForTest >= 0) return static_cast<u64>(sNowForTest);
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sStart).count());
}

// Doubles `first` until it reaches v: 200 from 1 gives 256, and 128 stays 128. The doubling ends
// at 16384 at the latest.
u32 Pow2From(int v, u32 first) {
    u32 p = first;
    while (p < static_cast<u32>(v) && p < kSideStop) p *= 2;
    return p;
}

// `text` of `n` bytes (already cut to kTextMax).
bool SameText(const MkoLine &l, const char *text, size_t n) { return l.length == n && memcmp(l.text, text, n) == 0; }

// Measures a line anew under the current generation: a new version either way.
bool Measure(MkoLine &l, u32 generation) {
    // Stored even when the measuring fails, so a line that cannot be measured is not tried again
    // until the generation changes.
    l.generation = generation;
    // A wrapped counter skips 0, which would mark the slot as free.
    if (++sVersion == 0) sVersion = 1;
    l.version = sVersion;
    if (l.kind == kKindHeading) {
        l.advance = MenuText_HeadingMeasure(l.text, &l.cap, &l.w, &l.h, &l.base, &l.pad);
        l.outline = 0;
    } else {
        l.pad = kPad[l.kind], l.cap = kCap[l.kind], l.outline = kOutline[l.kind];
        l.advance = MenuText_LineMeasure(MENU_TEXT_LINE_MENU, l.text, l.cap, l.pad, &l.w, &l.h, &l.base);
    }
    return l.advance > 0;
}

const char *Translated(const char *text) {
    const char *t = MenuTranslation_Line(text);
    return t ? t : text;
}

// Translates first, outside the lock, then looks for a slot holding the same kind and bytes, and
// otherwise takes over a spare one. Returns the id, or -1 for null or empty text, an unknown kind,
// a failed measurement or no spare slot.
int TextId(const char *text, int kind, bool translate) {
    if (!text) return -1;
    if (translate) text = PortOnline_Text(text);
    const u32 generation = MenuText_LineGeneration();
    const u32 frame = gGsFrame;
    if (!*text || kind < 0 || kind > kKindHeading) return -1;
    if (translate) text = Translated(text);
    const size_t n = strnlen(text, kTextMax);
    std::lock_guard<std::mutex> g(sLock);
    for (int i = 0; i < kMkoLines; i++) {
        MkoLine &l = sLines[i];
        // The version test comes first because a cleared slot reads as kind 0 with an empty text.
        if (!l.version || l.kind != kind || !SameText(l, text, n)) continue;
        if (l.askedFrame != frame) l.askedMs = NowMs(), l.askedFrame = frame;
        // Measured under an older generation: the slot and id stay, but the new version makes the
        // renderer draw it again.
        if (l.generation != generation && !Measure(l, generation)) return -1;
        return l.advance >= 1 ? i + kMkoFirstId : -1;
    }
    // Not held: the first free slot, or the first no longer asked for.
    const u64 now = NowMs();
    int spare = -1;
    for (int i = 0; i < kMkoLines && spare < 0; i++) {
        const MkoLine &l = sLines[i];
        // Both ages must pass. A line last asked for at frame 100 and 5000 ms can go at frame 103
        // and 6000 ms (3 > 2, 1000 > 999), while one long stall of a single frame drops nothing.
        // The unsigned differences stay right when the frame counter wraps.
        if (!l.version || (frame - l.askedFrame > kAgeFrames && now - l.askedMs > kAgeMs)) spare = i;
    }
    if (spare < 0) return -1;
    MkoLine &l = sLines[spare];
    // Clearing the whole slot also supplies the terminator, since memcpy below brings none.
    l = MkoLine{};
    memcpy(l.text, text, n);
    l.length = n;
    l.kind = kind, l.askedMs = now, l.askedFrame = frame;
    // A failed line keeps its slot, so the next ask finds it and returns -1 without measuring
    // again.
    return Measure(l, generation) ? spare + kMkoFirstId : -1;
}

// Gives the advance in thousandths of the kind's kCap value: 200 at cap 80 gives 2500. It takes no
// slot, and headings give 0.
int TextMeasure(const char *text, int kind, bool translate) {
    if (!text || (kind != kKindLarge && kind != kKindSmall)) return 0;
    if (translate) text = Translated(PortOnline_Text(text));
    int w = 0, h = 0, base = 0;
    const int advance = MenuText_LineMeasure(MENU_TEXT_LINE_MENU, text, kCap[kind], 0, &w, &h, &base);
    return advance * kMilli / kCap[kind];
}
}  // namespace

int PortMko_TextId(const char *text, int kind) { return TextId(text, kind, true); }
int PortMko_TextIdLiteral(const char *text, int kind) { return TextId(text, kind, false); }
int PortMko_TextMeasure(const char *text, int kind) { return TextMeasure(text, kind, true); }
int PortMko_TextMeasureLiteral(const char *text, int kind) { return TextMeasure(text, kind, false); }
unsigned PortMko_TextGeneration() { return MenuText_LineGeneration(); }

int PortMko_TextItems(int id, int items[kPortMkoTextItems]) {
    if (!items) return 0;
    for (int i = 0; i < kPortMkoTextItems; i++) items[i] = 0;
    if (id < kMkoFirstId || id >= kMkoFirstId + kMkoLines) return 0;
    int kind, advance, w, h, base, pad, cap;
    {
        std::lock_guard<std::mutex> g(sLock);
        const MkoLine &l = sLines[id - kMkoFirstId];
        kind = l.kind, advance = l.advance, w = l.w, h = l.h, base = l.base, pad = l.pad, cap = l.cap;
    }
    // A cleared slot has cap 0, so this also keeps the division below from dividing by zero.
    if (!cap) return 0;
    const bool heading = kind == kKindHeading;
    // Plain lines report the power-of-two size that MkoText_Texture pads them to, headings their
    // own. A width of 300 at cap 80 becomes 512, then 512 * 1000 / 80 = 6400.
    const int raw[kPortMkoTextItems] = {advance, heading ? w : static_cast<int>(Pow2From(w, 1)),
                                        heading ? h : static_cast<int>(Pow2From(h, 1)), base, pad};
    for (int i = 0; i < kPortMkoTextItems; i++)
        items[i] = static_cast<int>(static_cast<long long>(raw[i]) * kMilli / cap);
    return 1;
}

int PortMko_TextInfo(int id, int item) {
    int items[kPortMkoTextItems];
    return PortMko_TextItems(id, items) && item >= 0 && item < kPortMkoTextItems ? items[item] : 0;
}

unsigned MkoText_Version(unsigned id) {
    if (sVersionSeam) return sVersionSeam(id);
    if (id < kMkoFirstId || id >= kMkoFirstId + kMkoLines) return 0;
    std::lock_guard<std::mutex> g(sLock);
    return sLines[id - kMkoFirstId].version;
}

u32 *MkoText_Texture(const u8 *cov, int lw, int lh, int r, u32 *outW, u32 *outH) {
    if (!cov || lw < 1 || lh < 1) return nullptr;
    // Starting at 2 for two or more rows gives the same C as Pow2From(lh, 1), so the height agrees
    // with PortMko_TextItems.
    const u32 W = Pow2From(lw, 1), C = lh < 2 ? 1 : Pow2From(lh, 2);
    auto *px = static_cast<u32 *>(malloc(static_cast<size_t>(W) * 2 * C * sizeof(u32)));
    if (!px) return nullptr;
    for (size_t i = 0; i < static_cast<size_t>(W) * 2 * C; i++) px[i] = kWhite;
    // Maps 0..255 to 0..128: 255 gives 128, 128 gives 64, and 1 still gives 1, so faint coverage
    // does not vanish.
    auto alpha = [](int a) { return static_cast<u32>((a * 128 + 127) / 255) << 24 | kWhite; };
    for (int y = 0; y < lh; y++)
        for (int x = 0; x < lw; x++) {
            px[static_cast<size_t>(y) * W + x] = alpha(cov[static_cast<size_t>(y) * lw + x]);
            int m = 0;
            for (int dy = -r; dy <= r && m < 255; dy++)
                for (int dx = -r; dx <= r && m < 255; dx++) {
                    const int sx = x + dx, sy = y + dy;
                    // r * (r + 1) makes a rounder disc than r * r: for r = 3 the limit is 12,
                    // which takes in (3, 1) at 10 and leaves out (3, 2) at 13. The outline ends at
                    // the coverage's edge, so room for it must be inside the coverage.
                    if (sx < 0 || sy < 0 || sx >= lw || sy >= lh || dx * dx + dy * dy > r * (r + 1)) continue;
                    m = std::max<int>(m, cov[static_cast<size_t>(sy) * lw + sx]);
                }
            px[static_cast<size_t>(C + y) * W + x] = alpha(m);
        }
    *outW = W;
    *outH = 2 * C;
    return px;
}

unsigned char *MkoText_Pixels(unsigned id, unsigned *version, unsigned *width, unsigned *height) {
    if (sPixelsSeam) return sPixelsSeam(id, version, width, height);
    if (id < kMkoFirstId || id >= kMkoFirstId + kMkoLines) return nullptr;
    MkoLine l;
    {
        std::lock_guard<std::mutex> g(sLock);
        // Copied so the slow rendering runs without the lock. If the slot changes meanwhile, the
        // version handed back is still that of the text drawn.
        l = sLines[id - kMkoFirstId];
    }
    // Set before the checks, so a caller learns the version of a line that has nothing to draw
    // too.
    if (version) *version = l.version;
    if (!l.version || l.advance < 1 || !width || !height) return nullptr;
    int w = 0, h = 0, base = 0;
    if (l.kind == kKindHeading) {
        unsigned char *px = MenuText_HeadingRender(l.text, &w, &h);
        // A picture of another size than the measured one would not fit the numbers
        // PortMko_TextItems gave out, so it is dropped.
        if (px && w == l.w && h == l.h) {
            *width = static_cast<unsigned>(w), *height = static_cast<unsigned>(h);
            return px;
        }
        free(px);
        return nullptr;
    }
    unsigned char *cov = MenuText_LineRender(MENU_TEXT_LINE_MENU, l.text, l.cap, l.pad, &w, &h, &base);
    u32 *px = cov && w == l.w && h == l.h ? MkoText_Texture(cov, w, h, l.outline, width, height) : nullptr;
    free(cov);
    return reinterpret_cast<unsigned char *>(px);
}

void MkoText_SetNowForTest(long long ms) { sNowForTest = ms; }

void MkoText_SeamForTest(MkoTextVersionFn version, MkoTextPixelsFn pixels) {
    sVersionSeam = version;
    sPixelsSeam = pixels;
}

// The test clock and the seams keep their settings.
void MkoText_ResetForTest() {
    std::lock_guard<std::mutex> g(sLock);
    for (MkoLine &l : sLines) l = MkoLine{};
    sVersion = 0;
}
