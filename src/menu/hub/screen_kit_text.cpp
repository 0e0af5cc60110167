// The screen kit's text: large outlined gradient text, headings and message lines placed from the
// text service's rendered lines (two white layers, fill over outline, coloured by the sprite
// tint), pad-button icons, the footer's prompt row, and the string and list-cursor helpers.
#include <array>
#include <cstring>

#include "screen_kit_private.h"
#include "sys/pad.h"

namespace {

enum : int { kKindLarge = 0, kKindMessage = 1, kKindHeading = 2 };
enum : int { kInfoAdvance = 0, kInfoWidth = 1, kInfoHeight = 2, kInfoBaseline = 3, kInfoPadding = 4, kLineItems = 5 };
constexpr int kMenuScreenHub = 52;
constexpr int kWideAspectMilli = 2000;
constexpr int kFillBands = 3;

constexpr f32 kMilli = F32(0x447A0000);  // metrics are thousandths of the line's font size
// Large text: a line of scale 1 is 27.5 units tall, its cap 0.49 of that, its baseline 0.744 down.
constexpr f32 kCell = F32(0x41DC0000);          // 27.5
constexpr f32 kCellUp = F32(0xC1DC0000);        // -27.5
constexpr f32 kCapOfCell = F32(0x3EFAE147);     // 0.49
constexpr f32 kBaseOfCell = F32(0x3F3E76C8);    // 0.744
constexpr f32 kCentreOfCell = F32(0x3EFF7CED);  // 0.499
constexpr f32 kMinFit = F32(0x3F199999);        // 0.6: the tightest squeeze
// In the menu phase small text on the online hub, and all text on very wide screens, grows.
constexpr f32 kHubSmallBelow = F32(0x3F599999);  // 0.85
constexpr f32 kHubRaise = F32(0x3DCCCCCC);       // 0.1 of a cell up
constexpr f32 kWideRaise = F32(0x3DA3D70A);      // 0.08 of a cell up
constexpr f32 kGrow = F32(0x3F999999);           // 1.2
constexpr f32 kDiagonal = F32(0x3F34FDF3);       // 0.707
// Message lines: cap 11.5 per unit of scale, baseline 18.25 down.
constexpr f32 kMsgCap = F32(0x41380000);   // 11.5
constexpr f32 kMsgBase = F32(0x41920000);  // 18.25
constexpr u32 kMsgOutline = 0x281410;      // dark blue
constexpr u32 kMsgFill = 0xFFFFFFFF;
// Headings are drawn whole, at half brightness (the picture holds its colours).
constexpr u32 kHeadingTint = 0x7F7F7F;
// The prompt row: icons 19 tall from y 415.5, labels 5 after the icon and 11 before the next.
constexpr f32 kPromptIcon = F32(0x41980000);          // 19
constexpr f32 kPromptIconMid = F32(0x43D48000);       // 425
constexpr f32 kPromptLabelBase = F32(0x43D76000);     // 430.75
constexpr f32 kPromptGapAfterIcon = F32(0x40A00000);  // 5
constexpr f32 kPromptStride = F32(0x41800000);        // 16: both gaps
constexpr f32 kPromptRowEnd = F32(0x43EB0000);        // 470

struct Style {
    u32 top, bottom, line;
};
constexpr Style kStyleDefault = {0x80FFFFFF, 0x80FFD8E4, 0x80641440};  // white, lavender, dark purple
constexpr Style kStyles[6] = {
    kStyleDefault,
    {0x80B8ECFF, 0x803094FF, 0x8008245C},  // 1 light yellow, orange, dark brown
    kStyleDefault,
    {0x80FFFCD0, 0x80FFE070, 0x80502808},  // 3 pale cyan, light blue, dark blue
    {0x80D4C8C8, 0x80AC9898, 0x80443030},  // 4 greys
    {0x80C0FFD8, 0x8050E860, 0x80104008},  // 5 pale green, green, dark green
};

// Art of each button kind in the console glyph set and in the other one.
constexpr s32 kButtonArt[8][2] = {
    {MKO_BTN_CROSS, MKO_BTN_XBOX_A},        {MKO_BTN_SQUARE, MKO_BTN_XBOX_X},   {MKO_BTN_TRIANGLE, MKO_BTN_XBOX_Y},
    {MKO_BTN_LEFTRIGHT, MKO_BTN_LEFTRIGHT}, {MKO_BTN_CIRCLE, MKO_BTN_XBOX_B},   {MKO_BTN_CROSS, MKO_BTN_CROSS},
    {MKO_BTN_CROSS, MKO_BTN_CROSS},         {MKO_BTN_START, MKO_BTN_XBOX_MENU},
};

// The first pad's repeat mask: each direction from the d-pad and its second source.
constexpr u32 kRepeatDown = 0x800004, kRepeatUp = 0x1000008, kRepeatRight = 0x400002, kRepeatLeft = 0x200001;

enum : int { kPrompts = 6, kPromptLabelBytes = 96, kTrBytes = 512 };

// Frame lifetime (filled anew each frame by the screen that draws it): the prompt list, labels
// copied so that a caller's buffer may change before the row is drawn.
s32 sPsPromptKind[kPrompts];
char sPsPromptLabel[kPrompts][kPromptLabelBytes];
s32 sPsPromptCount;
// Process lifetime: the last translated source text of Ps_Copy and Ps_Cat.
char sPsTr[kTrBytes];

const PsNeighbours &N() { return Ps_N(); }

f32 Narrow() { return N().menuTextNarrow(); }

f32 AlignedX(f32 x, f32 w) {
    const s32 a = Ps_AlignNow();
    if (a == 2) return x - w;
    if (a == 1) return x - w * kHalf;
    return x;
}

// Bytes of `s` to keep within `room`, not splitting a UTF-8 sequence.
size_t CutAt(const char *s, size_t len, size_t room) {
    if (len <= room) return len;
    size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
    return n;
}

void MessageLayers(s32 id, f32 x, f32 y, f32 scale, s32 alpha) {
    if (id < 0) return;
    const f32 cap = scale * kMsgCap, base = y + scale * kMsgBase;
    Ps_Line(id, x, base, cap, kOne, kMsgFill, kMsgFill, kMsgOutline, 0, alpha);
    Ps_Line(id, x, base, cap, kOne, kMsgFill, kMsgFill, kMsgOutline, 1, alpha);
}

f32 MessageWidth(int measure, f32 scale) {
    return scale * (f32::fromInt(measure) / kMilli * kMsgCap) * kPsSquare * Narrow();
}

}  // namespace

// ---- text ----

namespace {
// A line's items (textInfo's 0 to 4, thousandths of its font size), asked of the text service in
// one lookup where it has one.
struct LineItems {
    int v[kLineItems];
};
LineItems ItemsOf(s32 id) {
    LineItems it{};
    if (N().textItems) N().textItems(id, it.v);
    else
        for (int k = 0; k < kLineItems; k++) it.v[k] = N().textInfo(id, k);
    return it;
}

// A line's placement at one cap height and fit.
struct LineMetrics {
    f32 pad, width, baseline, height;
};

LineMetrics MeasureLine(const LineItems &it, f32 cap, f32 fit, f32 narrow) {
    const f32 k = cap / kMilli;
    const f32 kx = k * fit * kPsSquare * narrow;
    return {kx * f32::fromInt(it.v[kInfoPadding]), kx * f32::fromInt(it.v[kInfoWidth]),
            k * f32::fromInt(it.v[kInfoBaseline]), k * f32::fromInt(it.v[kInfoHeight])};
}

// The fill's bands: each one's top and bottom share of the height, the picture's rows they take
// and the share its colour mixes at.
struct Band {
    f32 t0, t1, v0, v1, mix;
};
Band BandAt(s32 b, f32 n) {
    const f32 t0 = f32::fromInt(b) / n, t1 = f32::fromInt(b + 1) / n;
    return {t0, t1, kHalf * t0, kHalf * t1, (f32::fromInt(b) + kHalf) / n};
}

// The text's own fill: the same bands every time (and their texture corners), and mostly the
// same two colours frame after frame.
struct Fill {
    std::array<Band, kFillBands> bands;
    std::array<u64, kFillBands> uv0, uv1;
    u64 outlineUv0 = 0, outlineUv1 = 0;
    u32 top = 0, bottom = 0;
    bool tinted = false;
    std::array<u32, kFillBands> tints{};
};
Fill &TheFill() {
    static Fill f = [] {
        Fill made;
        for (s32 b = 0; b < kFillBands; b++) {
            made.bands[b] = BandAt(b, f32::fromInt(kFillBands));
            made.uv0[b] = Ps_UvWord(kZero, made.bands[b].v0);
            made.uv1[b] = Ps_UvWord(kOne, made.bands[b].v1);
        }
        made.outlineUv0 = Ps_UvWord(kZero, kHalf);
        made.outlineUv1 = Ps_UvWord(kOne, kOne);
        return made;
    }();
    return f;
}

// The fill bands' rows below the line's top: the height times each band's shares.
struct FillRows {
    std::array<f32, kFillBands> top, bottom;
};
FillRows RowsOf(const LineMetrics &m) {
    FillRows r;
    const Fill &memo = TheFill();
    for (s32 b = 0; b < kFillBands; b++)
        r.top[b] = m.height * memo.bands[b].t0, r.bottom[b] = m.height * memo.bands[b].t1;
    return r;
}

// Where a line's layers lie at one place: the left and right edge in screen units with their packet
// halves (every layer and band shares them), the top in page units, and each row's screen y and
// packet half worked out once (bands share their edges, the fill its top and bottom with the
// outline).
struct Spot {
    f32 x0, x1, top;
    u32 gx0, gx1;
    enum : int { kRows = 8 };
    int rows = 0;
    std::array<u32, kRows> rowAt;  // page-unit y, as bits
    std::array<f32, kRows> rowY;
    std::array<u32, kRows> rowGs;
};
Spot SpotAt(const LineMetrics &m, f32 x, f32 base) {
    const f32 x0 = x - m.pad;
    Spot s;
    s.x0 = Ps_X(x0), s.x1 = Ps_X(x0 + m.width), s.top = base - m.baseline;
    s.gx0 = Ps_GsX(s.x0), s.gx1 = Ps_GsX(s.x1);
    return s;
}
// A row's screen y and packet half (kept while the spot has room).
struct Row {
    f32 y;
    u32 gs;
};
Row RowOf(Spot &s, f32 y) {
    for (int i = 0; i < s.rows; i++)
        if (s.rowAt[i] == y.bits) return {s.rowY[i], s.rowGs[i]};
    const f32 sy = Ps_Y(y);
    const Row r = {sy, Ps_GsY(sy)};
    if (s.rows < Spot::kRows) s.rowAt[s.rows] = y.bits, s.rowY[s.rows] = r.y, s.rowGs[s.rows] = r.gs, s.rows++;
    return r;
}

// A layer's sprite from page-unit row y0 to y1 across the spot.
void SpotSprite(s32 id, Spot &s, f32 y0, f32 y1, u64 uv0, u64 uv1, u32 tint, s32 alpha) {
    const Row r0 = RowOf(s, y0), r1 = RowOf(s, y1);
    if (r1.y <= r0.y || s.x1 <= s.x0 || alpha <= 0) return;
    Ps_SpriteWords(id, uv0, s.gx0 | static_cast<u64>(r0.gs) << 16, uv1, s.gx1 | static_cast<u64>(r1.gs) << 16, tint,
                   alpha, 1);
}

// One layer: the outline picture whole (bands 0), or the fill picture in `bands` bands mixed from
// top to bottom (`rows`: the fill's rows when known).
void DrawLayer(s32 id, const LineMetrics &m, const FillRows *rows, Spot &s, u32 top, u32 bottom, u32 line, s32 bands,
               s32 alpha) {
    const f32 y0 = s.top;
    const f32 h = m.height;
    Fill &memo = TheFill();
    if (bands == 0) {
        SpotSprite(id, s, y0, y0 + h, memo.outlineUv0, memo.outlineUv1, Ps_Tint(line), alpha);
        return;
    }
    const bool fill = bands == kFillBands;
    if (fill && (!memo.tinted || memo.top != top || memo.bottom != bottom)) {
        for (s32 b = 0; b < kFillBands; b++) memo.tints[b] = Ps_Tint(Ps_Mix(top, bottom, memo.bands[b].mix));
        memo.top = top, memo.bottom = bottom, memo.tinted = true;
    }
    if (fill) {
        FillRows made;
        if (!rows) made = RowsOf(m), rows = &made;
        for (s32 b = 0; b < kFillBands; b++)
            SpotSprite(id, s, y0 + rows->top[b], y0 + rows->bottom[b], memo.uv0[b], memo.uv1[b], memo.tints[b], alpha);
        return;
    }
    const f32 n = f32::fromInt(bands);
    for (s32 b = 0; b < bands; b++) {
        const Band band = BandAt(b, n);
        SpotSprite(id, s, y0 + h * band.t0, y0 + h * band.t1, Ps_UvWord(kZero, band.v0), Ps_UvWord(kOne, band.v1),
                   Ps_Tint(Ps_Mix(top, bottom, band.mix)), alpha);
    }
}

// A large text's placement apart from where it stands: what the line's items, the two scales, the
// squeeze width and the narrowing make of it, kept per line while all of them stay the same (a
// screen draws the same texts frame after frame).
struct TextPlacement {
    bool made;
    s32 id;
    LineItems items;
    u32 scaleX, scaleY, width, narrow;  // bit patterns
    f32 w, baseDown;                    // the drawn width, the baseline below the top
    LineMetrics m;
    FillRows rows;
};
enum : int { kPlacements = 128 };
// Process lifetime (game thread): the last placement of each line.
TextPlacement sPsPlaced[kPlacements];

const TextPlacement &PlacementOf(s32 id, f32 scaleX, f32 scaleY, f32 width) {
    const f32 narrow = Narrow();
    const LineItems items = ItemsOf(id);
    TextPlacement &p = sPsPlaced[static_cast<u32>(id) % kPlacements];
    if (p.made && p.id == id && p.scaleX == scaleX.bits && p.scaleY == scaleY.bits && p.width == width.bits &&
        p.narrow == narrow.bits && memcmp(p.items.v, items.v, sizeof items.v) == 0)
        return p;
    p.made = true, p.id = id, p.items = items;
    p.scaleX = scaleX.bits, p.scaleY = scaleY.bits, p.width = width.bits, p.narrow = narrow.bits;
    const f32 cell = scaleY * kCell, cap = cell * kCapOfCell;
    f32 w = scaleX * (f32::fromInt(items.v[kInfoAdvance]) / kMilli * kCell) * kCapOfCell * kPsSquare * narrow;
    f32 fit = kOne;
    if (width > kZero && w > width) {
        fit = width / w;
        if (fit < kMinFit) fit = kMinFit;
        w = w * fit;
    }
    if (scaleX != scaleY) fit = scaleX * fit / scaleY;
    p.w = w;
    p.baseDown = cell * kBaseOfCell;
    p.m = MeasureLine(items, cap, fit, narrow);
    p.rows = RowsOf(p.m);
    return p;
}
}  // namespace

void Ps_TextResetForTest() {
    for (TextPlacement &p : sPsPlaced) p.made = false;
    sPsPromptCount = 0;
    memset(sPsPromptLabel, 0, sizeof sPsPromptLabel);
    sPsTr[0] = 0;
}

void Ps_Line(s32 id, f32 x, f32 base, f32 cap, f32 fit, u32 top, u32 bottom, u32 line, s32 bands, s32 alpha) {
    if (bands < 0) return;
    const LineMetrics m = MeasureLine(ItemsOf(id), cap, fit, Narrow());
    Spot s = SpotAt(m, x, base);
    DrawLayer(id, m, nullptr, s, top, bottom, line, bands, alpha);
}

void Ps_TextExOuterXY(f32 x, f32 y, const char *str, f32 scaleX, f32 scaleY, f32 width, u32 top, u32 bottom, u32 line,
                      u32 outer, f32 outerWidth) {
    if (!str || !*str || !(scaleY > kZero)) return;
    if (N().menuPhase()) {
        if (N().menuScreen() == kMenuScreenHub && scaleY < kHubSmallBelow) {
            y += scaleY * kCellUp * kHubRaise;
            scaleX *= kGrow;
            scaleY *= kGrow;
        }
        if (N().menusWide() && N().pageAspectMilli() >= kWideAspectMilli) {
            y += scaleY * kCellUp * kWideRaise;
            scaleX *= kGrow;
            scaleY *= kGrow;
        }
    }
    const s32 id = N().textId(str, kKindLarge);
    if (id < 0) return;
    const TextPlacement &p = PlacementOf(id, scaleX, scaleY, width);
    x = AlignedX(x, p.w);
    const f32 base = y + p.baseDown;
    const s32 alpha = static_cast<s32>(top >> 24);
    if (outerWidth > kZero) {
        const f32 o = outerWidth, d = kDiagonal * o;
        const f32 offsets[8][2] = {{-o, kZero}, {o, kZero}, {kZero, -o}, {kZero, o},
                                   {-d, -d},    {d, -d},    {-d, d},     {d, d}};
        for (const auto &off : offsets) {
            Spot s = SpotAt(p.m, x + off[0], base + off[1]);
            DrawLayer(id, p.m, &p.rows, s, outer, outer, outer, 0, alpha);
        }
    }
    Spot s = SpotAt(p.m, x, base);
    DrawLayer(id, p.m, &p.rows, s, top, bottom, line, 0, alpha);
    DrawLayer(id, p.m, &p.rows, s, top, bottom, line, kFillBands, alpha);
}

void Ps_TextExOuter(f32 x, f32 y, const char *str, f32 scale, f32 width, u32 top, u32 bottom, u32 line, u32 outer,
                    f32 outerWidth) {
    Ps_TextExOuterXY(x, y, str, scale, scale, width, top, bottom, line, outer, outerWidth);
}

void Ps_TextEx(f32 x, f32 y, const char *str, f32 scale, f32 width, u32 top, u32 bottom, u32 line) {
    Ps_TextExOuterXY(x, y, str, scale, scale, width, top, bottom, line, 0, kZero);
}

void Ps_Text(f32 x, f32 y, const char *str, f32 scale, f32 width, s32 style) {
    const Style &s = style >= 0 && style < 6 ? kStyles[style] : kStyleDefault;
    Ps_TextEx(x, y, str, scale, width, s.top, s.bottom, s.line);
}

void Ps_TextRaw(f32 x, f32 y, const char *str, f32 scale, f32 width, s32 style) {
    N().onlineRaw(1);
    Ps_Text(x, y, str, scale, width, style);
    N().onlineRaw(0);
}

f32 Ps_TextWidth(const char *str, f32 scale) {
    const int measure = str ? N().textMeasure(str, kKindLarge) : 0;
    return scale * (f32::fromInt(measure) / kMilli * kCell) * kCapOfCell * kPsSquare * Narrow();
}

f32 Ps_TextTop(f32 middle, f32 scale) { return middle - scale * kCell * kCentreOfCell; }

void Ps_Heading(f32 x, f32 y, const char *str, f32 scale, f32 width, s32 alpha) {
    if (!str || !*str) return;
    const f32 cell = scale * kCell, c = cell * kCapOfCell, f = c / kMilli;
    const s32 id = N().textId(str, kKindHeading);
    if (id < 0) return;
    const f32 narrow = Narrow();
    const LineItems items = ItemsOf(id);
    f32 w = c * f32::fromInt(items.v[kInfoAdvance]) / kMilli * kPsSquare * narrow;
    f32 across = f;
    if (width > kZero && w > width) {
        f32 l = width / w;
        if (l < kMinFit) l = kMinFit;
        w = w * l;
        across = f * l;
    }
    x = AlignedX(x, w);
    const f32 hf = across * kPsSquare * narrow;
    const f32 x0 = x - hf * f32::fromInt(items.v[kInfoPadding]);
    const f32 x1 = x0 + hf * f32::fromInt(items.v[kInfoWidth]);
    const f32 y0 = y + cell * kBaseOfCell - f * f32::fromInt(items.v[kInfoBaseline]);
    const f32 y1 = y0 + f * f32::fromInt(items.v[kInfoHeight]);
    Ps_Sprite(id, x0, y0, x1, y1, kZero, kZero, kOne, kOne, kHeadingTint, alpha);
}

void Ps_Msg(f32 x, f32 y, const char *str, f32 scale, s32 alpha) {
    if (str && *str) MessageLayers(N().textId(str, kKindMessage), x, y, scale, alpha);
}

void Ps_MsgLiteral(f32 x, f32 y, const char *str, f32 scale, s32 alpha) {
    if (str && *str) MessageLayers(N().textIdLiteral(str, kKindMessage), x, y, scale, alpha);
}

f32 Ps_MsgWidth(const char *str, f32 scale) {
    return MessageWidth(str ? N().textMeasure(str, kKindMessage) : 0, scale);
}

f32 Ps_MsgWidthLiteral(const char *str, f32 scale) {
    return MessageWidth(str ? N().textMeasureLiteral(str, kKindMessage) : 0, scale);
}

// ---- buttons and prompts ----

s32 Ps_ButtonPic(s32 kind) {
    const int set = N().xboxGlyphs(0) ? 1 : 0;
    return kind >= 0 && kind < 8 ? kButtonArt[kind][set] : MKO_BTN_CROSS;
}

f32 Ps_ButtonW(s32 kind, f32 size) {
    const s32 art = Ps_ButtonPic(kind);
    const f32 h = Ps_PicH(art);
    return h > kZero ? size * Ps_PicW(art) / h * kPsSquare : kZero;
}

void Ps_Button(s32 kind, f32 cx, f32 cy, f32 size) { Ps_Icon(Ps_ButtonPic(kind), cx, cy, size, kPsAlphaFull); }

void Ps_PromptsClear() { sPsPromptCount = 0; }

void Ps_Prompt(s32 kind, const char *label) {
    if (sPsPromptCount >= kPrompts) return;
    char *out = sPsPromptLabel[sPsPromptCount];
    const char *src = label ? label : "";
    const size_t n = CutAt(src, strlen(src), kPromptLabelBytes - 1);
    memcpy(out, src, n);
    out[n] = 0;
    sPsPromptKind[sPsPromptCount++] = kind;
}

void Ps_PromptsDrawAt(f32 right) {
    f32 widths[kPrompts], icons[kPrompts];
    for (s32 k = 0; k < sPsPromptCount; k++) {
        icons[k] = Ps_ButtonW(sPsPromptKind[k], kPromptIcon);
        widths[k] = sPsPromptLabel[k][0] ? MessageWidth(N().textMeasure(sPsPromptLabel[k], kKindMessage), kOne) : kZero;
    }
    for (s32 k = 0; k < sPsPromptCount; k++) {
        f32 x = right;
        for (s32 j = k; j < sPsPromptCount; j++) x = x - (icons[j] + widths[j] + kPromptStride);
        Ps_Icon(Ps_ButtonPic(sPsPromptKind[k]), x + icons[k] * kHalf, kPromptIconMid, kPromptIcon, kPsAlphaFull);
        if (!sPsPromptLabel[k][0]) continue;
        const s32 id = N().textId(sPsPromptLabel[k], kKindMessage);
        if (id < 0) continue;
        const f32 lx = x + icons[k] + kPromptGapAfterIcon;
        Ps_Line(id, lx, kPromptLabelBase, kMsgCap, kOne, kMsgFill, kMsgFill, kMsgOutline, 0, kPsAlphaFull);
        Ps_Line(id, lx, kPromptLabelBase, kMsgCap, kOne, kMsgFill, kMsgFill, kMsgOutline, 1, kPsAlphaFull);
    }
}

void Ps_PromptsDraw() { Ps_PromptsDrawAt(kPromptRowEnd); }

// ---- strings and cursors ----

void Ps_Copy(char *dst, const char *src, s32 max) {
    if (!dst || max < 1) return;
    if (!src) src = "";
    if (src != dst && src != sPsTr && N().trLine(src, sPsTr, kTrBytes)) {
        sPsTr[kTrBytes - 1] = 0;
        src = sPsTr;
    }
    if (src == dst) {
        dst[CutAt(dst, strnlen(dst, static_cast<size_t>(max)), static_cast<size_t>(max) - 1)] = 0;
        return;
    }
    const size_t n = CutAt(src, strlen(src), static_cast<size_t>(max) - 1);
    memmove(dst, src, n);
    dst[n] = 0;
}

void Ps_Cat(char *dst, const char *src, s32 max) {
    if (!dst || max < 1) return;
    if (!src) src = "";
    const size_t room = static_cast<size_t>(max) - 1;
    const size_t len = strnlen(dst, room);
    if (src != sPsTr && src != dst + len && N().trLine(src, sPsTr, kTrBytes)) {
        sPsTr[kTrBytes - 1] = 0;
        src = sPsTr;
    }
    const size_t n = CutAt(src, strlen(src), room - len);
    memmove(dst + len, src, n);
    dst[len + n] = 0;
}

s32 Ps_Len(const char *s) { return s ? static_cast<s32>(strlen(s)) : 0; }

s32 Ps_Move(s32 *cur, s32 count) {
    if (!cur || count <= 0) return 0;
    const u32 rep = gPad[0].gameRepeat;
    const s32 before = *cur;
    const s32 at = ((before % count) + count) % count;
    if (rep & kRepeatDown) *cur = (at + 1) % count;
    else if (rep & kRepeatUp) *cur = (at + count - 1) % count;
    if (*cur == before) return 0;
    N().playSe(1, 0);
    return 1;
}

s32 Ps_Side() {
    const u32 rep = gPad[0].gameRepeat;
    if (rep & kRepeatRight) return 1;
    if (rep & kRepeatLeft) return -1;
    return 0;
}

s32 Ps_Wrap(s32 v, s32 lo, s32 hi) { return v < lo ? hi : v > hi ? lo : v; }
