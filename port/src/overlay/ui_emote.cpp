// The emote wheel: while a player holds the emote shoulder button, four slots around a disc show
// the emotes the player put there, the one under the left stick lit; releasing the button performs
// it (the input module does that). With both players' wheels open each takes half the picture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "overlay/ui_core.h"
#include "overlay/ui_play.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr int kPrefix = 4;  // "01  " before each numbered name: the wheel leaves it out
constexpr float kScaleLines = 760, kScaleMin = 0.52f, kScaleMax = 1.65f;
constexpr float kSectorHalf = 0.744f, kPointerHalf = 0.13f;
constexpr int kArcPoints = 13;

// The names the settings window's emote choices show too; the index is the emote's number.
const char *const kEmoteNames[kEmoteCount] = {
    "Original taunt",
    "01  Victory Dance",
    "02  Party Dance",
    "03  Pose 1",
    "04  Dance 01",
    "05  Celebración",
    "06  Dance 02",
    "07  Twerk",
    "08  Twerk 2",
    "09  Habilidad 1",
    "10  Habilidad 2",
    "11  Pose 2",
    "12  Pose 3",
    "13  Pose 4",
    "14  Burla",
    "15  Dance 03",
    "16  Dance 04",
    "17  Dance 05",
    "18  Pose 5",
    "19  Habilidad 3",
    "20  Muerte",
    "21  Bingo 01",
    "22  Bingo 02",
    "23  Female Standing Pose",
    "24  Dancing",
    "25  Step Hip Hop Dance",
    "26  Silly Dancing",
    "27  Rumba Dancing",
    "28  Celebrate Me",
};

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
const ImU32 kGold = Rgba(255, 216, 129), kFilled = Rgba(236, 249, 252), kEmptyInk = Rgba(151, 184, 198);

// Overlay texts; English until the overlay's own text table is there.
const char *WheelText(const char *english) { return english; }

struct Wheel {
    float cx, cy, a, half;  // centre, scale, the label area's half width
};

// A label centred on (x, y), kept inside the wheel's label area; boxed labels get a rounded box.
void Label(ImDrawList *dl, const Wheel &w, float x, float y, float size, const char *text, ImU32 ink, bool boxed) {
    const float px = w.a * size;
    const ImVec2 ts = ImGui::GetFont()->CalcTextSizeA(px, FLT_MAX, 0, text);
    const float m = std::max(0.0f, w.half - ts.x / 2 - 8);
    x = std::clamp(x, w.cx - m, w.cx + m);
    const ImVec2 at(x - ts.x / 2, y - ts.y / 2);
    if (boxed) {
        const ImVec2 p(at.x - 10 * w.a, at.y - 4 * w.a), q(at.x + ts.x + 10 * w.a, at.y + ts.y + 4 * w.a);
        dl->AddRectFilled(p, q, Rgba(10, 29, 40, 239), 5 * w.a);
        dl->AddRect(p, q, ink == kGold ? kGold : Rgba(67, 113, 130, 200), 5 * w.a, 0, 1);
    }
    dl->AddText(nullptr, px, at, ink, text);
}

ImVec2 Polar(const Wheel &w, float r, float theta) {
    return ImVec2(w.cx + cosf(theta) * r, w.cy + sinf(theta) * r);
}
}  // namespace

const char *Ui_EmoteName(int emote) { return emote >= 0 && emote < kEmoteCount ? kEmoteNames[emote] : nullptr; }

const char *Ui_EmoteLabel(int emote) {
    const char *name = Ui_EmoteName(emote);
    if (!name) return nullptr;
    return strlen(name) > static_cast<size_t>(kPrefix) && emote > 0 ? name + kPrefix : name;
}

void Ui_EmoteWheelDraw(const UiEmoteWheel &wheel, int pad, ImVec4 p) {
    if (!wheel.visible || p.z <= 0 || p.w <= 0) return;
    Wheel w;
    w.a = std::clamp(p.w / kScaleLines, kScaleMin, kScaleMax);
    w.cy = p.y + 0.54f * p.w;
    w.cx = p.x + p.z * (wheel.split ? (pad == 1 ? 0.75f : 0.25f) : 0.5f);
    w.half = p.z * (wheel.split ? 0.24f : 0.46f);
    const float a = w.a;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    const ImVec2 c(w.cx, w.cy);
    dl->AddCircleFilled(c, 98 * a, Rgba(3, 14, 23, 218), 60);
    dl->AddCircle(c, 98 * a, Rgba(117, 171, 188, 230), 60, 1.5f * a);
    for (int i = 0; i < 4; i++) {
        const float theta = kPi / 2 * static_cast<float>(i - 1);
        const bool selected = wheel.selected == i;
        const int emote = wheel.slots[i];
        const bool filled = emote > 0 && emote < kEmoteCount;
        // The slot: a ring sector between radius 40 a and 92 a.
        ImVec2 pts[2 * kArcPoints];
        for (int k = 0; k < kArcPoints; k++) {
            const float t = theta - kSectorHalf + 2 * kSectorHalf * static_cast<float>(k) / (kArcPoints - 1);
            pts[k] = Polar(w, 92 * a, t);
            pts[2 * kArcPoints - 1 - k] = Polar(w, 40 * a, t);
        }
        dl->AddConcavePolyFilled(pts, 2 * kArcPoints, selected ? Rgba(139, 95, 37, 253) : Rgba(26, 66, 83, 235));
        dl->AddPolyline(pts, 2 * kArcPoints, selected ? kGold : Rgba(62, 112, 130, 235), ImDrawFlags_Closed,
                        selected ? 2 * a : a);
        const ImU32 ink = selected ? kGold : filled ? kFilled : kEmptyInk;
        dl->AddTriangleFilled(Polar(w, 79 * a, theta), Polar(w, 60 * a, theta - kPointerHalf),
                              Polar(w, 60 * a, theta + kPointerHalf), ink);
        const float r = i == 0 || i == 2 ? 112 * a : 156 * a;
        const ImVec2 at = Polar(w, r, theta);
        Label(dl, w, at.x, at.y, 17, filled ? Ui_EmoteLabel(emote) : WheelText("Empty"), ink, true);
    }
    dl->AddCircle(c, 35 * a, Rgba(83, 134, 150), 0, a);
    Label(dl, w, w.cx, w.cy, 17, WheelText("Emotes"), kFilled, false);
    const char *hint = Ui_PlayN().xboxGlyphs(pad) ? WheelText("Left stick \xC2\xB7 Release LB")
                                                  : WheelText("Left stick \xC2\xB7 Release L1");
    Label(dl, w, w.cx, w.cy + 143 * a, 15, hint, kFilled, true);
}
