// Per-view visibility of battle objects: off-screen test, camera inside a fighter, colour and
// distance fade, the three-pass draw lists, the alpha rows and table, and the start of drawing.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "gfx/dma.h"
#include "gfx/gfx_glow.h"
#include "gfx/gfx_post.h"
#include "gfx/mdl_reloc.h"
#include "gfx/obj_outline.h"
#include "maths/levels.h"
#include "port/core/env.h"
#include "port/fpu/mathf.h"
#include "vu0/vu0.h"

// Works out, for one or two views, which objects are drawn and how they fade, and gathers the
// result in one shared BtlObjVis. The per-view update points an object's state at that view's
// slot, fills the slot with distance, flags, colour and fade, and then builds the view's draw list
// from the slots. The finishing step merges the flags of the views and writes the alpha table, so
// it has to follow the updates. While the battle is paused both steps return at once and the
// earlier results stand.
f32 gBtlObjFarDist;

namespace {

constexpr u32 kFlagCheckNear = 1u << 25;
constexpr u32 kFlagColorStage = 1u << 16;
constexpr u32 kFlagColorA = 1u << 17;
constexpr u32 kFlagColorB = 1u << 18;
constexpr u32 kFlagBlack = 1u << 19;
constexpr u32 kFlagColorC = 1u << 22;
constexpr f32 kNearDefault = F32(0x42200000);  // 40
constexpr f32 kFarDefault = F32(0x42F00000);   // 120
constexpr f32 kInsideScale = F32(0x400CCCCD);  // 2.2

View *sTestView;

bool Paused() { return (Battle_WorkFlags() & kBwPaused) != 0; }

View *CurView() { return sTestView ? sTestView : BtlCam_CurView(); }

// Ready and active objects of the used list, in list order.
template <typename F>
void ForEachLive(F f) {
    List *used = BtlObj_GetUsedList();
    if (!used) return;
    for (GAddr a = used->head; a;) {
        BtlObjNode *n = Port_Ptr<BtlObjNode>(a);
        // The link is read before f runs, so f may take the current node off the list without
        // breaking the walk.
        a = n->link.next;
        BtlObj *obj = &n->obj;
        if (obj->ready && obj->active) f(obj);
    }
}

ObjMdlFile *Header(BtlObj *obj) { return obj->mdl.model ? Port_Ptr<ObjMdlFile>(obj->mdl.model) : nullptr; }

// box holds three minima and then three maxima: 2 and 6 on one axis give half extent 2 and centre
// 4.
void BoxCentreHalf(const f32 *box, Vec4 *c, Vec4 *h) {
    for (int i = 0; i < 3; i++) {
        (*h)[i] = (box[3 + i] - box[i]) * kHalf;
        (*c)[i] = box[i] + (*h)[i];
    }
    c->w = kOne;
    h->w = kZero;
}

// The matrix takes world to view, so the translation of its inverse is the camera's place in the
// world.
void CameraPos(const View *v, Vec4 *out) {
    Mtx44 inv;
    Mtx_InverseRT(&inv, &v->world2view2);
    Mtx_GetTrans(out, &inv);
}

BtlObjView *ViewOf(BtlObj *obj) { return Port_Ptr<BtlObjView>(obj->state.view); }

}  // namespace

void BtlObjVis_SetViewForTest(View *view) { sTestView = view; }

// ---- visibility work and alpha rows ----

void BtlObjVis_Clear() { memset(BtlObjVis_Get(), 0, sizeof(BtlObjVis)); }

// Claims one given row. The result is 0 when the row is already taken, so the caller can tell
// whether the row became its own to free.
int BtlObjVis_AllocBit(int bit) {
    // A header whose row is outside the table (damaged, or bound with no row) takes none.
    if (bit < 0 || bit >= kBtlAlphaRows) return 0;
    BtlObjVis *v = BtlObjVis_Get();
    u32 m = 1u << bit;
    if (v->allocBits & m) return 0;
    v->allocBits |= m;
    return 1;
}

int BtlObjVis_AllocFreeBit() {
    BtlObjVis *v = BtlObjVis_Get();
    for (int bit = 0; bit < kBtlAlphaRows; bit++)
        if (!(v->allocBits & 1u << bit)) {
            v->allocBits |= 1u << bit;
            return bit;
        }
    // Sharing row 0 would let one model's destruction free another's row.
    return kBtlAlphaNoRow;
}

void BtlObjVis_FreeBit(int bit) {
    if (bit < 0 || bit >= kBtlAlphaRows) return;
    BtlObjVis_Get()->allocBits &= ~(1u << bit);
}

int BtlObjVis_GetViewCount() { return BtlObjVis_Get()->viewCount; }
// The mask keeps the index within the two slots: view 2 reads slot 0.
GAddr BtlObjVis_GetView(int view) { return BtlObjVis_Get()->views[view & 1]; }
BtlObjDrawList *BtlObjVis_GetList(int view) { return &BtlObjVis_Get()->lists[view & 1]; }
int BtlObjVis_TestFlags(u32 mask) { return (BtlObjVis_Get()->flags & mask) != 0; }

void BtlObj_SetUnkB30(BtlObj *obj, int value) { obj->alphaAdd = static_cast<u8>(value); }

void BtlObj_UpdateAlpha(BtlObj *obj) {
    const ObjMdlFile *h = Header(obj);
    for (int i = 0; i < 16; i++) {
        u32 a = (h ? h->alpha[i] : 0u) + obj->alphaAdd;
        // The sum is capped at 127, so 100 plus 40 gives 127. alphaAdd is unsigned and can raise
        // an entry but not lower it.
        obj->alpha[i] = static_cast<u8>(a < 127u ? a : 127u);
    }
}

// ---- per-view computations ----

void BtlObj_CalcViewDist(BtlObjState *state, BtlObjView *view) {
    // The search below compares squared distances, so gBtlObjFarDist has to be a squared distance
    // too. Its root is the result when there is no view or when the object is farther away.
    f32 best = gBtlObjFarDist;
    if (const View *v = CurView()) {
        Vec4 c, h, cam;
        BoxCentreHalf(state->box, &c, &h);
        CameraPos(v, &cam);
        // Four corners are enough because height is ignored. With corners at x 3 or 5 and z 4 or 6
        // and the camera at the origin, the smallest square is 25 and dist becomes 5.
        for (int k = 0; k < 4; k++) {
            f32 x = k & 1 ? c.x + h.x : c.x - h.x;
            f32 z = k & 2 ? c.z + h.z : c.z - h.z;
            f32 dx = x - cam.x, dz = z - cam.z;
            f32 d = dx * dx + dz * dz;
            if (d < best) best = d;
        }
    }
    view->dist = best > kZero ? Port_sqrtf(best) : best;
}

// The stage's ambient colour takes precedence. Without it, kFlagColorA or kFlagColorB blocks
// black, and w stays full whichever case applies.
void BtlObj_CalcViewColor(BtlObjView *view) {
    view->color = Vec4{kColourFull, kColourFull, kColourFull, kColourFull};
    u32 fl = static_cast<u32>(view->flags);
    if (fl & kFlagColorStage) {
        s32 amb[3];
        BtlStage_GetAmbient(amb);
        view->color.x = f32::fromInt(amb[0]);
        view->color.y = f32::fromInt(amb[1]);
        view->color.z = f32::fromInt(amb[2]);
    } else if (!(fl & (kFlagColorA | kFlagColorB)) && (fl & kFlagBlack)) {
        view->color = Vec4{kZero, kZero, kZero, kColourFull};
    }
}

// An object is off-screen when all eight box corners lie beyond one common side. Corners split
// between left and above share no side, so such an object is kept even if nothing of it shows.
int BtlObj_IsOffscreen(BtlObj *obj) {
    const View *v = CurView();
    if (!v) return 0;
    Vec4 c, h;
    BoxCentreHalf(obj->state.box, &c, &h);
    Mtx44 screen;
    Vu0Screen_StoreMtx(&screen);
    const ViewScissor &s = v->scissor;
    enum { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8, kBehind = 16 };
    u32 common = ~0u;
    for (int k = 0; k < 8; k++) {
        Vec4 p{k & 1 ? c.x + h.x : c.x - h.x, k & 2 ? c.y + h.y : c.y - h.y, k & 4 ? c.z + h.z : c.z - h.z, kOne};
        IVec4 q;
        Mtx_ProjectInt(&q, &screen, &p);
        s32 x = q.x - 1792, y = q.y - 1824;
        u32 where = 0;
        // The extra bit gives a box wholly behind the camera a side in common, even where its
        // corners spread across the scissor.
        if (q.z < 0) {
            x = -x, y = -y;
            where |= kBehind;
        }
        if (x < s.scissorX0) where |= kLeft;
        if (x > s.scissorX1 + 1) where |= kRight;
        if (y < s.scissorY0) where |= kAbove;
        if (y > s.scissorY1 + 1) where |= kBelow;
        common &= where;
        // Further corners can only remove bits, so the first zero settles the answer.
        if (!common) return 0;
    }
    return common != 0;
}

void BtlObjView_SetFade(BtlObjView *view, f32 nearDist, f32 farDist) {
    f32 d = view->dist;
    if (farDist < d) {
        view->fade = kZero;
        view->flags &= ~static_cast<s32>(kBtlObjFlagFade);
    } else if (nearDist < d) {
        // With near 40, far 120 and a distance of 60, a quarter of the span is used up and three
        // quarters of full remain. This case needs near < d <= far, so the divisor is above zero.
        view->fade = kColourFull - (d - nearDist) / (farDist - nearDist) * kColourFull;
        // The flag follows the truncated value, so it goes off slightly before farDist, once the
        // fade drops below 1.
        if (view->fade.toInt())
            view->flags |= static_cast<s32>(kBtlObjFlagFade);
        else
            view->flags &= ~static_cast<s32>(kBtlObjFlagFade);
    } else {
        view->fade = kColourFull;
        view->flags |= static_cast<s32>(kBtlObjFlagFade);
    }
}

void BtlObj_UpdateView(BtlObj *obj) {
    BtlObjView *view = ViewOf(obj);
    memset(view, 0, sizeof *view);
    view->flags = static_cast<s32>(obj->state.flags);
    // The distance comes before the visibility tests, so hidden and off-screen objects get one
    // too. Their colour and fade stay at the zeroes set above.
    BtlObj_CalcViewDist(&obj->state, view);
    if (!(obj->state.flags & kBtlObjFlagVisible)) return;
    if (BtlObj_IsOffscreen(obj)) {
        view->flags &= ~static_cast<s32>(kBtlObjFlagVisible);
        return;
    }
    const View *v = CurView();
    // The camera counts as inside when it lies within 2.2 half extents of the centre on all three
    // axes. The box is the one BtlObjBody_UpdateParts last built.
    if (v && obj->type == 0 && (obj->state.flags & kFlagCheckNear)) {
        Vec4 cam, c, h;
        CameraPos(v, &cam);
        BoxCentreHalf(obj->body.box, &c, &h);
        bool inside = true;
        for (int i = 0; i < 3; i++) {
            f32 r = h[i] * kInsideScale;
            if (cam[i] < c[i] - r || cam[i] > c[i] + r) inside = false;
        }
        // Bits 16 to 23 are replaced by bit 21 alone. This has to come before the colour and fade
        // steps: with the colour bits gone the view colour is full, and bit 21 falls in the 7 <<
        // 19 mask that turns the fade off.
        if (inside) view->flags = static_cast<s32>((static_cast<u32>(view->flags) & 0xFF00FFFFu) | 0x20u << 16);
    }
    BtlObj_CalcViewColor(view);
    const ObjMdlFile *hdr = Header(obj);
    if (!hdr || !(hdr->flags & 1u) || (static_cast<u32>(view->flags) & (7u << 19))) {
        view->fade = kZero;
        view->flags &= ~static_cast<s32>(kBtlObjFlagFade);
        return;
    }
    BtlObjView_SetFade(view, hdr->fadeNear == kZero ? kNearDefault : hdr->fadeNear,
                       hdr->fadeFar == kZero ? kFarDefault : hdr->fadeFar);
}

// ---- draw lists and passes ----

void BtlObj_BuildDrawList(BtlObjDrawList *list, int view) {
    memset(list, 0, sizeof *list);
    bool skipFighters = Port_GetEnv(Sw::RenderTest) && Port_GetEnv(Sw::MapArtCapture);
    auto add = [list](BtlObj *obj) {
        if (list->count < kBtlObjDrawListMax) list->objs[list->count++] = Port_Addr(obj);
    };
    BtlObj *last = nullptr;
    // Pass 0 takes objects with neither pass flag, and passes 1 and 2 take those with their own
    // flag, so an object with both is listed twice. Visibility is read from the view's slot, but
    // the pass flags come from the object.
    for (int pass = 0; pass < 3; pass++) {
        ForEachLive([&](BtlObj *obj) {
            if (!(static_cast<u32>(ViewOf(obj)->flags) & kBtlObjFlagVisible)) return;
            if (skipFighters && obj->type == 0) return;
            u32 fl = obj->state.flags;
            if (pass == 0 && (fl & (kBtlObjFlagPass1 | kBtlObjFlagPass2))) return;
            if (pass == 1 && !(fl & kBtlObjFlagPass1)) return;
            if (pass == 2) {
                if (!(fl & kBtlObjFlagPass2)) return;
                // The fighter whose id equals the view number is held back and goes in after
                // everything else. A list that is already full drops it like any later object.
                if (obj->type == 0 && obj->id == view) {
                    last = obj;
                    return;
                }
            }
            add(obj);
        });
    }
    if (last) add(last);
}

void BtlObj_UpdateVisibility(int view) {
    if (Paused()) return;
    int index = view == 1 ? 1 : 0;
    BtlObjVis *vis = BtlObjVis_Get();
    vis->views[index] = Port_Addr(CurView());
    ForEachLive([index](BtlObj *obj) {
        // Both BtlObj_UpdateView and the draw list reach the slot through state.view, so it has to
        // be set first.
        obj->state.view = Port_Addr(&obj->state.views[index]);
        BtlObj_UpdateView(obj);
    });
    BtlObj_BuildDrawList(&vis->lists[index], index);
}

// Black wins over kFlagColorB, then kFlagColorC, then the object's own alpha. The row number comes
// from the model header, so when live objects share a row the later one in the list overwrites it.
void BtlObj_FillAlphaRow(u8 *table, BtlObj *obj) {
    const ObjMdlFile *h = Header(obj);
    if (!h) return;
    s32 row = static_cast<s32>(h->alphaRow);
    if (row < 0 || row >= kBtlAlphaRows) return;
    u8 *r = table + row * kBtlAlphaRows;
    u32 fl = obj->state.flags;
    if (fl & kFlagBlack) {
        memset(r, 255, kBtlAlphaRows);
    } else if (fl & kFlagColorB) {
        // BtlObjFade_Get writes nothing for an object without a work record, so the starting zero
        // is what fills its row.
        f32 fade = kZero;
        BtlObjFade_Get(obj, &fade);
        memset(r, static_cast<u8>((fade * kColourFull).toUint()), kBtlAlphaRows);
    } else if (fl & kFlagColorC) {
        memset(r, static_cast<u8>(obj->state.preset[4].toUint()), kBtlAlphaRows);
    } else {
        memcpy(r, obj->alpha, kBtlAlphaRows);
    }
}

void BtlObj_UploadAlphaTable() {
    static u8 table[256];
    // Rows without a live object have to read 0 rather than keep the values of an earlier call.
    memset(table, 0, sizeof table);
    ForEachLive([](BtlObj *obj) { BtlObj_FillAlphaRow(table, obj); });
    ObjGlow_SetAlphaTable(table);
}

void BtlObj_FinishVisibility(int split) {
    if (Paused()) return;
    BtlObjVis *vis = BtlObjVis_Get();
    vis->flags = 0;
    // The count limits the merge to the views in use. Without a split, slot 1 may still hold flags
    // from an earlier one, and they must not count.
    vis->viewCount = split ? 2 : 1;
    for (int i = 0; i < vis->viewCount; i++)
        ForEachLive([vis, i](BtlObj *obj) {
            u32 fl = static_cast<u32>(obj->state.views[i].flags);
            obj->state.viewFlags |= fl;
            vis->flags |= fl;
        });
    BtlObj_UploadAlphaTable();
}

void BtlObj_BeginDraw() {
    // The bounds are inclusive, giving 512 by 448 pixels, and are set before the draws below.
    Dma_AddScissor(0, 511, 0, 447);
    GfxPost_CopyAlphaToDepth();
    GfxAlphaKey_Draw();
    ObjOutline_Draw();
    ObjGlow_Draw();
}
