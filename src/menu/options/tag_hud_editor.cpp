// The tag-team HUD editor over the options screen: panel selection and movement, the stored
// offsets and the preview drawn with the screen kit.
#include "menu/options/tag_hud_editor.h"

#include <cstdio>
#include <cstring>

#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/fpu/mathf.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/menu_parts.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"

namespace {

// Rows follow the widget order that TagHud_DefaultRects fills by index, as do the names in
// kHudEditorNames; column 0 is x and column 1 is y. The settings hold whole-unit offsets from the
// default place, not positions, so reordering a row would hand one panel's stored offset to
// another.
constexpr const char *kTagHudKeys[TAG_HUD_WIDGETS][2] = {
    {"tag_hud_allies_x", "tag_hud_allies_y"},
    {"tag_hud_targets_x", "tag_hud_targets_y"},
    {"tag_hud_radar_x", "tag_hud_radar_y"},
    {"tag_hud_score_x", "tag_hud_score_y"},
};
constexpr const char *kHudEditorNames[TAG_HUD_WIDGETS] = {"Allies", "Targets", "Radar", "Team Score"};

// Constants of the drawing, rounded toward zero from their decimals.
// Text scales.
constexpr f32 kRadarLegendTextScale = F32(0x3EC7AE14);   // 0.39
constexpr f32 kHelpTextScale = F32(0x3ECCCCCC);          // 0.4
constexpr f32 kWidgetNameTextScale = F32(0x3ED70A3D);    // 0.42
constexpr f32 kAlliesTitleTextScale = F32(0x3EDC28F5);   // 0.43
constexpr f32 kScoreTitleTextScale = F32(0x3EE147AE);    // 0.44
constexpr f32 kTargetsTitleTextScale = F32(0x3EEB851E);  // 0.46
constexpr f32 kAllyNameTextScale = F32(0x3EF5C28F);      // 0.48
constexpr f32 kScoreTextScale = F32(0x3F0A3D70);         // 0.54
constexpr f32 kEditorTitleTextScale = F32(0x3F266666);   // 0.65
// The radar face.
constexpr f32 kGridLineHalf = F32(0x3E2E147A);         // 0.17
constexpr f32 kGridAxisHalf = F32(0x3E8A3D70);         // 0.27
constexpr f32 kRadarRimRaise = F32(0x3F199999);        // 0.6
constexpr f32 kRadarShadowDx = F32(0x3F4CCCCC);        // 0.8
constexpr f32 kRadarShadowDy = F32(0x3FC00000);        // 1.5
constexpr f32 kRadarXScale = F32(0x3F5B645A);          // 0.857
constexpr f32 kRadarDotRadius = F32(0x3FD99999);       // 1.7
constexpr f32 kRadarStemHalfWidth = F32(0x40891EB8);   // 4.285
constexpr f32 kRadarKnobRadius = F32(0x40D00000);      // 6.5
constexpr f32 kRadarScreenRadius = F32(0x4210CCCC);    // 36.2
constexpr f32 kRadarInnerRimRadius = F32(0x42160000);  // 37.5
constexpr f32 kRadarRimRadius = F32(0x421B3333);       // 38.8
constexpr f32 kRadarBezelRadius = F32(0x42220000);     // 40.5
// Arrows and bars.
constexpr f32 kArrowMinDirLen = F32(0x3A83126E);    // 0.001
constexpr f32 kArrowWingSpread = F32(0x3F333333);   // 0.7
constexpr f32 kEdgeArrowSize = F32(0x400CCCCC);     // 2.2
constexpr f32 kSelfArrowSize = F32(0x40599999);     // 3.4
// Equals kEdgeArrowDy times kRadarXScale, 32.5 x 0.857 = 27.8525, so the side arrows sit at the
// same scaled distance from the centre as the top and bottom ones. A change to either factor needs
// this value worked out again.
constexpr f32 kEdgeArrowDx = F32(0x41DED1EB);       // 27.8525
constexpr f32 kEdgeArrowDy = F32(0x42020000);       // 32.5
constexpr f32 kTargetsBarBottom = F32(0x425A0000);  // 54.5

f32 I(int v) { return f32::fromInt(v); }

// Editor state: from one opening to its close; the rectangles stay until the next opening.
s32 sHudEditorOn;
// Index of the selected panel. It stays within 0 to 3 because TagHudEditor_Input masks it with 3
// after a step.
s32 sHudEditorBlock;
s32 sHudEditorFrames;
// Consecutive frames with a direction down; it goes back to 0 on release or on a panel change and
// picks the step size in TagHudEditor_Input.
s32 sHudMoveFrames;
TagHudRect sHudEditorRects[TAG_HUD_WIDGETS];
s32 sHudVideoDone;
TagHudQuadFn sQuadForTest;

void Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c) {
    // The hook stands in for Ps_Quad with the same corners and one colour repeated for all four.
    // TrRadarArrow draws through here, which lets a test read the arrow's corners.
    if (sQuadForTest) return sQuadForTest(x0, y0, x1, y1, x2, y2, x3, y3, c, c, c, c);
    Ps_Quad(x0, y0, x1, y1, x2, y2, x3, y3, c, c, c, c);
}

// A flat rectangle as a page quad.
void Bar(f32 x0, f32 y0, f32 x1, f32 y1, u32 c) { Ps_Rect(x0, y0, x1, y1, c, c); }

u32 Rgb(int r, int g, int b, int a = 128) { return Ps_Rgba(r, g, b, a); }

// Injects the test scripts' buttons into pad 0 for this frame.
void RunDrivers(s32 frame) {
    // Outside render tests the pad is left alone. TagHudEditor_Input calls this before it reads
    // the pad, so an injected button acts in the same frame as a real one would.
    if (!Port_EnvOn(Sw::RenderTest)) return;
    Pad &pad = gPad[0];
    const char *script = Port_GetEnv(Sw::HudEditorTest);
    if (script && script[0] == 'm') {
        // Ten frames at the slow step of 2 move the first panel 20 units right; after R1 the next
        // panel goes 20 down in the same way, unless the clamp stops it sooner.
        if (frame >= 35 && frame <= 44) pad.gameRepeat |= kGameRight;
        if (frame == 50) pad.gamePressed |= kGameR1;
        if (frame >= 55 && frame <= 64) pad.gameRepeat |= kGameDown;
        if (frame == 90) pad.gamePressed |= kGameCross;
    } else if (script && script[0] == 's') {
        if (frame >= 35 && frame <= 69) pad.gameHeld |= kGameRightAlt;
        if (frame == 80) pad.gamePressed |= kGameR1;
        // With L2 held the step is 8, so these ten frames ask for 80 units down.
        if (frame >= 90 && frame <= 99) pad.gameHeld |= kGameDown | kGameL2;
        if (frame == 120) pad.gamePressed |= kGameCross;
    }
    const char *menu = Port_GetEnv(Sw::HudMenuTest);
    if (menu && menu[0] == 'v' && frame == 30) pad.gamePressed |= kGameTriangle;
    if (frame == 30) Port_TagUiCapture(41);
}

// Turns positions back into offsets from the defaults for the same left margin that placed them.
// With the allies panel at left + 32 and its default at left + 12, the stored x is 20. Both values
// of all four panels are set first, then written out once.
void SaveRects(f32 left) {
    TagHudRect def[TAG_HUD_WIDGETS];
    TagHud_DefaultRects(def, left);
    for (int i = 0; i < TAG_HUD_WIDGETS; i++) {
        Port_SettingSave(kTagHudKeys[i][0], TagHud_Offset(sHudEditorRects[i].x, def[i].x));
        Port_SettingSave(kTagHudKeys[i][1], TagHud_Offset(sHudEditorRects[i].y, def[i].y));
    }
    Port_SettingsWrite();
}

void DrawAllies(f32 x, f32 y) {
    Ps_Text(x + I(3), y, "ALLIES", kAlliesTitleTextScale, I(90), 3);
    for (int r = 0; r < 4; r++) {
        // Rows are 32 apart from 18 below the title, so the fourth ends at 18 + 96 + 27 = 141,
        // just inside the panel's height of 142.
        const f32 yr = y + I(18 + 32 * r);
        Ps_Rect(x, yr, x + I(104), yr + I(27), Rgb(27, 48, 61, 104), Rgb(8, 19, 30, 80));
        const f32 cell = kOne / I(10);
        // The face sheet is ten cells wide. Rows 0 to 3 take cells 1 to 4, and DrawTargets goes on
        // with cells 5 to 9.
        Ps_Sprite(MKO_TAG_HUD_FACES, x + kOne, yr - kOne, x + I(27), yr + I(28), cell * I(r + 1), kZero,
                  cell * I(r + 2), kOne, 0x808080, 128);
        char name[16];
        snprintf(name, sizeof name, "CPU %02d", r + 2);
        Ps_Text(x + I(30), yr + kOne, name, kAllyNameTextScale, I(66), 0);
        Ps_Rect(x + I(30), yr + I(15), x + I(97), yr + I(19), Rgb(122, 246, 95), Rgb(29, 128, 36));
        Ps_Rect(x + I(30), yr + I(22), x + I(87), yr + I(23), Rgb(110, 237, 255), Rgb(22, 115, 162));
    }
}

void DrawTargets(f32 x, f32 y) {
    Ps_Align(2);
    Ps_Text(x + I(140), y, "TARGET 01", kTargetsTitleTextScale, I(140), 1);
    // Back to left alignment, which DrawAllies relies on without setting it; the other panels
    // restore it in the same way.
    Ps_Align(0);
    const f32 cell = kOne / I(10);
    for (int k = 0; k < 5; k++) {
        const f32 fx = x + I(28 * k);
        Ps_Sprite(MKO_TAG_HUD_FACES, fx, y + I(16), fx + I(26), y + I(45), cell * I(5 + k), kZero, cell * I(6 + k),
                  kOne, 0x808080, 128);
        Bar(fx + I(2), y + I(47), fx + I(24), y + I(50), Rgb(17, 37, 43));
        // The sample bar loses 3 units per face over a background 22 wide: the first is full and
        // the fifth runs from 2 to 12, which is 10 wide.
        Ps_Rect(fx + I(2), y + I(47), fx + I(24 - 3 * k), y + I(50), Rgb(122, 246, 95), Rgb(29, 128, 36));
    }
    Bar(x + I(3), y + I(53), x + I(23), y + kTargetsBarBottom, Rgb(255, 213, 91));
}

void DrawRadar(f32 x, f32 y) {
    const f32 cx = x + I(41), cy = y + I(61);
    TrRadarFace(cx, cy);
    const u32 blue = Rgb(104, 230, 255), red = Rgb(255, 118, 94);
    for (int i = 0; i < 9; i++) {
        const f32 dx = kRadarXScale * I(17) * I(i % 3 - 1);
        // A 3 by 3 grid of dots, with i % 3 as the column and i / 3 as the row. The first four are
        // blue and the other five red; the middle one, i = 4, lies under the arrow drawn next.
        Ps_Disc(cx + dx, cy + I(18 * (i / 3 - 1)), kRadarDotRadius, i < 4 ? blue : red, i < 4 ? blue : red);
    }
    TrRadarArrow(cx, cy, kZero, kMinusOne, kSelfArrowSize, Rgb(239, 43, 29));
    Ps_Align(1);
    Ps_Text(x + I(41), y + I(109), "L3 ALLY / ENEMY", kRadarLegendTextScale, I(116), 0);
    Ps_Align(0);
}

void DrawScore(f32 x, f32 y) {
    Ps_Align(1);
    Ps_Text(x + I(40), y, "TAG TEAM", kScoreTitleTextScale, I(80), 1);
    Ps_Text(x + I(40), y + I(13), "5 : 5", kScoreTextScale, I(64), 0);
    Ps_Align(0);
}

void DrawFrame(const TagHudRect &r, int selected) {
    const u32 c = selected ? Rgb(255, 211, 90, 128) : Rgb(102, 157, 179, 85);
    const f32 x = r.x, y = r.y, w = r.w, h = r.h;
    // The frame is one unit thick and stands one unit off the panel. The side bars stop where the
    // top and bottom bars begin, so no corner is painted twice, which would show with the lower
    // alpha of an unselected frame.
    Bar(x - I(2), y - I(2), x + w + I(2), y - kOne, c);
    Bar(x - I(2), y + h + kOne, x + w + I(2), y + h + I(2), c);
    Bar(x - I(2), y - kOne, x - kOne, y + h + kOne, c);
    Bar(x + w + kOne, y - kOne, x + w + I(2), y + h + kOne, c);
}

}  // namespace

// Allies hang from the left margin, targets and radar from the right one, and the score is fixed
// at 216 to 296, centred on 256. With left = 0 the targets start at 360 and the radar at 418.
void TagHud_DefaultRects(TagHudRect *r, f32 left) {
    const f32 right = I(512) - left;
    r[TAG_HUD_ALLIES] = {left + I(12), I(257), I(105), I(142)};
    r[TAG_HUD_TARGETS] = {right - I(152), I(210), I(140), I(58)};
    r[TAG_HUD_RADAR] = {right - I(94), I(286), I(82), I(132)};
    r[TAG_HUD_SCORE] = {I(216), I(75), I(80), I(32)};
}

// Keeps the whole panel within left + 6 to 506 - left across and 70 to 422 down. The far edges are
// tested last, so they win if a panel cannot meet both. With left = 0 the radar, 82 wide, stops at
// x = 424.
void TagHud_ClampRect(TagHudRect *r, f32 left) {
    if (r->x < left + I(6)) r->x = left + I(6);
    if (r->x + r->w > I(506) - left) r->x = I(506) - left - r->w;
    if (r->y < I(70)) r->y = I(70);
    if (r->y + r->h > I(422)) r->y = I(422) - r->h;
}

void TagHud_ReadRects(TagHudRect *r, f32 left) {
    TagHud_DefaultRects(r, left);
    for (int i = 0; i < TAG_HUD_WIDGETS; i++) {
        // A setting that is not there counts as offset 0, which is the default place. The clamp
        // after the sum pulls in a stored offset that would put the panel off the screen or that
        // was saved under another margin.
        r[i].x += I(Port_Setting(kTagHudKeys[i][0], 0));
        r[i].y += I(Port_Setting(kTagHudKeys[i][1], 0));
        TagHud_ClampRect(&r[i], left);
    }
}

// Rounds to the nearest whole unit by checking what toInt leaves on both sides: 19.7 gives 20 and
// -19.7 gives -20. Without it a difference that falls just short of a whole number could lose a
// unit on a save.
s32 TagHud_Offset(f32 value, f32 def) {
    const f32 d = value - def;
    s32 whole = d.toInt();
    const f32 rest = d - I(whole);
    if (rest >= kHalf) whole++;
    else if (rest <= -kHalf) whole--;
    return whole;
}

void TagHudEditor_Open() {
    sHudEditorOn = 1;
    sHudEditorBlock = 0;
    sHudEditorFrames = 0;
    sHudMoveFrames = 0;
    Ps_PageSet();
    Ps_SetShift(kZero);
    // Positions are read again from the settings on opening, which is how edits dropped with
    // Triangle disappear.
    TagHud_ReadRects(sHudEditorRects, Ps_Left());
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagHudEditorOpened);
}

s32 TagHudEditor_IsOpen() { return sHudEditorOn; }
s32 TagHudEditor_RecordDone() { return sHudVideoDone; }
s32 TagHudEditor_Block() { return sHudEditorBlock; }
const TagHudRect *TagHudEditor_Rects() { return sHudEditorRects; }

// Expects an open editor, since unlike TagHudEditor_Draw it does not test sHudEditorOn. Steps run
// in a fixed order: panel choice, movement, clamp, resets, then save or cancel, so a save takes in
// what the same frame changed.
void TagHudEditor_Input() {
    sHudEditorFrames++;
    RunDrivers(sHudEditorFrames);
    const Pad &pad = gPad[0];
    const u32 pressed = pad.gamePressed, held = pad.gameHeld;

    if (pressed & kGameR1) sHudEditorBlock = (sHudEditorBlock + 1) & 3;
    // Adding 3 under the mask is one step back: 0 becomes 3 and 2 becomes 1. This and the R1 step
    // hold only while there are four panels.
    if (pressed & kGameL1) sHudEditorBlock = (sHudEditorBlock + 3) & 3;

    u32 move = held | pad.gameRepeat;
    // Bits 21 places above the direction bits are folded onto them, so a second set of direction
    // inputs moves panels too.
    move = (move | move >> 21) & (kGameLeft | kGameRight | kGameDown | kGameUp);
    sHudMoveFrames = move ? sHudMoveFrames + 1 : 0;
    // Taken before the reset below, so the frame that changes panel still uses the speed already
    // reached while the new panel starts its own count afterwards.
    const s32 counted = sHudMoveFrames;
    if (pressed & (kGameL1 | kGameR1)) sHudMoveFrames = 0;
    // L2 wins with 8. Otherwise the first 17 frames of a hold move 2 each, 34 in all, and from the
    // 18th on the step is 4.
    const s32 step = (held & kGameL2) ? 8 : counted >= 18 ? 4 : 2;

    const f32 left = Ps_Left();
    TagHudRect &r = sHudEditorRects[sHudEditorBlock];
    if (move & kGameLeft) r.x -= I(step);
    if (move & kGameRight) r.x += I(step);
    if (move & kGameUp) r.y -= I(step);
    if (move & kGameDown) r.y += I(step);
    TagHud_ClampRect(&r, left);

    TagHudRect def[TAG_HUD_WIDGETS];
    TagHud_DefaultRects(def, left);
    // Resets come after the movement, so the default place wins over a direction held in the same
    // frame. Nothing reaches the settings until the save.
    if (pressed & kGameSquare) sHudEditorRects[sHudEditorBlock] = def[sHudEditorBlock];
    if (pressed & kGameSelect) memcpy(sHudEditorRects, def, sizeof def);

    // Cross or Start takes precedence if Triangle is pressed in the same frame.
    if (pressed & (kGameCross | kGameStart)) {
        SaveRects(left);
        sHudEditorOn = 0;
        if (Port_GetEnv(Sw::HudEditorTest)) TEST_LINE(TagHudEditorSaved);
    } else if (pressed & kGameTriangle) {
        sHudEditorOn = 0;
    }
}

void TrRadarArrow(f32 x, f32 y, f32 dx, f32 dy, f32 size, u32 color) {
    const f32 n = Port_sqrtf(dx * dx + dy * dy);
    f32 ux = kZero, uy = kMinusOne;
    // A direction shorter than 0.001 keeps the upward default, which also avoids a division by
    // zero.
    if (!(n < kArrowMinDirLen)) {
        ux = dx / n;
        uy = dy / n;
    }
    // The wings lie 0.7 back along the direction and 0.7 to either side. Pointing up at size 3.4,
    // the tip is 3.4 above the centre and the wings 2.38 below it, about 2.04 to each side after
    // the x scale.
    const f32 ax = ux * kArrowWingSpread, ay = uy * kArrowWingSpread;
    const f32 tipX = x + size * ux * kRadarXScale, tipY = y + size * uy;
    const f32 p1x = x + size * (-ay - ax) * kRadarXScale, p1y = y + size * (ax - ay);
    const f32 p2x = x + size * (ay - ax) * kRadarXScale, p2y = y + size * (-ax - ay);
    // A triangle sent as a quad, with the last corner repeated.
    Quad(tipX, tipY, p1x, p1y, p2x, p2y, p2x, p2y, color);
}

void TrRadarFace(f32 cx, f32 cy) {
    // Painted from back to front: stem and knob, shadow, then discs of shrinking radius that leave
    // the outer ones as rings. The bezel reaches 40.5 up and so covers the foot of the stem, which
    // ends at 36.
    Ps_Rect(cx - kRadarStemHalfWidth, cy - I(47), cx + kRadarStemHalfWidth, cy - I(36), Rgb(236, 239, 234),
            Rgb(105, 118, 116));
    Ps_Disc(cx, cy - I(47), kRadarKnobRadius, Rgb(255, 255, 249), Rgb(144, 158, 153));
    Ps_Disc(cx + kRadarShadowDx, cy + kRadarShadowDy, I(41), Rgb(31, 42, 37), Rgb(31, 42, 37));
    Ps_Disc(cx, cy, kRadarBezelRadius, Rgb(224, 230, 226), Rgb(96, 110, 103));
    Ps_Disc(cx, cy - kRadarRimRaise, kRadarRimRadius, Rgb(255, 255, 247), Rgb(255, 255, 247));
    Ps_Disc(cx, cy, kRadarInnerRimRadius, Rgb(21, 47, 25), Rgb(21, 47, 25));
    Ps_Disc(cx, cy, kRadarScreenRadius, Rgb(1, 103, 6), Rgb(0, 17, 2));
    for (int l = -5; l <= 5; l++) {
        const f32 v = I(6 * l);
        // Half the chord of a circle of radius 35 (35 squared is 1225) at distance v, so the lines
        // end inside the screen disc. At v = 0 it is 35 and at v = 30 about 18; v stays within 30,
        // so the root is of a positive number.
        const f32 span = Port_sqrtf(I(1225) - v * v);
        const u32 c = Rgb(70, 165, 47, l == 0 ? 50 : 36);
        const f32 half = l == 0 ? kGridAxisHalf : kGridLineHalf;
        Bar(cx - kRadarXScale * span, cy + v - half, cx + kRadarXScale * span, cy + v + half, c);
        Bar(cx + kRadarXScale * (v - half), cy - span, cx + kRadarXScale * (v + half), cy + span, c);
    }
    const u32 red = Rgb(211, 31, 24);
    // The four edge arrows point inward, towards the centre.
    TrRadarArrow(cx, cy - kEdgeArrowDy, kZero, kOne, kEdgeArrowSize, red);
    TrRadarArrow(cx, cy + kEdgeArrowDy, kZero, kMinusOne, kEdgeArrowSize, red);
    TrRadarArrow(cx - kEdgeArrowDx, cy, kOne, kZero, kEdgeArrowSize, red);
    TrRadarArrow(cx + kEdgeArrowDx, cy, kMinusOne, kZero, kEdgeArrowSize, red);
}

void TagHudEditor_Draw() {
    if (!sHudEditorOn) return;
    Ps_PageSet();
    Ps_SetShift(kZero);
    Ps_Align(0);
    // Paired with Port_MenuFill(0) at the end; the early return above comes before both.
    Port_MenuFill(1);
    const f32 left = Ps_Left();
    Ps_Sprite(MKO_TAG_HUD_PREVIEW, left, kZero, I(512) - left, I(448), kZero, kZero, kOne, kOne, 0x808080, 128);

    const TagHudRect *r = sHudEditorRects;
    DrawAllies(r[TAG_HUD_ALLIES].x, r[TAG_HUD_ALLIES].y);
    DrawTargets(r[TAG_HUD_TARGETS].x, r[TAG_HUD_TARGETS].y);
    DrawRadar(r[TAG_HUD_RADAR].x, r[TAG_HUD_RADAR].y);
    DrawScore(r[TAG_HUD_SCORE].x, r[TAG_HUD_SCORE].y);
    for (int i = 0; i < TAG_HUD_WIDGETS; i++) DrawFrame(r[i], i == sHudEditorBlock);

    Ps_Panel(MKO_KIT_WINDOW, I(156), I(352), I(356), I(395), 120);
    Ps_Align(1);
    Ps_Text(I(256), I(356), "Rar Aver HUD", kEditorTitleTextScale, I(190), 2);
    char line[96];
    // The prefix takes 9 characters and the name at most 80, which with the terminator is 90 of
    // the 96 bytes.
    snprintf(line, sizeof line, "L1 / R1: %.80s", PortOnline_Text(kHudEditorNames[sHudEditorBlock]));
    Ps_Text(I(256), I(378), line, kWidgetNameTextScale, I(190), 3);
    Ps_Text(I(256), I(399), "D-PAD: MOVE | L2: FASTER | SELECT: RESET ALL", kHelpTextScale, I(490), 0);
    Ps_Align(0);

    Ps_PromptsClear();
    Ps_Prompt(0, "Save");
    Ps_Prompt(1, "Reset Panel");
    Ps_Prompt(2, "Cancel");
    Ps_PromptsDraw();
    Port_MenuFill(0);
}

void TagHudEditor_ResetForTest() {
    sHudEditorOn = sHudEditorBlock = sHudEditorFrames = sHudMoveFrames = 0;
    memset(sHudEditorRects, 0, sizeof sHudEditorRects);
    sHudVideoDone = 0;
    sQuadForTest = nullptr;
}

void TagHudEditor_SetQuadForTest(TagHudQuadFn fn) { sQuadForTest = fn; }
