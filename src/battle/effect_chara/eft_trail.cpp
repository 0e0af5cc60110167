// Trails (see battle/effect_chara/eft_trail.h): the manager and its texture table, the starts and
// control operations, the history step, the ribbon and its joint sprites.
#include "battle/effect_chara/eft_trail.h"

#include <cstddef>
#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle.h"
#include "maths/mathf.h"
#include "vu0/clip.h"
#include "vu0/ivec.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Keeps ribbon trails: a trail remembers recent positions of a point and is drawn as a strip of
// quads turned toward the camera. A start fills a record on the stack and passes it through a
// static copy, which the init stores in the task's work. From then on the update shifts the
// position into the history and the draw rebuilds the strip from it. Trails share texture words
// through a table whose loaded bits the manager's update clears, so the manager has to run first.
// Starts return null without a manager, and control calls return 0 for a handle that Live refuses.
const BtlTaskCls gEftTrailMgrClass =
    BtlTaskCls_Make(EftTrailMgr_Update, EftTrailMgr_Init, EftTrailMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftTrailClass =
    BtlTaskCls_Make(EftTrail_Update, EftTrail_Init, EftTrail_Term, nullptr, EftTrail_Reset, EftTrail_Draw);

namespace {
constexpr f32 kOwnedTurn = F32(0x3E4CCCCC);       // 0.2
constexpr f32 kOwnedTurnAccel = F32(0x3C23D70A);  // 0.01
constexpr f32 kEndWidth = F32(0x3DCCCCCC);        // 0.1: an ending trail this thin is gone
// 0.82 is the cosine of about 35 degrees.
constexpr f32 kSharpBend = F32(0x3F51EB85);       // 0.82: |cos| of the sides below this is a joint
constexpr f32 kJointGap = F32(0x3F4CCCCC);        // 0.8: joints only on segments longer than this
constexpr f32 kJointSize = F32(0x411759D3);       // 9.4594
constexpr f32 kJointAlpha = F32(0x3F4CCCCC);      // 0.8
constexpr f32 kJointDarken = F32(0x40E00000);     // 7
constexpr f32 kSpriteUnit = F32(0x3D800000);      // 0.0625: sprite sizes are in sixteenths
constexpr int kDrawLayer = 1;
constexpr int kJointLayer = 1;
constexpr int kJointTex = 3;
constexpr int kTexLast = 0, kTexMiddle = 1, kTexFirst = 2;
// Sixteen 64-bit words, so w64[15] is the last that fits.
constexpr int kSpriteBytes = 128;
constexpr int kDepthShift = 8;
constexpr u32 kDepthTop = 0xFF000000u;
constexpr EftFamilyId kFamily = EftFamilyId::Trail;
constexpr EftFamilyKind kKind = {&gEftTrailClass, kEftTrails, sizeof(EftTrail), offsetof(EftTrail, flags)};

const EftTrailNeighbours kReal = {Battle_IsSplitScreen};
// EftTrail_SetNeighboursForTest swaps this, and a null there puts kReal back, so it can be called
// through without a check.
const EftTrailNeighbours *sN = &kReal;

// Battle lifetime: the manager's record, null while there is none.
EftTrailMgr *sMgr;
// The default target: the world origin.
Vec4 sOrigin;

EftTrail *Work(BtlTask *t) { return Port_Ptr<EftTrail>(t->work); }

// The handle check: a task of this class that is not dead.
EftTrail *Live(BtlTask *t) {
    if (!t || !t->cls || !t->work || (t->bits & kBtlTaskDead)) return nullptr;
    // The class is recognised by its update function, so a live task of another class is refused
    // before its work is read as a trail.
    if (Port_Ptr<const BtlTaskCls>(t->cls)->update != gEftTrailClass.update) return nullptr;
    return Work(t);
}

// The starts' records die with their stack frames and the task takes a plain address, hence the
// static buffer. Each start overwrites it, so the init must have copied it before the next one.
BtlTask *Append(const EftTrail &arg) {
    static EftTrail sArg;  // the init copies it
    sArg = arg;
    return EftFamily_Create(kFamily, Port_Addr(&sArg));
}

// With the whole history on one spot a new trail has segments of no length; otherwise it would
// stretch to the zeroed points at the origin.
void FillHistory(EftTrail &w, const Vec4 &pos) {
    w.pos = pos;
    for (Vec4 &p : w.pts) p = pos;
}

Vec4 Sub(const Vec4 &a, const Vec4 &b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, kZero}; }

// Entries are shared by starting index: the first trail of the frame with a given texFirst places
// its images and writes the words, and later ones with the same texFirst copy them. Those trails
// must therefore carry the same images. A texFirst of 4 uses bit 0x10.
void TakeTextures(EftTrail *w) {
    // Without a table the trail's words stay as the start left them.
    if (!w->tbl) return;
    EftTrailTexTbl *tbl = Port_Ptr<EftTrailTexTbl>(w->tbl);
    // A first entry past the table's words names nothing: no words this frame.
    const int first = w->texFirst;
    if (first < 0 || first >= kEftTrailTexEntries) {
        for (u64 &t : w->tex0) t = 0;
        return;
    }
    const int n = w->texCount < 0 ? 0 : w->texCount > kEftTrailTex ? kEftTrailTex : w->texCount;
    const u32 bit = 1u << first;
    const bool upload = !(tbl->loaded & bit);
    // The run is also cut at the end of the table, so a high texFirst fills fewer words than
    // texCount asks for.
    for (int i = 0; i < n && first + i < kEftTrailTexEntries; i++) {
        if (upload) {
            w->tex0[i] = EftVram_AddTex(&w->tex[i], 1, 0);
            tbl->tex[first + i].tex0 = w->tex0[i];
        } else {
            w->tex0[i] = tbl->tex[first + i].tex0;
        }
    }
    if (upload) tbl->loaded |= bit;
}

// Bytes as the sprite takes them: the float's integer, low byte.
u8 Byte(f32 v) { return static_cast<u8>(v.toUint() & 0xFF); }
}  // namespace

void EftTrail_SetNeighboursForTest(const EftTrailNeighbours *n) { sN = n ? n : &kReal; }
EftTrailMgr *EftTrail_GetMgr() { return sMgr; }

// ---- manager ----

void EftTrailMgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftTrailMgr>();
    if (!sMgr) return;
    BtlTaskList *list = EftFamily_Open(kFamily, task, &kKind);
    if (!list) {
        EftFamily_FreeRecord(sMgr);
        return;
    }
    sMgr->list = Port_Addr(list);
}

// Before the trails: the first of them to update this frame places the table's textures.
void EftTrailMgr_Update(BtlTask *) {
    // A bit left over from the last frame would make trails copy old words instead of placing
    // their images again.
    if (sMgr) sMgr->tbl.loaded = 0;
}

void EftTrailMgr_Term(BtlTask *) {
    // Trails hold the address of the table inside the record, so the family is closed before the
    // record is freed.
    EftFamily_Close(kFamily);
    EftFamily_FreeRecord(sMgr);
}

// ---- starts and control ----

BtlTask *EftTrail_Start(const Vec4 *pos, const Vec4 *dir, int life, const Vec4 *target, f32 speed, f32 accel, f32 turn,
                        f32 turnAccel) {
    if (!sMgr || !pos || !dir) return nullptr;
    EftTrail a;
    // Colour, width and textures are not arguments here and stay zero, so the ribbon has no
    // breadth until EftTrail_SetWidth gives it one.
    std::memset(static_cast<void *>(&a), 0, sizeof a);
    // The count is fixed at the start; a later change of screen mode leaves running trails as they
    // are.
    a.count = sN->splitScreen() ? kEftTrailSplitPoints : kEftTrailPoints;
    FillHistory(a, *pos);
    Vec3_Normalize(&a.dir, dir);
    a.life = life;
    // The target is kept by address and read again in each update that steers, so it may move, but
    // it must outlive the trail.
    a.target = Port_Addr(target ? target : &sOrigin);
    a.speed = speed;
    a.accel = accel;
    a.turn = turn;
    a.turnAccel = turnAccel;
    a.tbl = Port_Addr(&sMgr->tbl);
    a.texFirst = 0;
    a.texCount = kEftTrailTex;
    return Append(a);
}

// A trail tied to an object: objId and kind feed the stopped and hidden checks. A life of -1 sets
// no time limit, so it lasts until EftTrail_End or a reset.
BtlTask *EftTrail_StartOwned(int kind, int objId, const Vec4 *pos, const Vec4 *color, GAddr tbl, f32 width) {
    if (!sMgr || !pos || !color) return nullptr;
    EftTrail a;
    std::memset(static_cast<void *>(&a), 0, sizeof a);
    a.objId = objId;
    a.kind = static_cast<u8>(kind);
    a.count = sN->splitScreen() ? kEftTrailOwnedSplitPoints : kEftTrailPoints;
    FillHistory(a, *pos);
    const Vec4 ahead{kZero, kZero, kZero, kOne};
    Vec3_Normalize(&a.dir, &ahead);
    a.color = *color;
    a.speed = a.accel = kOne;
    a.turn = kOwnedTurn;
    a.turnAccel = kOwnedTurnAccel;
    // width0 keeps the full width, from which the ending works out its step while width shrinks.
    a.width = a.width0 = width;
    a.life = -1;
    // The manager's update clears the loaded bits of its own table alone. The owner of any other
    // table has to clear them each frame for the images to be placed again.
    a.tbl = tbl;
    a.texFirst = 0;
    a.texCount = kEftTrailTex;
    a.target = Port_Addr(&sOrigin);
    if (tbl) EftTrail_SetTextures(&a, Port_Ptr<EftTrailTexTbl>(tbl)->tex);
    return Append(a);
}

// Marks the trail and returns at once; the updates thin it and then mark the task dead. From here
// on the history takes no new points, so the ribbon stays where it is.
int EftTrail_End(BtlTask *h, int frames) {
    EftTrail *w = Live(h);
    if (!w) return 0;
    w->fadeFrames = frames;
    w->flags |= kEftTrailEnding;
    return 1;
}

int EftTrail_SetColor(BtlTask *h, const Vec4 *color) {
    EftTrail *w = Live(h);
    if (!w || !color) return 0;
    w->color = *color;
    return 1;
}

// The history is untouched: the next running update takes the new position as its newest point.
// Several moves between two updates leave one point, the last.
int EftTrail_SetPos(BtlTask *h, const Vec4 *pos) {
    EftTrail *w = Live(h);
    if (!w || !pos) return 0;
    w->pos = *pos;
    return 1;
}

int EftTrail_GetPos(BtlTask *h, Vec4 *out) {
    EftTrail *w = Live(h);
    if (!w || !out) return 0;
    *out = w->pos;
    return 1;
}

// width0 follows, so an ending already under way goes on from the new width with a step to match.
int EftTrail_SetWidth(BtlTask *h, f32 width) {
    EftTrail *w = Live(h);
    if (!w) return 0;
    w->width = w->width0 = width;
    return 1;
}

void EftTrail_SetTextures(EftTrail *w, const EftAeTex src[kEftTrailTex]) {
    // Copies the full array, so src must hold kEftTrailTex entries.
    if (w && src) std::memcpy(w->tex, src, sizeof w->tex);
}

// ---- the trail ----

void EftTrail_Init(BtlTask *task, u32 arg) {
    EftTrail *w = static_cast<EftTrail *>(EftFamily_ClearWork(&kKind, task));
    if (!w) return;
    if (!arg) {
        BtlTask_SetDead(task);
        return;
    }
    *w = *Port_Ptr<EftTrail>(arg);
    // Outside 1..20 the history would be read past its points.
    if (w->count < 2 || w->count > kEftTrailPoints) w->count = kEftTrailPoints;
}

void EftTrail_Update(BtlTask *task) {
    EftTrail *w = Work(task);
    // A stopped trail holds its history, its ending and its life, and goes on where it left off.
    if (!EftFamily_IsStopped(w->objId, EftStopType{w->kind})) {
        const bool ending = w->flags & kEftTrailEnding;
        if (!ending) {
            // Runs from the oldest point down so that each is read before it is overwritten. With
            // four points, 2 moves to 3, 1 to 2 and 0 to 1, which frees slot 0 for the current
            // position.
            for (int k = w->count - 1; k >= 1; k--) w->pts[k] = w->pts[k - 1];
            const Vec4 *target = w->target ? Port_Ptr<Vec4>(w->target) : &sOrigin;
            Vec4 v;
            const Vec4 toward = Sub(*target, w->pos);
            Vec3_Normalize(&v, &toward);
            // turn weighs the pull toward the target against the present direction. At 0.2, a
            // direction of (1, 0, 0) with the target along y becomes (1, 0.2, 0), about (0.98,
            // 0.20, 0) once normalized.
            const Vec4 d{w->dir.x + v.x * w->turn, w->dir.y + v.y * w->turn, w->dir.z + v.z * w->turn, kZero};
            Vec3_Normalize(&w->dir, &d);
            w->pts[0] = w->pos;
        }
        w->speed = w->speed + w->accel;
        if (w->speed > kEftTrailMaxSpeed) w->speed = kEftTrailMaxSpeed;
        w->turn = w->turn + w->turnAccel;
        if (ending) {
            // Mended: an ending of 0 frames or fewer would shrink by an infinite or negative step
            // (or none, and never end); it ends at once.
            if (w->fadeFrames <= 0) {
                w->width = kZero;
            } else {
                // The step comes from the full width, so the thinning is even. Width 2 over 8
                // frames loses 0.25 an update: 0.25 is left after seven, and the eighth reaches 0
                // and ends the trail.
                w->width = w->width - w->width0 / f32::fromInt(w->fadeFrames);
            }
            if (!(w->width > kEndWidth)) BtlTask_SetDead(task);
        }
        // A negative life means no limit. Life 3 ends in the third update, while 0 and 1 both end
        // in the first.
        if (w->life >= 0) {
            const s32 before = w->life;
            w->life--;
            if (before == 0 || before == 1) BtlTask_SetDead(task);
        }
    }
    // Taken even while stopped, because a frozen trail is still drawn and the words are placed
    // afresh each frame.
    TakeTextures(w);
}

// The target and the table are borrowed addresses, so there is nothing to release.
void EftTrail_Term(BtlTask *) {}

void EftTrail_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftTrail_DrawSprite(u8 r, u8 g, u8 b, u8 a, f32 x, f32 y, f32 z, f32 w, f32 h, f32 u0, f32 v0, f32 u1, f32 v1,
                         f32 scale, f32 rot, int layer, u64 tex0) {
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    // One turn at most is added or taken away, so rot must lie within three half turns either way
    // to end up within one.
    if (rot > kMathfPi) rot = rot - kMathfTwoPi;
    else if (rot < -kMathfPi) rot = rot + kMathfTwoPi;
    // These are half sizes, as the corners run from minus to plus. Size 9.4594 at scale 1 reaches
    // about 0.59 to each side.
    const f32 ww = w * scale * kSpriteUnit, hh = h * scale * kSpriteUnit;
    Mtx44 inv;
    // The translation of the inverted view matrix is the camera's place in the world.
    Mtx_InverseRT(&inv, &view->world2view2);
    Vec4 cam;
    Mtx_GetTrans(&cam, &inv);
    const Vec4 at{x, y, z, kOne};
    const Vec4 toCam = Sub(cam, at);
    Mtx44 face;
    Mtx_StoreIdentity(&face);
    EftMath_MtxFromDir(&face, &toCam, rot);
    const f32 cx[4] = {-ww, ww, -ww, ww}, cy[4] = {-hh, -hh, hh, hh};
    Vec4 c[4];
    for (int k = 0; k < 4; k++) {
        // With w at 0 the matrix only turns the corner; the position is added afterwards.
        const Vec4 local{cx[k], cy[k], kZero, kZero};
        Vec4 turned;
        Mtx_MulVec4(&turned, &face, &local);
        c[k] = Vec4{turned.x + x, turned.y + y, turned.z + z, kOne};
    }
    IVec4 p[4];
    Mtx_ProjectPoints(p, &view->world2screen, c, 4);
    // The sprite is not clipped: one corner out of range drops it whole, before any packet space
    // is taken.
    if (!IVec4_InGsRange4(&p[0], &p[1], &p[2], &p[3])) return;
    auto *pkt = static_cast<u8 *>(EftPut_Take(kSpriteBytes));
    if (!pkt) return;
    auto *w32 = reinterpret_cast<u32 *>(pkt);
    auto *w64 = reinterpret_cast<u64 *>(pkt);
    w32[0] = 0x20000007;
    w32[1] = 0;
    w32[2] = 0x10000000;
    w32[3] = 0x50000007;
    // One pass of twelve registers: three of state, four pairs of ST and position, and the NOP as
    // padding, which fill w64[4] to w64[15].
    w64[2] = 0xC400000000008001ull;
    w64[3] = 0xF42424242160ull;  // PRIM, TEX0, RGBAQ, then ST and XYZ2 four times, NOP
    w64[4] = 0x54;               // textured, blended strip
    w64[5] = tex0;
    w64[6] = static_cast<u64>(r) | static_cast<u64>(g) << 8 | static_cast<u64>(b) << 16 |
             static_cast<u64>(a) << 24 | static_cast<u64>(kOne.bits) << 32;
    const f32 s[4] = {u0, u1, u0, u1}, t[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; k++) {
        w64[7 + 2 * k] = EftPut_St(s[k], t[k]);
        w64[8 + 2 * k] = EftPut_Xyzf(p[k].x, p[k].y, static_cast<u32>(p[k].z) | kDepthTop);
    }
    w64[15] = 0;
    const s32 depth = p[0].z;
    // The first corner's depth sorts the whole sprite, held to buckets 0 to 4095. A depth of
    // 0x80000 gives 2048.
    const int bucket = depth < 0 ? 0 : depth >= 0x100000 ? 4095 : depth >> kDepthShift;
    EftPut_Link(pkt, bucket, layer);
}

void EftTrail_Draw(BtlTask *task) {
    EftTrail *w = Work(task);
    if (EftFamily_IsHidden(w->objId, EftStopType{w->kind}, false)) return;
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    // Each segment shows the whole image: u falls from 1 at its newer edge to 0 at its older one,
    // and v runs across the ribbon.
    static const Vec4 kUv[4] = {{kOne, kZero, kOne, kZero},
                                {kOne, kOne, kOne, kZero},
                                {kZero, kZero, kOne, kZero},
                                {kZero, kOne, kOne, kZero}};
    const bool ending = w->flags & kEftTrailEnding;
    Mtx44 inv;
    Mtx_InverseRT(&inv, &view->world2view2);
    Vec4 cam;
    Mtx_GetTrans(&cam, &inv);
    // The early returns stand above this push, so it is always matched by the pop at the end.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    Vec4 corner[4], prevSide{};
    // Twenty points make nineteen segments, 0 to 18.
    const int last = w->count - 2;
    for (int i = 0; i <= last; i++) {
        const Vec4 &a = w->pts[i], &b = w->pts[i + 1];
        Vec4 c = w->color;
        Vec4 side, cr;
        const Vec4 ab = Sub(b, a), ca = Sub(a, cam);
        // A vector square to both the segment and the line of sight makes the ribbon show its
        // breadth to the camera.
        Vec3_Cross(&cr, &ab, &ca);
        Vec3_Normalize(&side, &cr);
        if (i > 0) {
            f32 d = Vec3_Dot(&side, &prevSide);
            // The cross product may point to either edge. Without the flip, the strip would cross
            // over itself between two segments.
            if (d < kZero) {
                side = Vec4{-side.x, -side.y, -side.z, side.w};
                d = -d;
            }
            // At a sharp bend the segment's quad is made fully transparent, unless the trail is
            // ending, and sprites at both ends and the middle cover a long one.
            if (d < kSharpBend) {
                c.w = ending ? w->color.w : kZero;
                if (Vec3_Dist(&a, &b) > kJointGap) {
                    const Vec4 mid{(a.x + b.x) * kHalf, (a.y + b.y) * kHalf, (a.z + b.z) * kHalf, kOne};
                    const Vec4 *at[3] = {&a, &mid, &b};
                    for (const Vec4 *p : at)
                        EftTrail_DrawSprite(Byte(w->color.x - kJointDarken), Byte(w->color.y - kJointDarken),
                                            Byte(w->color.z - kJointDarken), Byte(w->color.w * kJointAlpha), p->x,
                                            p->y, p->z, kJointSize, kJointSize, kZero, kZero, kOne, kOne, w->width,
                                            kZero, kJointLayer, w->tex0[kJointTex]);
                }
            }
            // Starting from the previous segment's far edge leaves no gap at the bend.
            corner[0] = corner[2];
            corner[1] = corner[3];
        } else {
            corner[0] = Vec4{a.x + side.x * w->width, a.y + side.y * w->width, a.z + side.z * w->width, kOne};
            corner[1] = Vec4{a.x - side.x * w->width, a.y - side.y * w->width, a.z - side.z * w->width, kOne};
        }
        corner[2] = Vec4{b.x + side.x * w->width, b.y + side.y * w->width, b.z + side.z * w->width, kOne};
        corner[3] = Vec4{b.x - side.x * w->width, b.y - side.y * w->width, b.z - side.z * w->width, kOne};
        prevSide = side;
        s64 sum = 0;
        for (const Vec4 &p : corner) {
            IVec4 s;
            Vu0Cur_ProjectPoint(&s, &p);
            sum += s.z;
        }
        // Four depths are summed, so 2 of the 10 bits take the average and 8 match kDepthShift.
        // Four of 0x80000 give bucket 2048.
        const int z = static_cast<int>(sum >> 10);
        // The last segment is tested first, so a trail of two points draws its one segment with
        // the last texture.
        const u64 tex = i == last ? w->tex0[kTexLast] : i == 0 ? w->tex0[kTexFirst] : w->tex0[kTexMiddle];
        // Two triangles from the strip, corners 0, 1, 2 and then 1, 2, 3.
        for (int t = 0; t < 2; t++) {
            RefClipVtx v[3];
            for (int k = 0; k < 3; k++) ClipVtx_Set(&v[k], &corner[t + k], &kUv[t + k], &c);
            EftGfx_DrawPolyAvgZ(v, kDrawLayer, 0, 0, 0, tex, z);
        }
    }
    Vu0Cur_Pop();
}
