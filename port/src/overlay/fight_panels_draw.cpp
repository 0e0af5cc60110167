// The fight side panels: for each side of a duel, the fighter on the field drawn in the margin
// beside the game picture over its theme colour, with turning rays, a slide-in at the battle's
// start, a flash on a switch and a grey tint when knocked out. The data is the fight-panel
// snapshot; all of it runs on the presenting thread inside the overlay frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fight_panels_ui.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "ui_core.h"

namespace {

// Each frame FightPanels_Draw reads the battle snapshot, works out from it whether the panels are
// entering, running or fading out, and draws two places through DrawPlace. The timing lives in
// file state: sAnim holds each place's entry and switch times, sLast the last battle shown, and
// sAlpha the fade that the drawing helpers multiply in. sAlpha must therefore be set before
// DrawPlace runs, and it goes back to 1 afterwards. DrawPlace layers the background, rays, shadow,
// portrait, flash and edge line in that order.
constexpr double kFadeIn = 0.35, kFadeOut = 0.45, kEnterDelay = 0.05, kEnterTime = 0.55, kSwapTime = 0.35;
constexpr float kMinWidth = 8;
constexpr int kPlaces = 2, kMaxActive = 4, kRays = 26, kGridX = 12, kGridY = 24;
constexpr float kTwoPi = 6.28318530718f;
const float kDefaultTheme[3] = {0.85f, 0.55f, 0.15f};

struct Anim {
    // Zero until the place has drawn a fighter since the battle's start; afterwards the active
    // slot and character packed by DrawPlace.
    int key;
    double enterAt, swapAt;
};
struct Panel {
    float x0, x1, y0, y1;
    bool right;
    float W, H;
};

// Presenting thread: the animation, the last battle snapshot shown and the global fade.
Anim sAnim[kPlaces];
// Refreshed on each battle frame and kept afterwards, so the fade-out still has fighters to draw
// once the snapshot reports no battle.
FpState sLast;
bool sWasBattle, sEverBattle;
double sEndAt;
float sAlpha = 1;
int (*sSwap)();
PanelDrawn sDrawn[kPlaces];

float Ease(double u) {
    if (u < 0) return 0;
    if (u > 1) return 1;
    const double k = 1 - u;
    return static_cast<float>(1 - k * k * k);
}

float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Takes the fraction of a hugely scaled sine, so the same n gives the same value between 0 and 1
// on each frame and the rays keep their shapes while turning.
float Hash(float n) {
    const float v = std::sin(12.9898f * n) * 43758.547f;
    return v - std::floor(v);
}

// c and k are on a 0 to 1 scale, but alpha is already 0 to 255.
ImU32 Rgb(const float c[3], float k, float alpha) {
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return IM_COL32(b(c[0] * k), b(c[1] * k), b(c[2] * k), std::clamp(static_cast<int>(alpha), 0, 255));
}

// A band of the art drawn as a grid whose corners fade out towards the panel's and the image's edges.
void ArtFaded(ImDrawList *dl, const Panel &p, u64 tex, int band, ImVec2 a, ImVec2 b, ImU32 tint) {
    // Samples from half a texel inside the band, so filtering does not blend in the neighbouring
    // one. Band 1 runs from 512.5 to 1023.5 of 1536.
    const float v0 = (512.0f * band + 0.5f) / 1536, v1 = (512.0f * band + 511.5f) / 1536;
    // The fade is wider on the panel's outer side (0.2 of its width) than next to the picture
    // (0.16).
    const float fromLeft = (p.right ? 0.16f : 0.2f) * p.W, fromRight = (p.right ? 0.2f : 0.16f) * p.W;
    const float alpha = static_cast<float>((tint >> IM_COL32_A_SHIFT) & 0xFF);
    const ImU32 rgb = tint & ~IM_COL32_A_MASK;
    dl->PushTexture(ImTextureRef(Ui_TextureId(tex)));
    // Reserves 12 * 24 * 6 = 1728 indices and 13 * 25 = 325 vertices. The loops below must write
    // exactly that many, so grid changes belong in the constants.
    dl->PrimReserve(kGridX * kGridY * 6, (kGridX + 1) * (kGridY + 1));
    // Read after PrimReserve, which may restart vertex numbering, and before PrimWriteVtx, which
    // advances it.
    const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int j = 0; j <= kGridY; j++) {
        const float t = static_cast<float>(j) / kGridY, y = a.y + (b.y - a.y) * t;
        // The first two factors follow the image (fade in over its top 16%, out from 62% to 98%)
        // and the last two the panel's bottom and top edges. As they are multiplied, any one at
        // zero hides the vertex.
        const float fy = Smooth(t / 0.16f) * (1 - Smooth((t - 0.62f) / 0.36f)) * Smooth((p.y1 - y) / (0.12f * p.H)) *
                         Smooth((y - p.y0) / (0.1f * p.H));
        for (int i = 0; i <= kGridX; i++) {
            const float s = static_cast<float>(i) / kGridX, x = a.x + (b.x - a.x) * s;
            const float f = fy * Smooth((x - p.x0) / fromLeft) * Smooth((p.x1 - x) / fromRight);
            const ImU32 col = rgb | static_cast<ImU32>(alpha * f + 0.5f) << IM_COL32_A_SHIFT;
            dl->PrimWriteVtx(ImVec2(x, y), ImVec2(s, v0 + (v1 - v0) * t), col);
        }
    }
    for (int j = 0; j < kGridY; j++)
        for (int i = 0; i < kGridX; i++) {
            const ImDrawIdx q = static_cast<ImDrawIdx>(base + j * (kGridX + 1) + i), r = static_cast<ImDrawIdx>(q + kGridX + 1);
            dl->PrimWriteIdx(q), dl->PrimWriteIdx(static_cast<ImDrawIdx>(q + 1)), dl->PrimWriteIdx(static_cast<ImDrawIdx>(r + 1));
            dl->PrimWriteIdx(q), dl->PrimWriteIdx(static_cast<ImDrawIdx>(r + 1)), dl->PrimWriteIdx(r);
        }
    dl->PopTexture();
}

void Rays(ImDrawList *dl, const Panel &p, ImVec2 c, const float theme[3], double now) {
    // One turn takes about 157 seconds. Wrapping in double first keeps the angle precise however
    // large the clock grows.
    const float base = static_cast<float>(std::fmod(now * 0.04, static_cast<double>(kTwoPi)));
    float light[3];
    for (int k = 0; k < 3; k++) light[k] = theme[k] + (1 - theme[k]) * 0.55f;
    for (int i = 0; i < kRays; i++) {
        const float a = Hash(static_cast<float>(i)), w = Hash(static_cast<float>(i + 7)), l = Hash(static_cast<float>(i + 3));
        // Rays sit about 0.242 radians apart. The jitter can close that by 0.12 at most and two
        // half-widths add up to 0.11, so neighbours do not overlap.
        const float angle = kTwoPi * i / kRays + base + 0.12f * a, half = 0.025f + 0.03f * w;
        const float r0 = 0.05f * p.H, r1 = 1.6f * p.H;
        const int alpha = static_cast<int>(static_cast<int>(26 * (0.35f + 0.65f * l)) * sAlpha);
        dl->AddTriangleFilled(ImVec2(c.x + r0 * std::cos(angle), c.y + r0 * std::sin(angle)),
                              ImVec2(c.x + r1 * std::cos(angle - half), c.y + r1 * std::sin(angle - half)),
                              ImVec2(c.x + r1 * std::cos(angle + half), c.y + r1 * std::sin(angle + half)),
                              Rgb(light, 1, static_cast<float>(alpha)));
    }
    const float shade = 0.45f * p.W;
    const ImU32 dark = IM_COL32(0, 0, 0, static_cast<int>(130 * sAlpha)), clear = IM_COL32(0, 0, 0, 0);
    if (p.right)
        dl->AddRectFilledMultiColor(ImVec2(p.x1 - shade, p.y0), ImVec2(p.x1, p.y1), clear, dark, dark, clear);
    else
        dl->AddRectFilledMultiColor(ImVec2(p.x0, p.y0), ImVec2(p.x0 + shade, p.y1), dark, clear, clear, dark);
}

void DrawPlace(ImDrawList *dl, int place, const FpSide &side, const Panel &p, double now) {
    const FpMember &m = side.m[side.active];
    PortArtView art{};
    const bool hasArt = m.path[0] && PortPanels_ArtGet(m.path, now, &art);
    const float *theme = hasArt ? art.theme : kDefaultTheme;
    Anim &an = sAnim[place];
    // Adding 1 keeps slot 0 with character 0 apart from the empty key 0. Slot 2 with character 5
    // gives 2 * 65536 + 6 = 131078.
    const int key = side.active << 16 | (m.chara + 1);
    if (key != an.key) {
        // The first fighter shares the entry's start time; a later change starts its own slide and
        // flash now.
        an.swapAt = an.key == 0 ? an.enterAt : now;
        an.key = key;
    }
    const bool ko = m.hpMax > 0 && m.hp <= 0;
    const float e = Ease((now - an.enterAt - kEnterDelay) / kEnterTime), w = Ease((now - an.swapAt) / kSwapTime);
    const float s = 0.78f * p.H / kPortraitH, cy = p.y0 + 0.26f * p.H;
    // Distance from the panel's inner edge to the figure's centre. At rest it is half the width;
    // with w = 0 after a switch it is 1.2 widths, outside the panel, so the figure slides in from
    // the outer side.
    const float offset = (128 * s + p.W) * (1 - e) + 0.7f * p.W * (1 - w) + 0.5f * p.W;
    const float cx = p.right ? p.x0 + offset : p.x1 - offset;
    sDrawn[place] = {true, hasArt, ko, 0, sAlpha, e, w, cx};

    dl->AddRectFilledMultiColor(ImVec2(p.x0, p.y0), ImVec2(p.x1, p.y1), Rgb(theme, 0.58f, 255 * sAlpha),
                                Rgb(theme, 0.58f, 255 * sAlpha), Rgb(theme, 0.08f, 255 * sAlpha),
                                Rgb(theme, 0.08f, 255 * sAlpha));
    dl->PushClipRect(ImVec2(p.x0, p.y0), ImVec2(p.x1, p.y1), true);
    Rays(dl, p, ImVec2(cx, cy), theme, now);
    dl->PopClipRect();

    dl->PushClipRect(ImVec2(p.x0, p.y0), ImVec2(p.x1, p.y1), true);
    if (hasArt) {
        float fx, fy;
        PortPanels_FacePoint(m.path, m.chara, m.costume, art.signature, art.fx, art.fy, &fx, &fy);
        // Places the portrait so that its face point lands on (cx, cy), whatever the portrait's
        // framing.
        const ImVec2 a(cx - fx * s, cy - fy * s), b(a.x + kPortraitW * s, a.y + kPortraitH * s);
        const int A = static_cast<int>(255 * std::clamp(1.5f * e, 0.0f, 1.0f)), shadow = A * 100 / 255;
        const float d = 0.006f * p.H, dx = p.right ? d : -d;
        ArtFaded(dl, p, art.tex, kBandSilhouette, ImVec2(a.x + dx, a.y + d), ImVec2(b.x + dx, b.y + d),
                 IM_COL32(0, 0, 0, static_cast<int>(shadow * sAlpha)));
        const int alpha = static_cast<int>(A * sAlpha);
        if (ko) ArtFaded(dl, p, art.tex, kBandGrey, a, b, IM_COL32(150, 150, 160, alpha));
        else ArtFaded(dl, p, art.tex, kBandColour, a, b, IM_COL32(255, 255, 255, alpha));
    }
    if (w < 1)
        dl->AddRectFilled(ImVec2(p.x0, p.y0), ImVec2(p.x1, p.y1),
                          IM_COL32(255, 255, 255, static_cast<int>(static_cast<int>(170 * (1 - w)) * sAlpha)));
    dl->PopClipRect();
    const float edge = p.right ? p.x1 - 1.5f : p.x0 + 1.5f;
    dl->AddLine(ImVec2(edge, p.y0), ImVec2(edge, p.y1), IM_COL32(214, 164, 62, static_cast<int>(255 * sAlpha)), 3);
}

}  // namespace

bool FightPanels_Draw(ImDrawList *dl, float lx, float rx, float y0, float y1, float bar, float trim) {
    const double now = static_cast<double>(Ui_N().nowMs()) / 1000.0;
    static FpState snap;
    // Cleared before any early return, so a frame that draws nothing leaves no old record.
    for (PanelDrawn &d : sDrawn) d = PanelDrawn{};
    // A copy that kept overlapping the game thread's writes is not the battle's end.
    if (!PortPanels_Read(&snap)) {
        if (sWasBattle) snap = sLast;
        else snap.battle = 0;
    }
    if (snap.battle) {
        if (!sWasBattle) {
            for (Anim &a : sAnim) a = Anim{0, now, now};
            sWasBattle = sEverBattle = true;
        }
        sLast = snap;
        sAlpha = static_cast<float>(std::clamp((now - sAnim[0].enterAt) / kFadeIn, 0.0, 1.0));
    } else {
        // Stamped only on the first frame without a battle; restamping would keep the fade from
        // ending.
        if (sWasBattle) sEndAt = now, sWasBattle = false;
        if (!sEverBattle || now - sEndAt >= kFadeOut) return false;
        sAlpha = static_cast<float>(1 - (now - sEndAt) / kFadeOut);
    }
    // Tested after the state update, so battle starts and ends are still noticed while the margin
    // is too narrow. It also keeps the panel width, a divisor in ArtFaded, positive.
    if (bar - trim < kMinWidth) {
        sAlpha = 1;
        return false;
    }
    // Reduced to 0 or 1 because it is XORed with the place: with 1, the left place shows side 1
    // and the right place side 0.
    const int swap = (sSwap ? sSwap() : Port_HudSwap()) ? 1 : 0;
    for (int place = 0; place < kPlaces; place++) {
        const FpSide &side = sLast.side[place ^ swap];
        sDrawn[place] = PanelDrawn{};
        if (!side.found || side.active < 0 || side.active > kMaxActive) continue;
        Panel p{};
        p.right = place == 1;
        p.x0 = p.right ? rx + trim : lx - bar;
        p.x1 = p.right ? rx + bar : lx - trim;
        p.y0 = y0, p.y1 = y1;
        p.W = p.x1 - p.x0, p.H = p.y1 - p.y0;
        DrawPlace(dl, place, side, p, now);
        // Set after DrawPlace, which overwrites the whole record with side 0.
        sDrawn[place].side = place ^ swap;
    }
    sAlpha = 1;
    return true;
}

void PortPanels_DrawResetForTest() {
    for (Anim &a : sAnim) a = Anim{};
    sLast = FpState{};
    sWasBattle = sEverBattle = false;
    sEndAt = 0;
    sAlpha = 1;
    for (PanelDrawn &d : sDrawn) d = PanelDrawn{};
}

const PanelDrawn &PortPanels_DrawnForTest(int place) { return sDrawn[place & 1]; }

void PortPanels_SetHudSwapForTest(int (*swap)()) { sSwap = swap; }
