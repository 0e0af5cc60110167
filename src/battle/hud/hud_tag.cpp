// Tag-team gauges: one copy of the gauges element per fighter index, filled from that fighter and
// drawn where the tag-team HUD asks, scaled and possibly flipped.
#include <cstdio>

#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/hud/hud_gauge.h"
#include "battle/object/btl_obj.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr int kTagFighters = 10;
constexpr int kNoPipsFrom = 70001;

// Round lifetime: made on a fighter's first draw, freed by HudGauge_TagTerm (every Hud_Reset and
// Hud_Term).
GAddr sTagGauge[kTagFighters];
// Draw lifetime: set only while one tag gauge draws.
s32 sTagHudActor = -1;
s32 sTagHudMirror;
// Process lifetime: draws per fighter for the trace.
u32 sTraceDraws[kTagFighters];

HudBWork *Work(GAddr a) { return Port_Ptr<HudBWork>(a); }
HudNode *Node(HudBWork *w, int i) { return Port_Ptr<HudNode>(w->grp) + i; }

// A new instance on the ordinary one's resource, without the aura; 0 without memory.
GAddr MakeInstance(GAddr res) {
    const GAddr ordinary = gHudGauge;
    GAddr root = 0;
    HudGauge_Init(&root, res);
    const GAddr made = root ? gHudGauge : 0;
    gHudGauge = ordinary;
    if (!made) return 0;
    HudNode *aura = Node(Work(made), 10);
    aura->update = kHudCbNone;
    aura->draw = kHudCbNone;
    aura->spriteCount = 0;
    return made;
}
}  // namespace

int HudGauge_TagActor() { return sTagHudActor; }
int HudGauge_TagMirror() { return sTagHudMirror; }

void HudGauge_TagDraw(int fighter, f32 x, f32 y, f32 sx, f32 sy, int small, int mirror) {
    // Differs from the console, which lets a negative index through to its slot table.
    if (fighter < 0 || fighter >= kTagFighters) return;
    BtlChar *chr = BtlChar_Get(fighter);
    if (!chr || !gHudGauge) return;
    const GAddr ordinary = gHudGauge;
    const HudBWork *ow = Work(ordinary);
    const bool fresh = sTagGauge[fighter] == 0;
    if (fresh) sTagGauge[fighter] = MakeInstance(ow->res);
    // Without memory for the instance the fighter's gauge is not drawn.
    if (!sTagGauge[fighter]) return;

    gHudGauge = sTagGauge[fighter];
    HudBWork *w = Work(gHudGauge);
    sTagHudActor = fighter;
    sTagHudMirror = mirror != 0;
    HudGauge_SelectSide(0);

    const int hp = BtlCharApi_GetHp(fighter);
    w->hp[0] = hp > 0 ? hp : 0;
    HudGauge_SetKi(0, BtlSide_GetKi(fighter));
    HudGauge_SetBlast(0, BtlSide_GetBlast(fighter));
    w->maxPower[0] = BtlSide_GetMaxPower(fighter);
    BtlObj *obj = BtlChar_GetObj(chr);
    w->obj[0] = obj ? Port_Addr(obj) : 0;
    if (!small) {
        const int s = fighter == 1 && Battle_IsSplitScreen() ? 1 : 0;
        HudGauge_SetStatIcons(0, ow->statMask[s], ow->statPos[s]);
        w->kiReserve[0] = ow->kiReserve[s];
    }
    // A new instance starts from the fighter's values, so it does not drain; a dead fighter's
    // bars are empty at once.
    if (fresh) {
        w->hpShown[0] = w->hp[0];
        w->kiShown[0] = w->ki[0];
    }
    if (hp <= 0) w->hpShown[0] = w->kiShown[0] = w->ki[0] = 0;

    HudNode *root = Node(w, 0);
    HudNode_Update(root);
    HudNode_Show(Node(w, 11), obj && obj->mdl.faceTexFile);
    HudNode_Show(Node(w, 2), BtlCharApi_GetHpMax(fighter) < kNoPipsFrom);
    HudNode_Show(Node(w, 8), !small);
    HudNode_Show(Node(w, 9), !small);
    // A mirrored gauge is flipped whole by the negative x scale, not by the node bit.
    root->flags &= ~kHudNodeMirror;

    Mtx44 m;
    Mtx_StoreIdentity(&m);
    m.m[0][0] = mirror ? -sx : sx;
    m.m[1][1] = sy;
    m.m[3][0] = x;
    m.m[3][1] = y;
    Vu0Cur_Push();
    Vu0Cur_MulMtx(&m);
    Hud_ClearTexMarks();
    HudGfx_ClearAlpha();
    Port_GsMarker(114);
    Port_GsMarker(25);
    HudNode_Draw(root, 0);
    Port_GsMarker(115);
    Port_GsMarker(19);
    Vu0Cur_Pop();

    sTagHudActor = -1;
    sTagHudMirror = 0;
    gHudGauge = ordinary;
}

GAddr HudGauge_TagInstance(int fighter) { return fighter >= 0 && fighter < kTagFighters ? sTagGauge[fighter] : 0; }

void HudGauge_TagTrace() {
    const int f = sTagHudActor;
    if (f < 0 || f >= kTagFighters || !Port_EnvOn(Sw::TagAssistTest)) return;
    const u32 n = ++sTraceDraws[f];
    if (n != 1 && n != 100) return;
    const HudBWork *w = Work(gHudGauge);
    const HudSprite *bar = Port_Ptr<HudSprite>(w->spr) + 8;
    TEST_LINE(TagGaugeState, f, w->hp[0], w->hpShown[0], bar->tex, bar->texSub);
}

void HudGauge_TagTerm() {
    const GAddr ordinary = gHudGauge;
    for (GAddr &slot : sTagGauge) {
        if (!slot) continue;
        gHudGauge = slot;
        HudGauge_Term();
        slot = 0;
    }
    gHudGauge = ordinary;
}

void HudGauge_TagResetForTest() {
    for (GAddr &slot : sTagGauge) slot = 0;
    for (u32 &n : sTraceDraws) n = 0;
    sTagHudActor = -1;
    sTagHudMirror = 0;
}
