// The passive elements that tell the player something without taking input: the message box of
// notices and banners, the ranked result toast, the collectible-found notice and the saving icon.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "overlay/ui_core.h"
#include "port/menutext/menu_text.h"

namespace {
// Draws each passive element straight onto ImGui's foreground draw list, so nothing here takes
// focus or keeps state between frames. The animated elements derive their place and opacity afresh
// from the elapsed milliseconds or the opacity factor they are given, so the caller decides when
// they start and stop. Sizes are written in design units and multiplied by a scale taken from the
// display or from the picture's rectangle. Within a function the order of draw calls is the
// stacking order, later shapes covering earlier ones.
constexpr float kPi = 3.14159265f;
constexpr float kToastIn = 240, kToastOutFrom = 4400, kToastOut = 400;
constexpr float kZorvaneIn = 480, kZorvaneEnd = 4200, kSparkleMs = 1050;
constexpr int kLangSpanish = 0, kLangPortuguese = 2;

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
// Only the alpha is clamped, because callers pass computed products: 256 would wrap round to
// transparent in the packed colour. The other channels must already be within 0 to 255, or they
// spill into their neighbours.
ImU32 Faded(int r, int g, int b, float a) {
    return IM_COL32(r, g, b, static_cast<int>(std::clamp(a, 0.0f, 255.0f)));
}
// The smaller ratio wins so that the layout fits on both axes: 1520 by 620 against 760 by 620
// gives 1, not 2.
float Fit(const ImVec2 &d, float w, float h) { return std::min(d.x / w, d.y / h); }

const char *ByLanguage(const char *es, const char *pt, const char *en) {
    const int lang = Ui_N().dataLanguage();
    return lang == kLangSpanish ? es : lang == kLangPortuguese ? pt : en;
}

// Text through ImGui's draw list: never a printf format.
void Text(ImDrawList *dl, float size, ImVec2 at, ImU32 color, const char *text, float wrap = 0) {
    dl->AddText(nullptr, size, at, color, text, nullptr, wrap);
}
}  // namespace

// The position is the share of the display height at which the box's centre lies, 0.5 being the
// middle. Blocking enlarges the text and dims the display but does not itself stop input.
void Ui_OnlineMessage(const char *text, float position, bool blocking) {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    const float k = Fit(d, 760, 620);
    const float size = (blocking ? 21 : 17) * k;
    // The floor matters on a tiny or zero-width display, since ImGui takes a wrap width of 0 as no
    // wrapping.
    const float wrap = std::max(100.0f, 0.66f * d.x);
    // Measured with the same size and wrap width as the final draw; if they differed, the panel
    // would no longer fit its text.
    const ImVec2 ts = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, wrap, text);
    const float x0 = (d.x - ts.x) / 2 - 23 * k;
    const float y0 = position * d.y - (34 * k + ts.y) / 2;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    if (blocking) dl->AddRectFilled(ImVec2(0, 0), d, Rgba(5, 18, 29, 145));
    Ui_MkoPanel(dl, ImVec2(x0, y0), ImVec2(x0 + ts.x + 46 * k, y0 + ts.y + 34 * k), 0.78f * k);
    Text(dl, size, ImVec2(x0 + 23 * k, y0 + 16 * k), Rgba(231, 248, 242), text, wrap);
}

float Ui_ToastX(float displayW, float displayH, u64 elapsed) {
    const float k = std::min(displayW / 760, displayH / 620);
    const float w = 350 * k;
    const float e = static_cast<float>(elapsed);
    // The shift s is 1 when hidden and 0 at rest, and squaring it makes the toast slow down on
    // entry and speed up on exit. At 760 by 620 it starts at x = 764, just past the right edge, is
    // at 479 after 120 ms and rests at 384 from 240 ms. It leaves from 4400 ms and is outside
    // again at 4800.
    const float s = std::max(std::max(0.0f, 1 - e / kToastIn), std::max(0.0f, (e - kToastOutFrom) / kToastOut));
    return s * s * (30 * k + w) + (displayW - w - 26 * k);
}

void Ui_RankedToast(int rating, int delta, u64 elapsed) {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    const float k = Fit(d, 760, 620);
    const float w = 350 * k;
    const float x = Ui_ToastX(d.x, d.y, elapsed);
    const float y = 0.59f * d.y;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    Ui_MkoPanel(dl, ImVec2(x, y), ImVec2(x + w, y + 147 * k), k);
    Ui_Heading(dl, ImVec2(x + 16 * k, y + 14 * k), w - 32 * k, 38 * k,
               ByLanguage("Resultado de Ranked", "Resultado do Ranked", "Ranked result"));
    char line[64];
    // The translated string is the printf format, so each language must keep exactly one int
    // conversion. The plus flag shows a gain's sign, and makes no change read "+0".
    snprintf(line, sizeof line, ByLanguage("%+d puntos", "%+d pontos", "%+d points"), delta);
    const ImU32 ink = delta > 0 ? Rgba(172, 244, 167) : delta < 0 ? Rgba(255, 168, 145) : Rgba(213, 233, 238);
    Text(dl, 26 * k, ImVec2(x + 27 * k, y + 65 * k), ink, line);
    snprintf(line, sizeof line, ByLanguage("Total: %d puntos", "Total: %d pontos", "Total: %d points"), rating);
    Text(dl, 17 * k, ImVec2(x + 27 * k, y + 106 * k), Rgba(216, 244, 240), line);
}

// Fills the first n places and returns how many, 0 for n below 1 and at most 7, the size of the
// array. Offsets are from the orb's centre, in the unit of r; star sizes are fixed in design
// units, so r has to come unscaled.
int Ui_ZorvaneStars(int n, float r, UiStarPlace out[7]) {
    if (n < 1) return 0;
    n = std::min(n, 7);
    if (n == 1) {
        out[0] = {0, 0, 4.8f};
        return 1;
    }
    const int around = std::min(n, 6);
    const float size = n > 4 ? 3.6f : 4.8f;
    for (int i = 0; i < around; i++) {
        // The quarter turn back puts the first star at the top, as y grows downwards; four stars
        // then land at top, right, bottom and left.
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(around) - kPi / 2;
        out[i] = {cosf(a) * 0.54f * r, sinf(a) * 0.54f * r, size};
    }
    // Seven stars are a ring of six plus this one in the middle.
    if (n == 7) out[6] = {0, 0, 3.6f};
    return n;
}

void Ui_ZorvaneStar(ImDrawList *dl, ImVec2 c, float radius, ImU32 color) {
    const float deg = kPi / 180;
    // Each point is a quad from the centre through two notches and a tip. Tips are 72 degrees
    // apart and notches 36 to either side, so neighbouring quads share a notch and leave no gap.
    for (int p = 0; p < 5; p++) {
        const float a = (72.0f * static_cast<float>(p) - 90) * deg;
        const ImVec2 outer(c.x + cosf(a) * radius, c.y + sinf(a) * radius);
        const float inner = 0.44f * radius;
        const ImVec2 left(c.x + cosf(a - 36 * deg) * inner, c.y + sinf(a - 36 * deg) * inner);
        const ImVec2 right(c.x + cosf(a + 36 * deg) * inner, c.y + sinf(a + 36 * deg) * inner);
        dl->AddQuadFilled(c, left, outer, right, color);
    }
}

void Ui_ZorvaneNotice(const char *finder, int stars, u64 elapsedMs, ImVec4 present) {
    const float elapsed = static_cast<float>(elapsedMs);
    const float in = elapsed / kZorvaneIn;
    const float f = in > 1 ? 1 : 1 - (1 - in) * (1 - in) * (1 - in);
    const float out = (kZorvaneEnd - elapsed) / kZorvaneIn;
    // Fades out by smoothstep over the last 480 ms: full until 3720, half at 3960, zero at 4200.
    // The caller must stop by then, because a negative out is squared and the opacity would rise
    // again.
    const float a = out > 1 ? f : f * out * out * (3 - 2 * out);
    // In the rectangle, x and y are the corner, z the width and w the height.
    const float k = std::clamp(std::min(present.w / 720, present.z / 940), 0.45f, 2.5f);
    const char *title = PortOnline_Text("Zorvane found");
    ImFont *font = ImGui::GetFont();
    const float titleW = font->CalcTextSizeA(17 * k, FLT_MAX, 0, title).x;
    const float nameW = font->CalcTextSizeA(24 * k, FLT_MAX, 0, finder).x;
    // The 108 is the 83 units left of the text plus 25 to its right, so a long name widens the
    // panel.
    const float W = std::max(226 * k, 108 * k + std::max(titleW, nameW)), H = 64 * k;
    const float x0 = present.x + (present.z - W) / 2;
    const float y0 = present.y + 0.224f * present.w - (1 - f) * 22 * k;
    const float x1 = x0 + W, y1 = y0 + H;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(ImVec2(x0 + k, y0 + 4 * k), ImVec2(x1 + k, y1 + 4 * k), Faded(2, 7, 16, 134 * a), 14 * k);
    dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), Faded(11, 28, 38, 243 * a), 14 * k);
    dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), Faded(244, 178, 69, 190 * a), 14 * k, 0, 1);
    dl->AddLine(ImVec2(x0 + 70 * k, y0 + 9 * k), ImVec2(x0 + 70 * k, y1 - 9 * k), Faded(224, 167, 69, 100 * a), k);
    // Swells once during the entrance, peaking at 240 ms and back to zero at 480, after which the
    // orb keeps its radius of 20 units.
    const float pulse = sinf(kPi * std::min(in, 1.0f));
    const float r = (20 + 2 * pulse) * k;
    const ImVec2 orb(x0 + 36 * k, y0 + 32 * k);
    dl->AddCircleFilled(orb, r + (6 + 3 * pulse) * k, Faded(34, 145, 255, 55 * a));
    dl->AddCircleFilled(orb, r, Faded(19, 80, 202, 255 * a), 48);
    // Twelve ever smaller and lighter discs, drifting up and left, shade the orb like a lit ball.
    // The last has a fifth of the radius and stays well inside the rim.
    for (int i = 1; i <= 12; i++) {
        const float t = static_cast<float>(i) / 12;
        dl->AddCircleFilled(ImVec2(orb.x - 0.3f * t * r, orb.y - 0.31f * t * r), (1 - 0.8f * t) * r,
                            Faded(static_cast<int>(30 + 100 * t), static_cast<int>(133 + 110 * t), 255, 255 * a), 40);
    }
    dl->AddCircle(orb, r, Faded(122, 220, 255, 255 * a), 0, k);
    UiStarPlace places[7];
    // Dividing by k hands over the radius in design units; the loop below scales offsets and sizes
    // back up.
    const int count = Ui_ZorvaneStars(stars, r / k, places);
    for (int i = 0; i < count; i++)
        Ui_ZorvaneStar(dl, ImVec2(orb.x + places[i].dx * k, orb.y + places[i].dy * k), places[i].size * k,
                       Faded(245, 245, 250, 255 * a));
    Text(dl, 17 * k, ImVec2(x0 + 83 * k, y0 + 9 * k), Faded(255, 207, 99, 255 * a), title);
    Text(dl, 24 * k, ImVec2(x0 + 83 * k, y0 + 29 * k), Faded(255, 249, 227, 255 * a), finder);
    const float left = x0 + 83 * k;
    // The line is a countdown: full length at the start, half at 2100 ms, nothing at 4200.
    const float right = std::clamp(left + (x1 - left - 13 * k) * (1 - elapsed / kZorvaneEnd), x0, x1);
    dl->AddLine(ImVec2(left, y1 - 7 * k), ImVec2(right, y1 - 7 * k), Faded(247, 165, 49, 155 * a), k);
    const float s = elapsed / kSparkleMs;
    if (s < 1) {
        for (int i = 0; i < 7; i++) {
            // The step is a seventh of a full turn, so the seven sparkles spread evenly as they
            // fly outwards, shrink and fade.
            const float ang = 0.897598f * static_cast<float>(i) - 0.73f;
            const float dist = r + (25 * s + 5) * k;
            Ui_ZorvaneStar(dl, ImVec2(orb.x + cosf(ang) * dist, orb.y + sinf(ang) * dist), (3.8f - 2.4f * s) * k,
                           Faded(255, 228, 143, floorf(225 * (1 - s)) * a));
        }
    }
}

// The icon sits in the picture's lower right corner, its height 5.5 percent of the picture's; t
// scales opacity only, 1 being full.
void Ui_SavingIcon(ImVec4 p, float t) {
    const float u = 0.055f * p.w;
    const float w = 0.78f * u;
    const float right = p.x + p.z - 0.6f * u, bottom = p.y + p.w - 0.6f * u;
    const float left = right - w, top = bottom - u;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    // Corners run clockwise and the outline is convex, as ImGui's convex fill needs; the top right
    // corner is cut off.
    const ImVec2 shape[5] = {ImVec2(left, top), ImVec2(right - 0.28f * w, top), ImVec2(right, top + 0.28f * w),
                             ImVec2(right, bottom), ImVec2(left, bottom)};
    dl->AddConvexPolyFilled(shape, 5, Faded(20, 24, 40, 210 * t));
    dl->AddPolyline(shape, 5, Faded(255, 255, 255, 235 * t), ImDrawFlags_Closed, std::max(1.5f, 0.06f * u));
    for (int i = 0; i < 3; i++) {
        // The bars end at 0.65 of the width, clear of the cut corner, which begins at 0.72.
        const float bx = left + (0.17f + 0.19f * static_cast<float>(i)) * w;
        dl->AddRectFilled(ImVec2(bx, top + 0.1f * u), ImVec2(bx + 0.1f * w, top + 0.3f * u), Faded(255, 255, 255, 220 * t));
    }
    dl->AddRectFilled(ImVec2(left + 0.18f * w, top + 0.48f * u), ImVec2(right - 0.18f * w, bottom - 0.14f * u),
                      Faded(245, 140, 35, 235 * t), 0.05f * u);
}
