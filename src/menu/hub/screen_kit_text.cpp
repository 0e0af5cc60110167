// The screen kit's text: large outlined gradient text, headings and message lines placed from the
// text service's rendered lines (two white layers, fill over outline, coloured by the sprite
// tint), pad-button icons, the footer's prompt row, and the string and list-cursor helpers.
#include <array>
#include <cstring>

#include "screen_kit_private.h"
#include "sys/pad.h"

namespace {

enum : int { kKindLarge = 0, kKindMessage = 1, kKindHeading = 2 };
enum : int { kInfoAdvance = 0, kInfoWidth = 1, kInfoHeight = 2, kInfoBaseline = 3, kInfoPadding = 4 };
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

void Ps_TextResetForTest() {
    sPsPromptCount = 0;
    memset(sPsPromptLabel, 0, sizeof sPsPromptLabel);
    sPsTr[0] = 0;
}

// ---- text ----

namespace {
// A line's placement at one cap height and fit, asked of the text service once for all its layers.
struct LineMetrics {
    f32 pad, width, baseline, height;
};

LineMetrics MeasureLine(s32 id, f32 cap, f32 fit) {
    const f32 k = cap / kMilli;
    const f32 kx = k * fit * kPsSquare * Narrow();
    return {kx * f32::fromInt(N().textInfo(id, kInfoPadding)), kx * f32::fromInt(N().textInfo(id, kInfoWidth)),
            k * f32::fromInt(N().textInfo(id, kInfoBaseline)), k * f32::fromInt(N().textInfo(id, kInfoHeight))};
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

// The text's own fill: the same bands every time, and mostly the same two colours frame after frame.
struct Fill {
    std::array<Band, kFillBands> bands;
    u32 top = 0, bottom = 0;
    bool tinted = false;
    std::array<u32, kFillBands> tints{};
};
Fill &TheFill() {
    static Fill f = [] {
        Fill made;
        for (s32 b = 0; b < kFillBands; b++) made.bands[b] = BandAt(b, f32::fromInt(kFillBands));
        return made;
    }();
    return f;
}

void DrawLine(s32 id, const LineMetrics &m, f32 x, f32 base, u32 top, u32 bottom, u32 line, s32 bands, s32 alpha) {
    const f32 x0 = x - m.pad;
    const f32 x1 = x0 + m.width;
    const f32 y0 = base - m.baseline;
    const f32 h = m.height;
    if (bands == 0) {
        Ps_Sprite(id, x0, y0, x1, y0 + h, kZero, kHalf, kOne, kOne, Ps_Tint(line), alpha);
        return;
    }
    const bool fill = bands == kFillBands;
    Fill &memo = TheFill();
    if (fill && (!memo.tinted || memo.top != top || memo.bottom != bottom)) {
        for (s32 b = 0; b < kFillBands; b++) memo.tints[b] = Ps_Tint(Ps_Mix(top, bottom, memo.bands[b].mix));
        memo.top = top, memo.bottom = bottom, memo.tinted = true;
    }
    const f32 n = f32::fromInt(bands);
    for (s32 b = 0; b < bands; b++) {
        const Band band = fill ? memo.bands[b] : BandAt(b, n);
        const u32 tint = fill ? memo.tints[b] : Ps_Tint(Ps_Mix(top, bottom, band.mix));
        Ps_Sprite(id, x0, y0 + h * band.t0, x1, y0 + h * band.t1, kZero, band.v0, kOne, band.v1, tint, alpha);
    }
}
}  // namespace

void Ps_Line(s32 id, f32 x, f32 base, f32 cap, f32 fit, u32 top, u32 bottom, u32 line, s32 bands, s32 alpha) {
    if (bands < 0) return;
    DrawLine(id, MeasureLine(id, cap, fit), x, base, top, bottom, line, bands, alpha);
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
    const f32 cell = scaleY * kCell, cap = cell * kCapOfCell;
    const s32 id = N().textId(str, kKindLarge);
    if (id < 0) return;
    f32 w =
        scaleX * (f32::fromInt(N().textInfo(id, kInfoAdvance)) / kMilli * kCell) * kCapOfCell * kPsSquare * Narrow();
    f32 fit = kOne;
    if (width > kZero && w > width) {
        fit = width / w;
        if (fit < kMinFit) fit = kMinFit;
        w = w * fit;
    }
    x = AlignedX(x, w);
    if (scaleX != scaleY) fit = scaleX * fit / scaleY;
    const f32 base = y + cell * kBaseOfCell;
    const s32 alpha = static_cast<s32>(top >> 24);
    const LineMetrics m = MeasureLine(id, cap, fit);
    if (outerWidth > kZero) {
        const f32 o = outerWidth, d = kDiagonal * o;
        const f32 offsets[8][2] = {{-o, kZero}, {o, kZero}, {kZero, -o}, {kZero, o},
                                   {-d, -d},    {d, -d},    {-d, d},     {d, d}};
        for (const auto &off : offsets) DrawLine(id, m, x + off[0], base + off[1], outer, outer, outer, 0, alpha);
    }
    DrawLine(id, m, x, base, top, bottom, line, 0, alpha);
    DrawLine(id, m, x, base, top, bottom, line, kFillBands, alpha);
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
    f32 w = c * f32::fromInt(N().textInfo(id, kInfoAdvance)) / kMilli * kPsSquare * narrow;
    f32 across = f;
    if (width > kZero && w > width) {
        f32 l = width / w;
        if (l < kMinFit) l = kMinFit;
        w = w * l;
        across = f * l;
    }
    x = AlignedX(x, w);
    const f32 hf = across * kPsSquare * narrow;
    const f32 x0 = x - hf * f32::fromInt(N().textInfo(id, kInfoPadding));
    const f32 x1 = x0 + hf * f32::fromInt(N().textInfo(id, kInfoWidth));
    const f32 y0 = y + cell * kBaseOfCell - f * f32::fromInt(N().textInfo(id, kInfoBaseline));
    const f32 y1 = y0 + f * f32::fromInt(N().textInfo(id, kInfoHeight));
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
