// The tag-team roster HUD, the views each screen follows, and the tag result screen.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

// ---- views (tag_view.cpp) ----
// One split-screen half: the actor it shows while its own fighter is down, and the free orbit round
// its own fallen fighter (yaw kept in -pi..pi, pitch in -0.65..0.65).
struct TagSplitView {
    s32 actor;
    f32 yaw, pitch;
};
// Both halves back to their own actors with no orbit (the pair reset calls it).
void TagView_Reset();
// The half's record (0 or 1), null for others.
const TagSplitView *TagView_Split(int half);

// ---- roster drawing (tag_hud.cpp), on the page kit's 512 x 448 page ----
// Colours are the kit's words (Ps_Rgba), alpha 0..128.
// One actor's gauge at page point (x, y), with the health figures of a large gauge over 70,000.
void TagHud_NativeGauge(int actor, f32 x, f32 y, f32 scale, int small, int mirror);
// A button cap centred at (x, y); `stick` draws the round stick cap. The other pad's glyph names
// replace the shoulder labels when that pad's glyphs are chosen.
void TagHud_Key(f32 x, f32 y, const char *label, int stick, u32 colour);
// A bar: its track, then the fill up to value (held to 1) when value > 0.
void TagHud_Fill(f32 x, f32 y, f32 w, f32 h, f32 value, u32 colour);
// A line as a quad of the given width; shorter than 0.001: nothing.
void TagHud_Stroke(f32 x0, f32 y0, f32 x1, f32 y1, f32 width, u32 colour);
// A triangle of `size` at (x, y) pointing along (dx, dy) (page aspect applied).
void TagHud_Arrow(f32 x, f32 y, f32 dx, f32 dy, f32 size, u32 colour);
// The prompt box of the actor at left edge x (joint assists, relays, fusion).
void TagHud_Assist(int actor, f32 x);
// value / total as a bar fill; 0 when total is not above 0 (an empty bar, never a division by 0).
f32 TagHud_Ratio(s32 value, s32 total);
// The floating ally plate's marker word for page anchor (x, y).
u32 TagHud_PlateMarker(int actor, int pane, f32 x, f32 y, f32 left);
// Seconds a revival label shows for progress of total with `helpers` reviving.
int TagHud_ReviveSeconds(s32 progress, s32 total, s32 helpers);

// What the roster reads of the battle, as a table so that tests can answer for fighters that do not
// exist. Defaults are the real modules.
struct TagHudWorld {
    int (*hp)(int actor);
    int (*hpMax)(int actor);
    void (*basePos)(int actor, Vec4 *out);
    f32 (*height)(int actor);
    int (*fighting)();
    int (*split)();
    u32 (*hudShow)();         // the HUD's show bits (0 without a HUD)
    int (*stageLoading)();
    int (*timeLeft)();        // seconds, negative without a limit
    int (*portrait)(int actor);  // 1 when the actor's battle object has a HUD picture
    int (*head)(s32 actor, f32 out[4]);                 // TagBattle_HudHead
    int (*allyProject)(s32 pane, s32 actor, f32 out[3]);  // TagBattle_HudAllyProject
};
void TagHud_SetWorldForTest(const TagHudWorld *world);
// The page kit calls the roster draws with, as a table so that tests can record them. Defaults are
// the screen kit's.
struct TagHudKit {
    f32 (*left)();
    void (*align)(s32 mode);
    void (*quad)(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32 c1, u32 c2, u32 c3);
    void (*rect)(f32 x0, f32 y0, f32 x1, f32 y1, u32 top, u32 bottom);
    void (*disc)(f32 cx, f32 cy, f32 r, u32 mid, u32 edge);
    void (*textExOuter)(f32 x, f32 y, const char *text, f32 scale, f32 width, u32 top, u32 bottom, u32 line, u32 outer,
                        f32 outerWidth);
    void (*button)(s32 kind, f32 cx, f32 cy, f32 size);
};
void TagHud_SetKitForTest(const TagHudKit *kit);

// ---- result screen (tag_result.cpp) ----
// Draws the open screen's menu (the battle loop draws it too, after the battle's drawing).
void TagBattle_ResultDraw();
// The line texts of the screen, built from plain inputs (no battle state).
struct TagResultWords {
    int english;
    int freeForAll;
    int winningActor;     // free-for-all winner, -1 none
    const char *winnerName;  // the winner's player name (may be null or empty)
    int winner;           // team result: 1, 2, else a draw
    int pending;          // the host's choice waits for the other seats
    int dedicatedMenu;    // the battle returns to the tag-team menu
};
constexpr int kTagResultLineUnits = 128;
// Writes line id 0x7110..0x7113 as 16-bit characters ending in 0 (at most 127 characters); 0 for
// other ids (nothing written).
int TagResult_BuildLine(int id, const TagResultWords &words, u16 out[kTagResultLineUnits]);
// The screen's state as tests read it.
struct TagResultView {
    int active, winner, cursor, pending, sent, frames;
};
TagResultView TagResult_ViewForTest();
