// The tag-team roster HUD: the followed fighter's gauge, its allies' gauges, the radar, the clock,
// the target marker, the prompt box and the revival circles; in split screen each half's gauge,
// floating ally plates and prompt or spectator hint. Every element sits between layout markers so
// that the overlay's placement editor can move or hide it. Drawn on the page kit's 512 x 448 page.
#include <cstdio>
#include <initializer_list>

#include "battle/camera/tag_hud.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_gauge.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_hud.h"
#include "menu/hub/screen_kit.h"
#include "port/gs/input.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/gs_marker.h"
#include "port/tagnet/tag_team_net.h"
#include "vu0/vu0.h"

namespace {
// Layout marker codes of the roster's elements (384 + the placement id; 384 alone closes one).
enum : int {
    kMarkRoster = 0x60000000,
    kMarkResume = 19,
    kMarkPortrait = 25,
    kMarkGaugeOpen = 114,
    kMarkGaugeClose = 115,
    kMarkSplitClockOpen = 116,
    kMarkSplitClockClose = 117,
    kMarkClose = 384,
    // A base marked + pane covers two codes, one for each half of the screen: 398 and 399 are the
    // gauges, so the next element starts at 400.
    kMarkGauge = 398,    // + pane
    kMarkAllies = 400,   // + pane
    kMarkRadar = 402,
    kMarkTarget = 403,
    kMarkPrompt = 404,   // + pane
    kMarkClock = 406,
    kMarkRevival = 407,
    kMarkSpectator = 410,
};

f32 I(int v) { return f32::fromInt(v); }

// A circle of radius 10 is drawn 8.57 wide to each side, which makes up for the page's units being
// wider than they are high.
constexpr f32 kAspect = F32(0x3F5B6459);     // 0.857: horizontal lengths of round shapes
constexpr f32 kTiny = F32(0x3A83126E);       // 0.001
constexpr f32 kOutline = F32(0x3EB33332);    // 0.35
constexpr int kBigGauge = 70000;             // health figures above this maximum
// One health bar's worth; TagHud_NativeGauge counts the bars left with it.
constexpr int kHealthBar = 10000;

// 32 points of k x 11.25 degrees, rounded to four decimals.
struct Pt {
    // Cosine and sine of one point on the unit circle.
    f32 c, s;
};
constexpr Pt kRing[32] = {
    {F32(0x3F800000), F32(0x00000000)}, {F32(0x3F7B15B4), F32(0x3E47C84A)}, {F32(0x3F6C84B5), F32(0x3EC3F140)},
    {F32(0x3F54DD2E), F32(0x3F0E3BCC)}, {F32(0x3F350480), F32(0x3F350480)}, {F32(0x3F0E3BCC), F32(0x3F54DD2E)},
    {F32(0x3EC3F140), F32(0x3F6C84B5)}, {F32(0x3E47C84A), F32(0x3F7B15B4)}, {F32(0x00000000), F32(0x3F800000)},
    {F32(0xBE47C84A), F32(0x3F7B15B4)}, {F32(0xBEC3F140), F32(0x3F6C84B5)}, {F32(0xBF0E3BCC), F32(0x3F54DD2E)},
    {F32(0xBF350480), F32(0x3F350480)}, {F32(0xBF54DD2E), F32(0x3F0E3BCC)}, {F32(0xBF6C84B5), F32(0x3EC3F140)},
    {F32(0xBF7B15B4), F32(0x3E47C84A)}, {F32(0xBF800000), F32(0x00000000)}, {F32(0xBF7B15B4), F32(0xBE47C84A)},
    {F32(0xBF6C84B5), F32(0xBEC3F140)}, {F32(0xBF54DD2E), F32(0xBF0E3BCC)}, {F32(0xBF350480), F32(0xBF350480)},
    {F32(0xBF0E3BCC), F32(0xBF54DD2E)}, {F32(0xBEC3F140), F32(0xBF6C84B5)}, {F32(0xBE47C84A), F32(0xBF7B15B4)},
    {F32(0x00000000), F32(0xBF800000)}, {F32(0x3E47C84A), F32(0xBF7B15B4)}, {F32(0x3EC3F140), F32(0xBF6C84B5)},
    {F32(0x3F0E3BCC), F32(0xBF54DD2E)}, {F32(0x3F350480), F32(0xBF350480)}, {F32(0x3F54DD2E), F32(0xBF0E3BCC)},
    {F32(0x3F6C84B5), F32(0xBEC3F140)}, {F32(0x3F7B15B4), F32(0xBE47C84A)},
};
// 24 points of k x 15 degrees for the revival walls.
constexpr Pt kWall[24] = {
    {F32(0x3F800000), F32(0x00000000)}, {F32(0x3F774538), F32(0x3E84816E)}, {F32(0x3F5DB22C), F32(0x3F000000)},
    {F32(0x3F350480), F32(0x3F350480)}, {F32(0x3F000000), F32(0x3F5DB22C)}, {F32(0x3E84816E), F32(0x3F774538)},
    {F32(0x00000000), F32(0x3F800000)}, {F32(0xBE84816E), F32(0x3F774538)}, {F32(0xBF000000), F32(0x3F5DB22C)},
    {F32(0xBF350480), F32(0x3F350480)}, {F32(0xBF5DB22C), F32(0x3F000000)}, {F32(0xBF774538), F32(0x3E84816E)},
    {F32(0xBF800000), F32(0x00000000)}, {F32(0xBF774538), F32(0xBE84816E)}, {F32(0xBF5DB22C), F32(0xBF000000)},
    {F32(0xBF350480), F32(0xBF350480)}, {F32(0xBF000000), F32(0xBF5DB22C)}, {F32(0xBE84816E), F32(0xBF774538)},
    {F32(0x00000000), F32(0xBF800000)}, {F32(0x3E84816E), F32(0xBF774538)}, {F32(0x3F000000), F32(0xBF5DB22C)},
    {F32(0x3F350480), F32(0xBF350480)}, {F32(0x3F5DB22C), F32(0xBF000000)}, {F32(0x3F774538), F32(0xBE84816E)},
};

// ---- the battle as the roster reads it ----
int RealHp(int a) { return BtlCharApi_GetHp(a); }
int RealHpMax(int a) { return BtlCharApi_GetHpMax(a); }
void RealBasePos(int a, Vec4 *out) { BtlCharApi_GetBasePos(a, out); }
f32 RealHeight(int a) { return BtlCharApi_GetHeight(a); }
// Without a HUD object no show bit is set, so TagBattle_DrawRoster stops before it draws.
u32 RealHudShow() { return gHud ? Port_Ptr<Hud>(gHud)->show : 0; }
int RealStageLoading() { return (gBattleWork.flags & kBwStageLoad) != 0; }
int RealPortrait(int) { return 0; }
// The order of the entries has to follow the fields of TagHudWorld.
constexpr TagHudWorld kReal = {RealHp,         RealHpMax,          RealBasePos,        RealHeight,
                               BtlSeq_IsFighting, Battle_IsSplitScreen, RealHudShow, RealStageLoading,
                               BtlSeq_GetTimeLeft, RealPortrait, TagBattle_HudHead, TagBattle_HudAllyProject};
// Battle reads made through this table, and drawing made through sK, can be swapped by the two
// test setters; the TagBattle_ calls made directly are not covered.
TagHudWorld sW = kReal;
constexpr TagHudKit kRealKit = {Ps_Left, Ps_Align, Ps_Quad, Ps_Rect, Ps_Disc, Ps_TextExOuter, Ps_Button};
TagHudKit sK = kRealKit;

int Count() {
    // The cap of ten matches the list that Allies fills, which has room for ten actors.
    const int n = TagBattle_Count();
    return n < 10 ? n : 10;
}
bool InRange(int a) { return a >= 0 && a < Count(); }
bool Alive(int a) { return sW.hp(a) > 0; }

// ---- page helpers ----
f32 Left() { return sK.left(); }
f32 Right() { return I(512) - Left(); }
u32 Rgba(int r, int g, int b, int a) { return Ps_Rgba(r, g, b, a); }
// Clears the sign bit, so negative zero comes out as plain zero too.
f32 Abs(f32 v) { return f32::fromBits(v.bits & 0x7FFFFFFFu); }
f32 Min(f32 a, f32 b) { return a < b ? a : b; }
f32 Max(f32 a, f32 b) { return a > b ? a : b; }
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// The conversion cuts toward zero, so negative fractions need one more step down: -2.5 becomes -2,
// which is greater than -2.5, and so -3.
int Floor(f32 v) {
    const int t = v.toInt();
    return I(t) > v ? t - 1 : t;
}
// Page units to the screen's 512 x 448 (the page is fitted at 4:3: pillarboxed on wider screens).
f32 PageWidth() { return I(512) * I(256) / (I(256) - Left()); }
f32 ScreenX(f32 x) { return (I(512) - PageWidth()) * kHalf + x * PageWidth() / I(512); }
// A projected screen x on the page.
f32 PageX(f32 sx) { return Left() + (I(512) - Left() - Left()) * sx / I(512); }

void Text(f32 x, f32 y, const char *text, f32 scale, f32 width, u32 colour) {
    sK.textExOuter(x, y, text, scale, width, colour, colour, Rgba(3, 10, 17, 128), Rgba(0, 0, 0, 80), kOutline);
}
const char *Tr(const char *english) { return PortOnline_Text(english); }

u32 Light() { return Rgba(238, 248, 251, 128); }
u32 Gold() { return Rgba(255, 208, 94, 128); }
u32 Blue() { return Rgba(105, 230, 251, 128); }
u32 Track() { return Rgba(72, 91, 102, 85); }

void Ring(f32 cx, f32 cy, f32 r, f32 width, u32 colour) {
    for (int k = 0; k < 32; k++) {
        // The index wraps, so the last stroke joins point 31 to point 0 and closes the ring.
        const Pt &a = kRing[k], &b = kRing[(k + 1) % 32];
        TagHud_Stroke(cx + a.c * r * kAspect, cy + a.s * r, cx + b.c * r * kAspect, cy + b.s * r, width, colour);
    }
}

// On failure x and y are left unwritten, so callers must test the result before using them.
bool Project(const f32 p[3], f32 *x, f32 *y) {
    f32 out[3];
    if (!TagBattle_HudProject(p, out)) return false;
    *x = PageX(out[0]);
    *y = out[1];
    return true;
}

// The marked actor of o: its focus when set, else its target (-1 none).
int Marked(int o, bool *focus) {
    // The focus wins over the target, and the flag tells TargetMarker which colour to use.
    const int f = TagBattle_Focus(o);
    *focus = f >= 0;
    return f >= 0 ? f : TagBattle_Target(o);
}

// ---- split screen ----
struct Plate {
    f32 x, y;
};

void Plates(int pane, int a) {
    const f32 L = Left(), R = Right();
    // The actor whose allies get plates: the pane's own one in mode 2, otherwise the view actor
    // for both panes.
    const int team = Port_TagOfflineMode() == 2 ? a : TagBattle_ViewActor();
    Plate kept[4];
    int n = 0;
    for (int b = 0; b < Count() && n < 4; b++) {
        if (b == a || b == team || !TagBattle_Allied(team, b) || TagFusion_Absent(b) || !Alive(b)) continue;
        f32 p[3];
        if (!sW.allyProject(pane, b, p)) continue;
        // The plate sits 24 units above the projected point.
        const f32 x = PageX(p[0]), y = p[1] - I(24);
        // Each pane keeps its plates 30 units from the outer edge and from the middle line at 256,
        // hence 226 and 286.
        const bool across = pane == 0 ? x >= L + I(30) && x <= I(226) : x >= I(286) && x <= R - I(30);
        if (!across || y < I(76) || y > I(310)) continue;
        bool crowded = false;
        // A plate is dropped when it is near a kept one in both directions: 40 across and 10 down
        // is too close, 40 across and 30 down is not. Earlier actors win, since the loop goes by
        // actor number.
        for (int k = 0; k < n; k++) crowded |= Abs(kept[k].x - x) < I(61) && Abs(kept[k].y - y) < I(28);
        if (crowded) continue;
        kept[n++] = {x, y};
        const f32 span = I(512) - L - L;
        // Positions are handed on in 100000ths of the page, independent of its width: with L at 0,
        // x 128 becomes 25000.
        Port_TagAllyHudFeed(pane, a, b, ((x - L) * I(100000) / span).toInt(), (y * I(100000) / I(448)).toInt());
        Port_GsMarker(static_cast<int>(TagHud_PlateMarker(b, pane, x, y, L)));
        TagHud_NativeGauge(b, x - I(28), y, F32(0x3E8F5C28), 1, 0);  // 0.28
    }
}

void SpectatorHint(int pane, int a, f32 X) {
    Port_GsMarker(kMarkSpectator);
    Text(X + I(8), I(104), Tr(a == pane ? "Right stick: rotate camera" : "Watching an ally"), F32(0x3EDC28F5),
         I(190), Light());
    TagHud_Key(X + I(15), I(123), "L1", 0, Light());
    TagHud_Key(X + I(35), I(123), "R1", 0, Light());
    Text(X + I(49), I(118), Tr("Switch fighter"), F32(0x3ECCCCCC), kZero, Light());
    Port_GsMarker(kMarkClose);
    int progress = 0, total = 0, helpers = 0;
    // The pane's number is used as the actor here, so this follows the revival of the half's own
    // fighter. The hint's marker is closed before this return, so no element stays open.
    if (!TagRevive_Hud(pane, &progress, &total, &helpers)) return;
    Port_GsMarker(kMarkRevival);
    Text(X + I(8), I(134), Tr("Revive"), F32(0x3ECCCCCC), kZero, Rgba(195, 255, 211, 128));
    TagHud_Fill(X + I(85), I(139), I(64), I(3), TagHud_Ratio(progress, total), Rgba(84, 237, 139, 128));
    Port_GsMarker(kMarkClose);
}

void ClockText(f32 x, f32 y, f32 scale, f32 width) {
    const int t = sW.timeLeft();
    char buf[16];
    if (t < 0) std::snprintf(buf, sizeof buf, "%s", "\xE2\x88\x9E");  // no time limit
    else std::snprintf(buf, sizeof buf, "%d", t);
    Text(x, y, buf, scale, width, Light());
}

void DrawSplit(bool fighting, u32 show) {
    const f32 L = Left(), R = Right();
    for (int p = 0; p < 2; p++) {
        // Each half has its own viewed actor, which may be an ally while that player is
        // spectating.
        const int a = TagBattle_SplitViewActor(p);
        const f32 X = p == 0 ? L : I(256);
        Port_GsMarker(kMarkGauge + p);
        // The right half's gauge is anchored 8 units from the right edge and drawn mirrored, so
        // both gauges grow toward the middle.
        TagHud_NativeGauge(a, p == 0 ? L + I(8) : R - I(8), I(8), F32(0x3F199999), 0, p);  // 0.6
        Port_GsMarker(kMarkClose);
        // Outside the fight the gauges remain, but plates, prompts and hints are left out.
        if (!fighting) continue;
        Port_GsMarker(kMarkAllies + p);
        Plates(p, a);
        Port_GsMarker(kMarkClose);
        if (TagBattle_SplitSpectating(p)) {
            SpectatorHint(p, a, X);
        } else {
            Port_GsMarker(kMarkPrompt + p);
            TagHud_Assist(p, X + I(8));
            Port_GsMarker(kMarkClose);
        }
    }
    // Bit 2 of the show flags governs the clock, apart from bit 1, which TagBattle_DrawRoster
    // tests for the whole roster.
    if (!(show & 2)) return;
    Port_GsMarker(kMarkSplitClockOpen);
    sK.align(1);
    Port_GsMarker(kMarkClock);
    ClockText(I(256), I(8), F32(0x3F6B851E), I(60));  // 0.92
    Port_GsMarker(kMarkClose);
    Port_GsMarker(kMarkSplitClockClose);
    // The other drawing here counts on left alignment, so each change of it is undone after use.
    sK.align(0);
}

// ---- single view ----
void Allies(int o) {
    int list[10], n = 0;
    for (int b = 0; b < Count(); b++)
        if (b != o && TagBattle_Allied(o, b) && !TagFusion_Absent(b)) list[n++] = b;
    // The stack grows upward from a fixed bottom row, 39 units apart: three allies sit at 322, 361
    // and 400, and the last one found is lowest.
    for (int k = 0; k < n; k++)
        TagHud_NativeGauge(list[k], Left() + I(8), I(400 - 39 * (n - 1 - k)), F32(0x3EF5C28E), 1, 0);  // 0.48
}

void Radar(int o) {
    f32 basis[4];
    if (!InRange(o) || !TagBattle_HudCamera(basis)) return;
    const f32 cx = Right() - I(39), cy = I(43), r = I(29);
    sK.disc(cx, cy, r, Rgba(4, 37, 17, 101), Rgba(4, 37, 17, 101));
    Ring(cx, cy, r, F32(0x3F4CCCCC), Rgba(221, 244, 218, 128));
    const u32 grid = Rgba(109, 205, 122, 40);
    for (int off : {0, -9, 9, -18, 18}) {
        // Half the chord at this distance from the centre, so grid lines end on the circle: at 9
        // units from the centre of a radius of 29 it is about 27.6.
        const f32 d = I(off), h = Vu_Sqrt(r * r - d * d);
        TagHud_Stroke(cx - h * kAspect, cy + d, cx + h * kAspect, cy + d, F32(0x3ECCCCCC), grid);
        TagHud_Stroke(cx + d * kAspect, cy - h, cx + d * kAspect, cy + h, F32(0x3ECCCCCC), grid);
    }
    Vec4 from;
    sW.basePos(o, &from);
    bool focus = false;
    const int marked = Marked(o, &focus);
    for (int a = 0; a < Count(); a++) {
        if (!Alive(a) || TagFusion_Absent(a)) continue;
        Vec4 at;
        sW.basePos(a, &at);
        const f32 dx = at.x - from.x, dz = at.z - from.z;
        // The camera's basis turns the world offset so that the radar follows the view. The scale
        // makes 200 world units 9 radar units.
        f32 ox = (dx * basis[0] + dz * basis[1]) * F32(0x3D3851EB);  // 0.045
        f32 oy = -((dx * basis[2] + dz * basis[3]) * F32(0x3D3851EB));
        const f32 len = Vu_Sqrt(ox * ox + oy * oy);
        // Fighters further away than about 578 world units are held at 26, inside the rim, in
        // their true direction.
        if (len > I(26)) {
            ox = ox * I(26) / len;
            oy = oy * I(26) / len;
        }
        const bool ally = TagBattle_Allied(o, a) != 0;
        u32 c = a == o ? Rgba(245, 249, 224, 128) : ally ? Rgba(69, 211, 246, 128) : Rgba(249, 104, 78, 128);
        // The marked actor gets a brighter colour of its side, but the viewer's own arrow keeps
        // its colour.
        if (a == marked && a != o) c = ally ? Rgba(170, 244, 255, 128) : Rgba(255, 223, 80, 128);
        // The direction is fixed upward, so an arrow shows where a fighter is and not where it
        // faces; the viewer's own is a little larger.
        TagHud_Arrow(cx + ox * kAspect, cy + oy, kZero, kMinusOne, a == o ? F32(0x402CCCCC) : F32(0x40066665), c);
    }
}

// Draws rings, a health bar and the name on a marked fighter in view, or an arrow near the
// screen's border when it is out of view.
void TargetMarker(int o) {
    bool focus = false;
    const int t = Marked(o, &focus);
    f32 basis[4];
    if (!InRange(t) || !Alive(t) || !TagBattle_HudCamera(basis)) return;
    const u32 colour = focus ? Rgba(113, 228, 255, 128) : Rgba(255, 214, 100, 128);
    const f32 L = Left(), R = Right();
    Vec4 base;
    sW.basePos(t, &base);
    f32 head[4];
    const bool hasHead = sW.head(t, head) != 0;
    // The rings aim at the base position, or at 56 per cent of the way from there to the head when
    // the head is known.
    f32 p[3] = {base.x, base.y, base.z};
    if (hasHead)
        for (int i = 0; i < 3; i++) p[i] = (&base.x)[i] + (head[i] - (&base.x)[i]) * F32(0x3F0F5C28);  // 0.56
    f32 x, y;
    if (Project(p, &x, &y) && x >= L && x <= R && y >= kZero && y <= I(448)) {
        f32 hx, hy;
        f32 r = I(16);
        // The radius follows the distance on screen between body and head: y 200 and head 180 give
        // 26. It stays within 10 to 32, or at 16 without a usable head.
        if (hasHead && Project(head, &hx, &hy)) r = Clamp(y - hy + I(6), I(10), I(32));
        Ring(x, y, r, F32(0x3FB99999), colour);
        Ring(x, y, r + I(3), F32(0x3F0CCCCC), colour);
        // World height falls as y grows, so the top of the fighter is the base minus its height.
        const f32 top[3] = {base.x, base.y - sW.height(t), base.z};
        f32 bx, by;
        if (Project(top, &bx, &by)) by = by - I(9);
        else bx = x, by = y - I(9) - r;
        // Kept 65 units from either edge, which leaves room for half the name's width of 116.
        bx = Clamp(bx, L + I(65), R - I(65));
        by = Max(by, I(23));
        sK.rect(bx - I(30), by - kOne, bx + I(30), by + I(5), Rgba(16, 23, 33, 117), Rgba(16, 23, 33, 117));
        TagHud_Fill(bx - I(29), by, I(58), I(3), TagHud_Ratio(sW.hp(t), sW.hpMax(t)), Rgba(116, 235, 83, 128));
        char name[64];
        if (Port_TagActorName(t, name, sizeof name)) {
            sK.align(1);
            Text(bx, by - I(15), name, F32(0x3EF5C28E), I(116), Rgba(245, 248, 255, 128));
            sK.align(0);
        }
        return;
    }
    f32 dx, dy;
    f32 s[3];
    // A point that projects, though off the page, gives its direction from the centre at 256, 224;
    // one that does not project takes it from TagBattle_HudRear.
    if (TagBattle_HudProject(p, s)) {
        dx = PageX(s[0]) - I(256);
        dy = s[1] - I(224);
    } else {
        f32 rear[2];
        TagBattle_HudRear(p, rear);
        dx = rear[0] * kAspect;
        dy = rear[1];
    }
    // The larger of the two ratios puts the arrow on a rectangle around the centre. With R at 512,
    // dx 484 and dy 77 give the ratios 2 and 0.5, so it lands 242 across and 38.5 down. A
    // near-zero value is skipped, as it would be divided by.
    const f32 k = Max(Abs(dx) / (R - I(270)), Abs(dy) / I(154));
    if (k > kTiny) TagHud_Arrow(I(256) + dx / k, I(224) + dy / k, dx, dy, I(6), colour);
}

void RevivalWall(int v) {
    const f32 L = Left();
    Vec4 base;
    sW.basePos(v, &base);
    const f32 radius = TagRevive_Radius();
    // Slightly over half the fighter's height, but at least 6 and at most 30 units, so very small
    // or very tall fighters still get a readable wall.
    const f32 h = Clamp(sW.height(v) * F32(0x3F0CCCCC), I(6), I(30));  // 0.55
    const int opacity = TagRevive_Opacity();
    // The faces get half the alpha of the edge: an opacity of 100 gives 64 and 128.
    const u32 face = Rgba(81, 245, 137, opacity * 128 / 200), edge = Rgba(105, 252, 159, opacity * 128 / 100);
    auto inside = [&](f32 x, f32 y) {
        // Allows corners well outside the page, so panels that are partly in view are kept, and
        // drops those whose projection lands extremely far off.
        return x >= L - I(1024) && x <= I(1536) - L && y >= I(-1024) && y <= I(1472);
    };
    for (int k = 0; k < 24; k++) {
        const Pt &a = kWall[k], &b = kWall[(k + 1) % 24];
        const f32 g0[3] = {base.x + a.c * radius, base.y, base.z + a.s * radius};
        const f32 g1[3] = {base.x + b.c * radius, base.y, base.z + b.s * radius};
        const f32 t0[3] = {g0[0], base.y - h, g0[2]}, t1[3] = {g1[0], base.y - h, g1[2]};
        f32 x[4], y[4];
        // A panel with a corner that does not project is left out by itself; the rest of the ring
        // is still drawn.
        if (!Project(g0, &x[0], &y[0]) || !Project(g1, &x[1], &y[1]) || !Project(t0, &x[2], &y[2]) ||
            !Project(t1, &x[3], &y[3]))
            continue;
        bool ok = true;
        for (int i = 0; i < 4; i++) ok &= inside(x[i], y[i]);
        if (!ok) continue;
        // Corners go as two ground points and then the two above them, the order the other quads
        // in this file use.
        sK.quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], face, face, face, face);
        TagHud_Stroke(x[2], y[2], x[3], y[3], F32(0x3F400000), edge);  // 0.75
    }
}

void RevivalLabel(int v, int progress, int total, int helpers) {
    const f32 L = Left();
    f32 head[4], x, y;
    if (!sW.head(v, head) || !Project(head, &x, &y)) return;
    y = y - I(18);
    // The label is left out near the borders instead of being pushed inward, so the box and its
    // text are not cut off.
    if (x < L + I(48) || x > I(464) - L || y < I(58) || y > I(430)) return;
    const u32 dark = Rgba(6, 23, 17, 104), green = Rgba(84, 237, 139, 128);
    sK.rect(x - I(36), y - I(17), x + I(44), y + I(6), dark, dark);
    sK.disc(x - I(31), y - I(8), I(3), green, green);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s  %ds", Tr("Revive"), TagHud_ReviveSeconds(progress, total, helpers));
    sK.align(1);
    Text(x + I(4), y - I(12), buf, F32(0x3EC28F5B), kZero, Light());  // 0.38
    sK.align(0);
    // The bar is 66 units wide, centred in the box behind it, which runs from 36 left to 44 right
    // of x.
    TagHud_Fill(x - I(30), y + kOne, I(66), F32(0x40200000), TagHud_Ratio(progress, total), green);
}

void DrawSingle(int o, bool fighting, u32 show) {
    const f32 L = Left(), R = Right();
    Port_GsMarker(kMarkGauge);
    TagHud_NativeGauge(o, L + I(8), I(8), F32(0x3F5C28F5), 0, 0);  // 0.86
    Port_GsMarker(kMarkClose);
    Port_GsMarker(kMarkAllies);
    Allies(o);
    Port_GsMarker(kMarkClose);
    Port_GsMarker(kMarkRadar);
    Radar(o);
    Port_GsMarker(kMarkClose);
    // The clock depends on its own show bit and not on the fight, so it can be seen before the
    // fighting starts.
    if (show & 2) {
        Port_GsMarker(kMarkClock);
        sK.align(2);
        ClockText(R - I(75), I(9), F32(0x3F83D709), I(55));  // 1.03
        sK.align(0);
        Port_GsMarker(kMarkClose);
    }
    if (!fighting) return;
    Port_GsMarker(kMarkTarget);
    TargetMarker(o);
    Port_GsMarker(kMarkClose);
    // Spectators get no prompt, except when the local actor is absent through a fusion: its player
    // still needs the fusion line.
    if (!TagBattle_Spectating() || TagFusion_Absent(TagBattle_LocalActor())) {
        Port_GsMarker(kMarkPrompt);
        TagHud_Assist(o, L + I(8));
        Port_GsMarker(kMarkClose);
    }
    Port_GsMarker(kMarkRevival);
    for (int v = 0; v < Count(); v++) {
        int progress = 0, total = 0, helpers = 0;
        // The counters start afresh for each actor, so one actor's progress cannot carry over to
        // the next.
        if (!TagBattle_Allied(o, v) || !TagRevive_Hud(v, &progress, &total, &helpers)) continue;
        RevivalWall(v);
        RevivalLabel(v, progress, total, helpers);
    }
    Port_GsMarker(kMarkClose);
}
}  // namespace

// The table is copied, so the caller's need not outlive the call; null brings the battle's own
// back.
void TagHud_SetWorldForTest(const TagHudWorld *world) { sW = world ? *world : kReal; }
void TagHud_SetKitForTest(const TagHudKit *kit) { sK = kit ? *kit : kRealKit; }

f32 TagHud_Ratio(s32 value, s32 total) {
    // A missing maximum reads as empty and avoids a division by zero. The result is not capped,
    // and a caller that needs at most 1 has to limit it, as TagHud_Fill does.
    if (total <= 0) return kZero;
    return I(value) / I(total);
}

// Scales the position to the marker's ranges, 0 to 4095 across and 0 to 2047 down. With left at 0,
// x 256 gives 2047 and y 224 gives 1023. Values off the page are clamped, so they stay within
// those ranges.
u32 TagHud_PlateMarker(int actor, int pane, f32 x, f32 y, f32 left) {
    int x12 = Floor((x - left) * I(4095) / (I(512) - left - left));
    int y11 = Floor(y * I(2047) / I(448));
    x12 = x12 < 0 ? 0 : x12 > 4095 ? 4095 : x12;
    y11 = y11 < 0 ? 0 : y11 > 2047 ? 2047 : y11;
    return GsMarker_RosterPack({actor, pane, x12, y11});
}

int TagHud_ReviveSeconds(s32 progress, s32 total, s32 helpers) {
    // Progress per second: one helper gives 30 * 4 = 120, two give 150, and from five on it stays
    // at 240. With none, one helper's rate is assumed.
    const int rate = helpers > 0 ? 30 * ((helpers < 5 ? helpers : 5) + 3) : 120;
    const int left = total - progress;
    // Rounded up, so 600 left at 150 a second shows 4 and 601 shows 5; 0 appears only when nothing
    // is left.
    return left > 0 ? (left + rate - 1) / rate : 0;
}

void TagHud_NativeGauge(int actor, f32 x, f32 y, f32 scale, int small, int mirror) {
    const f32 toScreen = PageWidth() / I(512);
    // The gauge itself is drawn in screen units, while the texts below use page units, so its x
    // and its horizontal scale are converted here and the texts' are not.
    HudGauge_TagDraw(actor, ScreenX(x), y, scale * toScreen * kAspect, scale, small, mirror);
    Port_GsMarker(kMarkGaugeOpen);
    // An actor out of range is not looked up; it reads as 0 health and so carries the KO mark.
    const int hp = InRange(actor) ? sW.hp(actor) : 0, max = InRange(actor) ? sW.hpMax(actor) : 0;
    const f32 side = mirror ? kMinusOne : kOne;
    if (mirror) sK.align(2);
    // Figures are added for full-size gauges above kBigGauge: the exact health, and the number of
    // bars still begun. 25000 counts as 3 bars and 20000 as 2.
    if (!small && max > kBigGauge) {
        const u32 c = Rgba(238, 248, 251, 128);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d / %d", hp, max);
        Text(x + side * I(58) * scale, y + I(68) * scale, buf, F32(0x3ED70A3C), kZero, c);
        std::snprintf(buf, sizeof buf, "%d", (hp > 0 ? hp + kHealthBar - 1 : 0) / kHealthBar);
        Text(x + side * I(63) * scale, y, buf, F32(0x3ED70A3C), kZero, c);
    }
    if (hp <= 0) Text(x + side * I(5), y + I(10), "KO", F32(0x3F147AE0), kZero, Rgba(255, 110, 84, 128));
    if (mirror) sK.align(0);
    // Closes the text part opened after the gauge; the resume marker follows it each time.
    Port_GsMarker(kMarkGaugeClose);
    Port_GsMarker(kMarkResume);
}

void TagHud_Key(f32 x, f32 y, const char *label, int stick, u32 colour) {
    // Applied only to labels of exactly two letters, and only when the pad shows Xbox glyphs;
    // other labels are drawn as given.
    static const char *const kSwap[6][2] = {{"L1", "LB"}, {"L2", "LT"}, {"L3", "LS"},
                                            {"R1", "RB"}, {"R2", "RT"}, {"R3", "RS"}};
    if (PortInput_XboxGlyphs(0))
        for (const auto &s : kSwap)
            if (label[0] == s[0][0] && label[1] == s[0][1] && label[2] == 0) label = s[1];
    if (stick) {
        // Taking every second point of the ring table gives 16 sides, enough for a circle this
        // small.
        for (int k = 0; k < 32; k += 2) {
            const Pt &a = kRing[k], &b = kRing[(k + 2) % 32];
            TagHud_Stroke(x + a.c * I(7) * kAspect, y + a.s * I(7), x + b.c * I(7) * kAspect, y + b.s * I(7),
                          F32(0x3F4CCCCC), colour);
        }
        sK.rect(x - kOne, y + I(8), x + kOne, y + I(10), colour, colour);
    } else {
        const u32 cap = Rgba(8, 19, 28, 120);
        // The top edge is shifted one unit left of the bottom edge, which gives the cap its slant.
        sK.quad(x - I(8), y - I(7), x + I(7), y - I(7), x - I(7), y + I(7), x + I(8), y + I(7), cap, cap, cap, cap);
        TagHud_Stroke(x - I(8), y - I(7), x + I(7), y - I(7), F32(0x3F333332), colour);
        TagHud_Stroke(x - I(7), y + I(7), x + I(8), y + I(7), F32(0x3F333332), colour);
    }
    sK.align(1);
    Text(x, y - I(5), label, F32(0x3EA3D709), kZero, colour);
    sK.align(0);
}

void TagHud_Fill(f32 x, f32 y, f32 w, f32 h, f32 value, u32 colour) {
    sK.rect(x, y, x + w, y + h, Track(), Track());
    // The track below is drawn at full width first, so zero or less shows just the track, and a
    // value above 1 stops at the bar's end.
    if (value > kZero) sK.rect(x, y, x + w * Min(value, kOne), y + h, colour, colour);
}

void TagHud_Stroke(f32 x0, f32 y0, f32 x1, f32 y1, f32 width, u32 colour) {
    const f32 dx = x1 - x0, dy = y1 - y0, len = Vu_Sqrt(dx * dx + dy * dy);
    // Both ends in the same place have no direction, and dividing by that length must be avoided.
    if (len < kTiny) return;
    // The offset is at right angles to the line and half the width long: a level stroke of width 2
    // reaches 1 unit up and 1 down.
    const f32 nx = -dy / len * width * kHalf, ny = dx / len * width * kHalf;
    sK.quad(x0 + nx, y0 + ny, x1 + nx, y1 + ny, x0 - nx, y0 - ny, x1 - nx, y1 - ny, colour, colour, colour, colour);
}

void TagHud_Arrow(f32 x, f32 y, f32 dx, f32 dy, f32 size, u32 colour) {
    // The aspect is taken out of the direction here and put back when the corners are drawn, so
    // the arrow keeps its shape at any angle.
    f32 ux = dx / kAspect, uy = dy;
    const f32 len = Vu_Sqrt(ux * ux + uy * uy);
    if (len < kTiny) {
        // Without a direction the arrow points down the page instead of dividing by zero.
        ux = kZero;
        uy = kOne;
    } else {
        ux = ux / len;
        uy = uy / len;
    }
    const f32 vx = -uy, vy = ux, back = size * F32(0x3F266665);  // 0.65
    const f32 tx = ux * size, ty = uy * size;
    // The two rear corners lie back and to either side by the same amount: size 6 puts the tip 6
    // ahead and these 3.9 behind and 3.9 out.
    const f32 ax = (-ux - vx) * back, ay = (-uy - vy) * back;
    const f32 bx = (-ux + vx) * back, by = (-uy + vy) * back;
    // The last corner is given twice, which folds the quad into a triangle.
    sK.quad(x + tx * kAspect, y + ty, x + ax * kAspect, y + ay, x + bx * kAspect, y + by, x + bx * kAspect, y + by,
            colour, colour, colour, colour);
}

// Shows one prompt at most, in a fixed order: a fusion comes first, then a relay, then a joint
// attack. The first part picks the texts and keys; the second draws the box they share and then
// the bar of the chosen kind.
void TagHud_Assist(int actor, f32 x) {
    if (!sW.fighting()) return;
    int partner = -1, ticks = 0, total = 0, links = 0;
    const char *label = nullptr;
    const char *key = nullptr;
    bool relay = false, fusionLine = false, stickKey = false, jointKeys = false;
    int relayKind = 0;
    char line[64] = {};
    f32 keyX = kZero;
    const int fusion = TagFusion_Hud(actor, &partner, &ticks, &total);
    if (fusion == 1 || fusion == 5) {
        label = "Waiting for fusion";
    } else if (fusion == 2) {
        label = "Accept fusion", key = "R3", keyX = x + I(133), stickKey = true;
    } else if (fusion != 0) {
        label = "Fusion";
        fusionLine = true;
        const int controller = TagFusion_Controller(actor);
        char name[48] = {};
        if (BattleSide_GetControl(controller) == 2) std::snprintf(name, sizeof name, "%s", "CPU");
        else if (TagBattle_Network()) Port_TagActorName(controller, name, sizeof name);
        else std::snprintf(name, sizeof name, "P%d", (Battle_IsSplitScreen() ? TagBattle_ViewActor() & 1 : 0) + 1);
        // Seconds are rounded up, so 45 ticks show 2 and the last second reads 1 until the time is
        // gone.
        if (total > 0) std::snprintf(line, sizeof line, "%s   %d s", name, (ticks + 29) / 30);
        else std::snprintf(line, sizeof line, "%s", name);
    } else if ((relayKind = TagRelay_Hud(actor, &partner, &links, &ticks)) != 0) {
        static const char *const kRelay[6] = {nullptr, "Rush relay", "Rush relay", "Combined finish",
                                              "No compatible beam", "Not enough Ki"};
        // Keeps the index inside the label table, whose entry 0 is empty.
        if (relayKind < 1 || relayKind > 5) return;
        label = kRelay[relayKind];
        relay = true;
    } else {
        const int assist = TagAssist_Hud(actor, &partner, &ticks);
        if (assist == 1) label = "Joint attack";
        else if (assist == 2) label = "Waiting for ally";
        else if (assist == 3) label = "Join attack", key = "R3", keyX = x + I(133), stickKey = true;
        else return;
        if (assist == 1) key = "L2", keyX = x + I(115), jointKeys = true;
    }
    const u32 shade = Rgba(7, 19, 29, 100), clear = Rgba(7, 19, 29, 0);
    // The shade fades out to the right, as the corners on that side have zero alpha.
    sK.quad(x, I(244), x + I(146), I(244), x, I(278), x + I(138), I(278), shade, clear, shade, clear);
    const u32 accent = relay ? Gold() : Blue();
    sK.rect(x, I(244), x + kOne, I(276), accent, accent);
    // A partner out of range is shown as a gold cross in the portrait's place.
    if (InRange(partner)) {
        if (sW.portrait(partner)) {
            Port_GsMarker(kMarkPortrait);
            Port_GsMarker(kMarkResume);
        }
    } else {
        TagHud_Stroke(x + I(7), I(249), x + I(24), I(272), F32(0x3FC00000), Gold());
        TagHud_Stroke(x + I(24), I(249), x + I(7), I(272), F32(0x3FC00000), Gold());
    }
    // The label's width drops from 108 to 78 when a button stands to the right of it.
    const bool keyShown = key != nullptr || (relay && relayKind == 1);
    Text(x + I(31), I(252), Tr(label), F32(0x3F0F5C28), keyShown ? I(78) : I(108), Rgba(237, 248, 253, 128));
    if (key) {
        TagHud_Key(keyX, I(259), key, stickKey ? 1 : 0, Light());
        if (jointKeys) TagHud_Key(x + I(135), I(259), "R3", 1, Light());
    }
    if (relay) {
        if (relayKind == 1) sK.button(0, x + I(133), I(254), I(13));
        for (int i = 0; i < 3; i++) {
            const f32 px = x + I(31 + 31 * i);
            // Links light up from the left: with 2 links the first two segments are gold and the
            // third stays dim.
            const u32 c = links >= i + 1 ? Gold() : Rgba(93, 133, 147, 80);
            sK.quad(px + I(2), I(262), px + I(27), I(262), px, I(268), px + I(25), I(268), c, c, c, c);
        }
        sK.rect(x + I(31), I(272), x + I(124), I(273), Rgba(32, 51, 61, 96), Rgba(32, 51, 61, 96));
        // Kinds 1 and 2 measure their time against 90 ticks and the others against 180; more than
        // that still fills just the whole bar.
        const f32 fill = Min(TagHud_Ratio(ticks, relayKind < 3 ? 90 : 180), kOne);
        if (fill > kZero) sK.rect(x + I(31), I(272), x + I(31) + I(93) * fill, I(273), Blue(), Blue());
        return;
    }
    if (fusionLine) {
        Text(x + I(31), I(267), line, F32(0x3EB33332), kZero, Gold());
        // A fusion without a time limit shows the name alone, with neither seconds nor a bar.
        if (total > 0) TagHud_Fill(x + I(31), I(274), I(101), I(2), TagHud_Ratio(ticks, total), Gold());
        return;
    }
    if (ticks > 0) TagHud_Fill(x + I(31), I(268), I(101), I(2), TagHud_Ratio(ticks, 90), Blue());
}

void TagBattle_DrawRoster() {
    // Done ahead of the early return, so plates fed in an earlier frame do not linger when nothing
    // is drawn.
    Port_TagAllyHudReset();
    Port_GsMarker(kMarkRoster);
    const u32 show = sW.hudShow();
    if (!TagBattle_Active() || !(show & 1) || sW.stageLoading()) return;
    const bool split = sW.split() != 0;
    // Passed through TagFusion_ViewActor, so the single view can follow another actor than the
    // viewer's own during a fusion.
    const int o = TagFusion_ViewActor(split ? 0 : TagBattle_ViewActor());
    // The page, shift, alignment and matrix are set before any element, because the drawing below
    // relies on them and does not set them up itself.
    Ps_PageSet();
    Ps_SetShift(kZero);
    sK.align(0);
    Port_GsMarker(kMarkResume);
    Vu0Cur_ResetStack();
    Vu0Cur_LoadIdentity();
    const bool fighting = sW.fighting() != 0;
    if (split) DrawSplit(fighting, show);
    else DrawSingle(o, fighting, show);
}
