// Battle object transforms and node matrices, the body spheres and part boxes stage collision
// reads, the frame's attack volumes, and the hit flash and object fade.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_face.h"
#include "battle/stage/col.h"
#include "gfx/mdl_reloc.h"
#include "maths/mathf.h"
#include "maths/quat.h"
#include "vu0/insn.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

// Turns an object's position, angles and pose into matrices and collision shapes. The object
// matrix starts a walk over the bound records that leaves a world matrix in the nodes it visits,
// and the body sphere, part boxes and attack volumes are then measured from those nodes. The
// transform therefore has to be current before the walk, and the walk done before the body and
// volume updates. Body spheres sit in two slots that trade places from frame to frame, so the
// previous position stays available. Hit flash and fade are counters in the work record and do
// nothing for an object without one.
constexpr f32 kBig = F32(0x7F7FFFFF);
constexpr f32 kDefaultRadius = F32(0x40833333);  // 4.1
constexpr f32 kFootDrop = F32(0xBF999999);       // -1.2
constexpr f32 kFlashTime = F32(0x3E4CCCCC);      // 0.2 s
constexpr f32 kFrameTime = F32(0xBD088888);      // -1/30
constexpr f32 kInv128 = F32(0x3C000000);
constexpr f32 kFadeStep = F32(0x3DCCCCCC);
constexpr u32 kFlagColorB = 1u << 18;

// Node numbers of the attack node codes (code 1 is node 7 here, not the event mask's node 4).
constexpr s8 kCodeNode[kBtlAtkCodes] = {3, 7, 10, 11, 14, 15, 19, 20, 21, 33, 34, 35, 46, 64, 65, 0, 31, 45, 54};

// The box starts inside out, so the first point added becomes both its minimum and its maximum. If
// no point follows, it stays inside out, and readers have to expect that.
void BoxEmpty(f32 *box) {
    box[0] = box[1] = box[2] = kBig;
    box[3] = box[4] = box[5] = -kBig;
}

void BoxAdd(f32 *box, const Vec4 &p) {
    for (int i = 0; i < 3; i++) {
        // These are two separate tests because the first point has to set both bounds.
        if (p[i] < box[i]) box[i] = p[i];
        if (p[i] > box[3 + i]) box[3 + i] = p[i];
    }
}

void BoxAddSphere(f32 *box, const Vec4 &c, f32 r) {
    BoxAdd(box, Vec4{c.x - r, c.y - r, c.z - r, kOne});
    BoxAdd(box, Vec4{c.x + r, c.y + r, c.z + r, kOne});
}

bool HasBody(BtlObj *obj) { return obj && obj->type == 0 && obj->tbl.body; }

BobjWork *Work(BtlObj *obj) { return obj && obj->charaWork ? Port_Ptr<BobjWork>(obj->charaWork) : nullptr; }

RigidSphere *Sphere(BtlObjBody *b, int i) { return &b->sphere[i & 1]; }

}  // namespace

// ---- transform ----

void BtlObjXf_Reset(BtlObj *obj) {
    obj->xf.pos = gBtlResetVec;
    obj->xfm.rot = gBtlResetVec;
    obj->scale = kOne;
    BtlObjXf_Update(obj);
    // This reset walks no pose, so the root stands at the object's place until
    // BtlObjPose_CalcMatricesOf reads it from node 0.
    obj->xfm.rootPos = obj->xf.pos;
}

void BtlObjXf_SetPos(BtlObj *obj, const Vec4 *pos) {
    obj->xf.pos = *pos;
    BtlObjXf_Update(obj);
}

void BtlObjXf_SetRot(BtlObj *obj, const Vec4 *rot) {
    obj->xfm.rot = *rot;
    BtlObjXf_Update(obj);
}

void BtlObjXf_Update(BtlObj *obj) {
    BtlObjXfm &x = obj->xfm;
    obj->xf.pos.w = kOne;
    x.rot.w = kZero;
    x.mtxPos = obj->xf.pos;
    x.mtxRot = x.rot;
    // Models face -z; the matrix turns them round to face the way the angles say.
    x.mtxRot.y = x.rot.y + kMathfPi;
    // One turn back is enough for angles up to pi: a rot.y of 1 becomes 4.14 and then -2.14. x.rot
    // keeps the angle as it was given, and just the copy in mtxRot is turned.
    if (x.mtxRot.y > kMathfPi) x.mtxRot.y = x.mtxRot.y + kMathfNegTwoPi;
    Vu0Cur_LoadIdentity();
    // Scale and rotation come before the translation, so the position itself is neither scaled nor
    // turned.
    Vu0Cur_ScaleDiagUniform(obj->scale);
    Vu0Cur_RotateZXY(&x.mtxRot);
    Vu0Cur_Translate(&x.mtxPos);
    Vu0Cur_StoreMtx(&x.mtx);
    Mtx_InverseRT(&x.inv, &x.mtx);
}

// Position and angles stay as they were, so the next BtlObjXf_Update replaces this matrix with one
// built from them.
void BtlObjXf_SetMtx(BtlObj *obj, const Mtx44 *m) {
    obj->xfm.mtx = *m;
    Mtx_InverseRT(&obj->xfm.inv, m);
}

void BtlObj_SetShown(BtlObj *obj, int on) {
    if (on)
        obj->state.flags |= kBtlObjFlagVisible;
    else
        obj->state.flags &= ~kBtlObjFlagVisible;
}

// ---- node matrices ----

int BtlObj_IsJawActive(BtlObj *obj) {
    // The face module owns the mouth state; without a face nothing moves the jaw.
    if (!obj || !obj->face || !obj->mdl.model) return 0;
    // Byte 14 holds bits 16 to 23 of the model's flag word. A value below 64 means bits 22 and 23
    // are both clear, and those are the jaw bits the face code tests.
    if (Port_Ptr<u8>(obj->mdl.model)[14] < 64) return 0;
    return BtlObj_GetMouthMode(obj) > 0;
}

// Gives the rotation alone; the caller writes the translation into row 3. On type 0 objects, node
// 2 is turned further by look.rot2, nodes 46 and 47 are blended towards their look targets by
// weight, and node 49 swaps its posed rotation for the jaw's while a mouth mode is running.
void BtlObjPose_GetNodeMtx(BtlObj *obj, BObjNode *node, Mtx44 *out) {
    Quat rot{node->rot.x, node->rot.y, node->rot.z, node->rot.w};
    Quat q = rot;
    if (obj->type == 0) {
        switch (node->id) {
        case 2:
            Quat_Mul(&q, &obj->look.rot2, &rot);
            break;
        case 46:
            Quat_Slerp(&q, &rot, &obj->look.target[0], obj->look.weight[0]);
            break;
        case 47:
            Quat_Slerp(&q, &rot, &obj->look.target[1], obj->look.weight[1]);
            break;
        case 49:
            if (BtlObj_IsJawActive(obj)) BtlObj_GetJawRot(obj, &q);
            break;
        default:
            break;
        }
    }
    Quat_ToMtx(out, &q);
}

void BtlObjPose_CalcMatrices(BtlObj *obj) { BtlObjPose_CalcMatricesOf(obj, nullptr); }

// Walks the bound records, taking the current stack matrix as the parent. The pop count then says
// how far to climb: after 0 the next record is a child, after 1 a sibling, after 2 a sibling of
// the parent. want holds one byte per record, and zero leaves that record's matrix as it was; a
// null want leaves none out.
void BtlObjPose_CalcMatricesOf(BtlObj *obj, const u8 *want) {
    Vu0Cur_ResetStack();
    Vu0Cur_LoadMtx(&obj->xfm.mtx);
    int index = 0;
    for (GAddr a = obj->bounds; a; index++) {
        const BtlBound *b = Port_Ptr<BtlBound>(a);
        if (BObjNode *node = BtlObj_GetNode(obj, b->node)) {
            Vu0Cur_Push();
            // A record left out keeps the stack as it is: only the matrices below it differ,
            // and no record asked for reads them.
            if (!want || index >= kBtlBoundsMax || want[index]) {
                Vu0Cur_StoreMtx(&node->parent);
                Mtx44 local;
                BtlObjPose_GetNodeMtx(obj, node, &local);
                local.row[3] = Vec4{node->unk90.x, node->unk90.y, node->unk90.z, kOne};
                Mtx_Mul(&node->world, &node->parent, &local);
                Vu0Cur_LoadMtx(&node->world);
            }
            Vu0Cur_PopN(b->pop);
        }
        // next is a distance in bytes. Ending on zero or a negative value means the walk cannot
        // turn back on itself.
        if (b->last || b->next <= 0) break;
        a += static_cast<u32>(b->next);
    }
    // Node 0 is read whether or not want included it. If it was left out, rootPos comes from the
    // matrix of an earlier walk, so a caller that needs the root has to ask for it.
    if (BObjNode *root = BtlObj_GetNode(obj, 0)) Mtx_GetTrans(&obj->xfm.rootPos, &root->world);
    else obj->xfm.rootPos = obj->xf.pos;  // no nodes: the root stands at the object's place
}

// Replays the matrix walk with record numbers instead of matrices to find the least work that
// serves the requested nodes. matrix can be passed on as the want of BtlObjPose_CalcMatricesOf,
// and sample marks the records whose pose has to be sampled. Both need room for kBtlBoundsMax
// bytes. The result is 1 on success; a walk that cannot be followed gives 0 with both arrays fully
// set, so nothing is skipped.
int BtlObjPose_NeededBounds(BtlObj *obj, const GAddr *records, int count, u8 *sample, u8 *matrix) {
    constexpr int kStackMatrices = kVu0MemQwords / 4;  // pushes past this wrap round
    auto all = [&] {
        std::memset(sample, 1, kBtlBoundsMax);
        std::memset(matrix, 1, kBtlBoundsMax);
        return 0;
    };
    s16 parent[kBtlBoundsMax], stack[kStackMatrices];
    GAddr record[kBtlBoundsMax];
    int n = 0, depth = 0;
    s16 current = -1;  // the object's matrix
    // The walk of BtlObjPose_CalcMatricesOf: whose matrix each record finds current.
    for (GAddr a = obj->bounds; a; n++) {
        if (n >= kBtlBoundsMax) return all();
        const BtlBound *b = Port_Ptr<BtlBound>(a);
        BObjNode *node = BtlObj_GetNode(obj, b->node);
        record[n] = node ? Port_Addr(node) : 0;
        parent[n] = -1;
        if (node) {
            if (depth >= kStackMatrices) return all();
            stack[depth++] = current;
            // A root with pop 0 followed by two records with pop 1 gets the parents -1, 0 and 0,
            // because the first child's pop makes record 0 current again.
            parent[n] = current;
            current = static_cast<s16>(n);
            if (b->pop > 0) {
                if (b->pop > depth) return all();
                depth -= b->pop;
                current = stack[depth];
            }
        }
        if (b->last || b->next <= 0) {
            // The break skips the loop's own increment, so the final record is counted here.
            n++;
            break;
        }
        a += static_cast<u32>(b->next);
    }
    // Records by group: the nodes' records are at most kBtlObjNodes different addresses.
    GAddr keys[256] = {};
    s16 ids[256];
    int groups = 0;
    auto group = [&](GAddr r, bool add) -> int {
        if (!r) return -1;
        // The top 8 bits of the product choose a slot, and slots in use are stepped over, with 255
        // followed by 0. A zero key marks a free slot, which is why a zero record is turned away
        // first.
        for (u32 h = (r * 0x9E3779B1u) >> 24, probe = 0; probe < 256; probe++, h = (h + 1) & 255) {
            if (keys[h] == r) return ids[h];
            if (keys[h]) continue;
            if (!add) return -1;
            keys[h] = r;
            ids[h] = static_cast<s16>(groups);
            return groups++;
        }
        return -1;
    };
    s16 gid[kBtlBoundsMax];
    for (int i = 0; i < n; i++) {
        gid[i] = static_cast<s16>(group(record[i], true));
        if (record[i] && gid[i] < 0) return all();
    }
    u8 asked[256] = {}, read[256] = {};
    for (int k = 0; k < count; k++)
        if (int id = group(records[k], false); id >= 0) asked[id] = 1;
    std::memset(matrix, 1, kBtlBoundsMax);
    // Several records can name one node and share its storage, so a request for that node marks
    // each of them.
    for (int i = 0; i < n; i++) matrix[i] = gid[i] >= 0 && asked[gid[i]];
    // Going downwards, one pass carries a mark up the whole chain: with 5 under 2 and 2 under 0, a
    // mark on 5 reaches 2 and then 0.
    for (int i = n - 1; i >= 0; i--)  // a parent comes before its children
        if (matrix[i] && parent[i] >= 0) matrix[parent[i]] = 1;
    // A node's matrix reads its record's pose as the last record on that node left it.
    for (int i = 0; i < n; i++)
        if (matrix[i] && gid[i] >= 0) read[gid[i]] = 1;
    std::memset(sample, 1, kBtlBoundsMax);
    // sample can be wider than matrix. If records 3 and 8 share a node and 3 alone is marked as a
    // parent, matrix holds 3 but sample holds both.
    for (int i = 0; i < n; i++) sample[i] = gid[i] >= 0 && read[gid[i]];
    return 1;
}

int BtlObj_NodeOfCode(int code) { return code < 0 || code >= kBtlAtkCodes ? -1 : kCodeNode[code]; }

BObjNode *BtlObj_GetNodeByCode(BtlObj *obj, int code) {
    int n = BtlObj_NodeOfCode(code);
    return n < 0 ? nullptr : BtlObj_GetNode(obj, n);
}

// ---- body ----

int BtlObjBody_Exists(BtlObj *obj) { return HasBody(obj) ? 1 : 0; }

void BtlObjBody_Init(BtlObj *obj) {
    BtlObjBody *b = &obj->body;
    memset(b, 0, sizeof *b);
    if (obj->mdl.model) memcpy(b->size, Port_Ptr<ObjMdlFile>(obj->mdl.model)->size, sizeof b->size);
    if (!obj->param) {
        b->radius = kDefaultRadius;
    } else {
        f32 r = Port_Ptr<f32>(obj->param)[2];
        // A radius that is not above zero falls back to twice size[3], so the size has to be
        // copied from the model before this point.
        b->radius = r > kZero ? r : F32(0x40000000) * b->size[3];
    }
    if (!HasBody(obj)) return;
    b->bodyScale = Port_Ptr<f32>(obj->tbl.body)[1];
    b->curRadius = kDefaultRadius;
    b->parts = obj->tbl.body + 16;
    // Bounded by the record count a node table can name, so a missing last mark cannot run away.
    GAddr a = b->parts;
    for (int k = 0; k < kBtlObjNodes; k++, a += sizeof(BtlBodyPart)) {
        BtlBodyPart *p = Port_Ptr<BtlBodyPart>(a);
        BObjNode *n = BtlObj_GetNode(obj, p->node);
        // The links are written into the body table itself, so they serve one object at a time. A
        // node that is not found leaves 0, and BtlObjBody_UpdateParts passes over that part.
        p->part = n ? Port_Addr(n) : 0;
        p->bone = n ? BtlObj_FindBound(obj, p->node) : 0;
        if (p->flags & 1) break;
    }
    b->reset = 1;
    b->index = 1;
    b->cur = Port_Addr(Sphere(b, 1));
    b->prev = Port_Addr(Sphere(b, 0));
}

// index names the sphere that this swap makes current, and afterwards it names the other one.
// After BtlObjBody_Init the current sphere thus runs 1, 0, 1, and the older position is the one
// overwritten next. While paused, both keep their roles.
void BtlObjBody_Swap(BtlObjBody *b) {
    if (Battle_WorkFlags() & kBwPaused) return;
    b->cur = Port_Addr(Sphere(b, b->index));
    b->prev = Port_Addr(Sphere(b, 1 - b->index));
    b->index = 1 - b->index;
}

void BtlObjBody_BeginFrame(BtlObj *obj) {
    if (!HasBody(obj)) return;
    if (BobjWork *w = Work(obj)) {
        // The contact bits move on even in a paused frame; the pause test inside BtlObjBody_Swap
        // holds back the spheres alone.
        w->prevContact = w->contact;
        w->contact = 0;
    }
    BtlObjBody_Swap(&obj->body);
}

// Leaves index naming the current sphere, as BtlObjBody_Init does, so the next swap keeps that
// sphere current instead of changing over.
void BtlObjBody_Reset(BtlObj *obj) {
    if (!HasBody(obj)) return;
    BtlObjBody *b = &obj->body;
    b->reset = 1;
    b->prev = Port_Addr(Sphere(b, b->index));
    b->cur = Port_Addr(Sphere(b, 1 - b->index));
    b->index = 1 - b->index;
}

void BtlObjBody_SetCenter(Vec4 *dst, const Vec4 *src) { *dst = *src; }

// Both centres get the new place, so the jump does not look like movement from the previous sphere
// to the current one.
void BtlObjBody_Warp(BtlObj *obj, const Vec4 *pos) {
    if (!HasBody(obj)) return;
    BtlObjBody_SetCenter(&obj->body.sphere[0].center, pos);
    BtlObjBody_SetCenter(&obj->body.sphere[1].center, pos);
    BtlObjBody_Reset(obj);
}

void BtlObjBody_UpdateSphere(BtlObj *obj, BtlObjBody *b) {
    BObjNode *root = BtlObj_GetNode(obj, 0);
    if (!root || !b->cur) return;
    RigidSphere *s = Port_Ptr<RigidSphere>(b->cur);
    Mtx_GetTrans(&s->center, &root->world);
    BObjNode *n17 = BtlObj_GetNode(obj, 17);
    // Without node 17 the centre has already moved to the root, but the radius stays as it was.
    if (!n17) return;
    s->radius = b->radius;
    s->radiusSq = b->radius * b->radius;
    s->center.y = n17->world.row[3].y + kFootDrop;
    // Keeps the sphere's upper end from rising above the root's height less 1.2. With radius 4,
    // root y 10 and node 17 at y 8, the centre starts at 6.8; its end at 10.8 is above 8.8, so the
    // centre drops to 4.8.
    if (root->world.row[3].y + kFootDrop < b->radius + s->center.y)
        s->center.y = (root->world.row[3].y - b->radius) + kFootDrop;
}

// local must already hold the eight corners in box space. The axes are the matrix rows as they
// stand, so any scale in the matrix carries over to them.
void BtlObjObb_SetMtx(BtlObjObb *box, const Mtx44 *m) {
    box->mtx = *m;
    for (int i = 0; i < 3; i++) {
        box->axis[i].x = m->row[i].x;
        box->axis[i].y = m->row[i].y;
        box->axis[i].z = m->row[i].z;
    }
    box->center.x = m->row[3].x;
    box->center.y = m->row[3].y;
    box->center.z = m->row[3].z;
    Mtx_MulVec4N(box->world, m, box->local, 8);  // the eight corners in one product
}

void BtlObjBody_UpdateParts(BtlObjBody *b) {
    BoxEmpty(b->box);
    BoxEmpty(b->centerBox);
    if (!b->parts) return;
    GAddr a = b->parts;
    for (int k = 0; k < kBtlObjNodes; k++, a += sizeof(BtlBodyPart)) {
        BtlBodyPart *p = Port_Ptr<BtlBodyPart>(a);
        if (p->part && p->bone) {
            const BObjNode *n = Port_Ptr<BObjNode>(p->part);
            const BtlBound *bone = Port_Ptr<BtlBound>(p->bone);
            Vec4 rel, c;
            // Taking the bone's origin away gives the part's place relative to its node, which the
            // node's world matrix then carries into the world.
            Vec3_Sub(&rel, &p->offset, &bone->origin);
            rel.w = kOne;
            Mtx_MulVec4(&c, &n->world, &rel);
            Mtx44 m = n->world;
            // The box keeps the node's axes but is moved to the part's own centre.
            m.row[3] = c;
            BtlObjObb_SetMtx(&p->box, &m);
            p->center = c;
            for (const Vec4 &corner : p->box.world) BoxAdd(b->box, corner);
            BoxAddSphere(b->centerBox, c, p->radius);
        }
        // This test stands outside the block above so that a last part without a node still ends
        // the walk.
        if (p->flags & 1) break;
    }
}

// One call refreshes either the part boxes or the sphere, so a frame that needs both has to call
// twice.
void BtlObjBody_Update(BtlObj *obj, int parts) {
    if (!HasBody(obj)) return;
    if (parts)
        BtlObjBody_UpdateParts(&obj->body);
    else
        BtlObjBody_UpdateSphere(obj, &obj->body);
}

// ---- attack volumes ----

static_assert(sizeof(BtlObjObb) == sizeof(ColObb) && offsetof(BtlObjObb, unk10) == offsetof(ColObb, half) &&
              offsetof(BtlObjObb, local) == offsetof(ColObb, local));

// Refreshes the part boxes and then rebuilds the attack shapes from nothing. The counts and the
// bounding box are reset before hitIndex is tested, so an object without a running hit ends up
// with no volumes. A hit uses one kind of shape for its marked nodes, so either array may have to
// take up to kBtlAtkCodes entries.
void BtlObjHit_BuildVolumes(BtlObj *obj) {
    if (HasBody(obj)) BtlObjBody_UpdateParts(&obj->body);
    BobjWork *w = Work(obj);
    if (!w) return;
    w->atkSphereCount = 0;
    w->atkObbCount = 0;
    w->contact &= 0x00FFFFFFu;
    BoxEmpty(w->atkBox);
    const BtlObjHit &h = obj->hit;
    if (h.hitIndex < 0) return;
    for (int code = 0; code < kBtlAtkCodes; code++) {
        if (!(h.nodeMask & 1u << code)) continue;
        BObjNode *n = BtlObj_GetNodeByCode(obj, code);
        if (!n) continue;
        Vec4 off{h.x, h.y, h.z, kOne}, c;
        // The hit's offset is in the node's own space, so the volume swings with the node.
        Mtx_MulVec4(&c, &n->world, &off);
        if (h.sphere == 1) {
            RigidSphere *s = &w->atkSphere[w->atkSphereCount++];
            ColSphere_Set(s, &c, h.r0);
            BoxAddSphere(w->atkBox, c, h.r0);
        } else {
            BtlObjObb *o = &w->atkObb[w->atkObbCount++];
            memset(o, 0, sizeof *o);
            // A box of half extents r0, r1, r2 (the separating-axis test reads them, not the corners).
            ColObb *box = reinterpret_cast<ColObb *>(o);
            ColObb_Init(box, &c, h.r0, h.r1, h.r2);
            Mtx44 m = n->world;
            m.row[3] = c;
            ColObb_Update(box, &m);
            f32 lo[6];
            BoxEmpty(lo);
            for (const Vec4 &corner : o->world) BoxAdd(lo, corner);
            BoxAdd(w->atkBox, Vec4{lo[0], lo[1], lo[2], kOne});
            BoxAdd(w->atkBox, Vec4{lo[3], lo[4], lo[5], kOne});
        }
    }
}

// ---- flash and fade ----

int BtlObj_HasWork(BtlObj *obj) { return Work(obj) ? 1 : 0; }

BobjFlash *BtlObjFlash_Get(BtlObj *obj) {
    BobjWork *w = Work(obj);
    return w ? &w->flash : nullptr;
}

// The fade is kept in the same record, so clearing the flash also puts the fade back to 0.
void BtlObjFlash_Clear(BtlObj *obj) {
    if (BobjFlash *f = BtlObjFlash_Get(obj)) memset(f, 0, sizeof *f);
}

void BtlObjFlash_Reset(BtlObj *obj) { BtlObjFlash_Clear(obj); }

int BtlObjFlash_Start(BtlObj *obj, int kind) {
    BobjFlash *f = BtlObjFlash_Get(obj);
    if (!f) return 0;
    f->time = kFlashTime;
    f32 full = F32(0x437F0000);
    // Kinds 1 and 2 fill three channels and other kinds leave the third at zero. w is 96 for kind
    // 2 and 32 otherwise, which BtlObjFlash_GetColor turns into a starting amount of 0.75 or 0.25.
    f->color = Vec4{full, full, kind == 1 || kind == 2 ? full : kZero, kind == 2 ? F32(0x42C00000) : F32(0x42000000)};
    return 1;
}

void BtlObjFlash_Step(BtlObj *obj) {
    BobjFlash *f = BtlObjFlash_Get(obj);
    if (!f) return;
    // kFrameTime is negative, so adding it counts down. A flash of 0.2 s lasts about six steps.
    f->time = f->time + kFrameTime;
    if (f->time < kZero) f->time = kZero;
}

// The amount shrinks with the time left: kind 2 at 0.1 s gives 0.5 * 96 / 128 = 0.375. Without a
// work record neither output is written.
int BtlObjFlash_GetColor(BtlObj *obj, Vec4 *colour, f32 *a) {
    BobjFlash *f = BtlObjFlash_Get(obj);
    if (!f) return 0;
    *a = f->time / kFlashTime * f->color.w * kInv128;
    *colour = f->color;
    return f->time > kZero ? 1 : 0;
}

// Moves the fade by about 0.1 a step, so a full change takes about ten steps. If the flag changes
// midway, the fade turns round from where it stands and does not jump.
void BtlObjFade_Step(BtlObj *obj) {
    BobjFlash *f = BtlObjFlash_Get(obj);
    if (!f) return;
    if (obj->state.flags & kFlagColorB) {
        f->fade = f->fade + kFadeStep;
        if (f->fade > kOne) f->fade = kOne;
    } else {
        f->fade = f->fade - kFadeStep;
        if (f->fade < kZero) f->fade = kZero;
    }
}

// Without a work record *v keeps the caller's value, so callers should set it beforehand. The
// result tells whether the fade is above zero.
int BtlObjFade_Get(BtlObj *obj, f32 *v) {
    BobjFlash *f = BtlObjFlash_Get(obj);
    if (!f) return 0;
    *v = f->fade;
    return f->fade != kZero ? 1 : 0;
}

// ---- holds, contacts, lean and model changes ----

// The model data names no hold node, contact normal or lean: a held fighter hangs from the root,
// no object contact steers a fighter, no lean is drawn.
constexpr int kBtlObjHoldNodeRoot = 0;
int BtlObj_GetHoldNode(BtlObj *) { return kBtlObjHoldNodeRoot; }
// The vector is not written, so a caller has to go by the result before reading it.
int BtlObj_GetContactNormal(BtlObj *, Vec4 *) { return 0; }
void BtlObj_SetLean(BtlObj *, const Quat *) {}
// No model change ever waits on a fighter object, so there is no model pair to keep.
int BtlObj_HasPendingModel(BtlObj *) { return 0; }
void BtlObj_SaveModelPair(BtlObj *) {}
