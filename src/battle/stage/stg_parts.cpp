// Stage parts, breakable objects and paths: breaking objects (with their children), the break
// animation of their pieces (key-framed, or flown as debris bodies), the hidden-item and ranked
// rock rewards, the part key animation and the stage path table.
// Every record here lies in the stage file and is reached through a view that checks it lies
// inside the bound file: a damaged file may make one record's writes land on another's words.
#include <vector>

#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/hud/hud_timer.h"
#include "battle/stage/stage.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/menu_phase.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "port/online/replay_clip.h"
#include "sys/stream.h"
#include "vu0/vu0.h"

namespace {
// The animation length in frames for an object whose record gives none. The frame counter moves by
// 2 per update, so it ends on the 74th update.
constexpr s32 kAnimEndDefault = 148;
constexpr f32 kKeyAngleBias = F32(0x45610000);  // 3600 degrees added to both keys before the difference
constexpr int kFoundSe = 36154;
// The upper half, 0x5242, tags a ranked-rock result. The low 1 keeps the lower half above zero, so
// that 0 can mean no event.
constexpr u32 kRockWord = 0x52420001;

// Session state: the path table of the bound stage (gStgPaths).
GAddr sPaths;
// Optional replacements for the live calls. A null table or a null member falls through to the
// game's own function. Only the pointer is kept, so the table must outlive its use.
const StgObjHooks *sHooks;

// [a, a + bytes) inside the bound stage file and aligned; a bare test record has no file and is
// trusted.
bool InFile(GAddr a, u64 bytes, u32 align) {
    if (!a || a % align) return false;
    u32 size;
    GAddr file = BtlStage_GetFile(&size);
    if (!file) return true;
    // The offset is tested before it is subtracted from size, so the unsigned remainder cannot
    // wrap. With a 256-byte file, a 32-byte record at offset 240 fails because only 16 bytes are
    // left.
    return a >= file && a - file <= size && bytes <= size - (a - file);
}
template <class T>
T *FileRec(GAddr a, u32 align = 4) {
    // The whole of T must fit, not just its first byte. Callers have to handle the null.
    return InFile(a, sizeof(T), align) ? Port_Ptr<T>(a) : nullptr;
}

const BtlStage *Rec() {
    GAddr r = BtlStage_GetRecord();
    return r ? Port_Ptr<BtlStage>(r) : nullptr;
}
// A part reference: the file's word 0 relocates to the record itself and means no part.
StgPart *Part(GAddr a) {
    GAddr r = BtlStage_GetRecord();
    return a && a != r ? FileRec<StgPart>(a) : nullptr;
}
StgNode *NodeOf(const StgPart *p) { return p && p->node ? FileRec<StgNode>(p->node, 16) : nullptr; }
const StgKey *Keys(const StgNode *n) {
    if (n->keyCount <= 0) return nullptr;
    // A key takes 32 bytes. The product is formed in 64 bits, so a huge count from the file cannot
    // wrap into a small length that passes.
    return InFile(n->keys, 32ull * static_cast<u32>(n->keyCount), 4) ? Port_Ptr<StgKey>(n->keys) : nullptr;
}
StgPart *Piece(const StgObj *o, u32 k) {
    // The piece table is an array of 4-byte addresses. Null comes back both for a slot outside the
    // file and for an entry that names no part.
    const GAddr *at = FileRec<GAddr>(o->pieces + 4 * k);
    return at ? Part(*at) : nullptr;
}
// Tests the full table once, so that a count too large for the file skips the piece loops
// altogether.
bool PiecesIn(const StgObj *o) { return o->pieceCount && InFile(o->pieces, 4ull * o->pieceCount, 4); }

void Shake(const Vec4 *p, f32 n, f32 f, f32 power, f32 time) {
    if (sHooks && sHooks->shake) return sHooks->shake(p, n, f, power, time);
    BtlCharApi_ShakeCamsNear(p, n, f, power, time);
}
void Rumble(const Vec4 *p, f32 n, f32 f, f32 power, f32 time) {
    if (sHooks && sHooks->rumble) return sHooks->rumble(p, n, f, power, time);
    BtlCharApi_RumbleNear(p, n, f, power, time);
}
void Sound(const Vec4 *p, int kind, int id, f32 n, f32 f) {
    if (sHooks && sHooks->sound) return sHooks->sound(p, kind, id, n, f);
    BtlCharApi_PlaySoundAt(p, kind, id, n, f);
}
void Reward() {
    if (sHooks && sHooks->reward) return sHooks->reward();
    StreamSe_PlayDefault(0, kFoundSe);
    HudTimer_ShowMark();
}
int RockSeed() { return sHooks && sHooks->rockSeed ? sHooks->rockSeed() : Port_RankedRockSeed(); }
int SeqState() { return sHooks && sHooks->seqState ? sHooks->seqState() : Port_BattleSeqState(); }

void ShowParts(StgObj *o, bool broken) {
    // Even slots hold the parts of the whole object and odd slots those of the broken one. With
    // broken set, slots 1, 3 and 5 gain visibility bit 0 and slots 0, 2 and 4 lose it.
    for (int k = 0; k < 6; k++)
        if (StgPart *p = Part(o->parts[k])) {
            const bool show = (k & 1) ? broken : !broken;
            p->flags = static_cast<u16>(show ? (p->flags | 1u) : (p->flags & ~1u));
        }
}

// The camera and pad response to a break. add widens the part's radius into the distance of full
// effect; the outer distance does not depend on the size class.
struct Impact {
    f32 add, camPower, camTime, padPower, padTime;
};
// The values are about: small 100, 1, 0.3, 0.5, 0.1; medium 100, 2, 0.5, 0.8, 0.2; large 300, 3,
// 0.7, 1, 0.3.
constexpr Impact kSmall{F32(0x42C80000), kOne, F32(0x3E999999), kHalf, F32(0x3DCCCCCC)};
constexpr Impact kMedium{F32(0x42C80000), F32(0x40000000), kHalf, F32(0x3F4CCCCC), F32(0x3E4CCCCC)};
constexpr Impact kLarge{F32(0x43960000), F32(0x40400000), F32(0x3F333333), kOne, F32(0x3E999999)};

// One object's break, without its children.
void BreakOne(StgObj *o, const Vec4 *hitPos, StgBreakInfo *info) {
    ShowParts(o, true);
    o->hp = 0;
    // Bit 0 means broken and bit 1 means the pieces are still moving. Frame 0 alongside it tells
    // BtlStage_UpdateObjs that the pieces have not been started, and hitPos is kept for launching
    // them then.
    o->state = 3;
    o->frame = 0;
    o->hitPos = *hitPos;
    const StgPart *p = Part(o->parts[0]);
    // The first part supplies the position and radius. Without it the object is still broken, but
    // it adds nothing to info and shakes nothing.
    if (!p) return;
    // Types and count build up over a chain of breaks, while radius and pos are overwritten, so
    // they end up describing the last object broken that has a first part.
    info->types |= o->type;
    info->radius = p->radius;
    info->pos = Vec4{p->x, p->y, p->z, kOne};
    info->count += 1;
    // When several size bits are set the smallest class wins; with none there is no shake or
    // rumble.
    const Impact *im = (o->type & kStgObjSmall)    ? &kSmall
                       : (o->type & kStgObjMedium) ? &kMedium
                       : (o->type & kStgObjLarge)  ? &kLarge
                                                   : nullptr;
    if (!im) return;
    // A small object of radius 50 gives a near distance of 150, with far distances of 1550 for the
    // camera and 1050 for the pad.
    const f32 nearDist = p->radius + im->add;
    Shake(&info->pos, nearDist, p->radius + F32(0x44BB8000), im->camPower, im->camTime);  // + 1500
    Rumble(&info->pos, nearDist, p->radius + F32(0x447A0000), im->padPower, im->padTime);  // + 1000
}
}  // namespace

void StgObj_SetHooksForTest(const StgObjHooks *hooks) { sHooks = hooks; }

// ---- objects ----

int BtlStage_GetObjCount() {
    const BtlStage *r = Rec();
    return r ? static_cast<int>(r->objCount) : 0;
}

StgObj *BtlStage_GetObj(int i) {
    const BtlStage *r = Rec();
    if (!r || i < 0 || static_cast<u32>(i) >= r->objCount) return nullptr;
    // Object records are 80 bytes apart. The index was checked against the record's count, and
    // FileRec checks the record against the file as well.
    return FileRec<StgObj>(r->objs + 80u * static_cast<u32>(i), 16);
}

void StgObj_LoadDef(StgObj *obj, int i) {
    const StgObjDef *d = Port_Ptr<StgObjDef>(BtlStage_GetObjDef(i));
    if (!BtlStage_GetObjDef(i)) {
        // An object without a definition has nothing to lose and no parent.
        obj->hp = 0, obj->type = 0, obj->parent = -1;
        return;
    }
    obj->hp = d->hp, obj->type = d->type, obj->parent = d->parent;
}

// Mode 1 puts every object at rest in its broken form, with no pieces in flight. Other modes show
// the whole form, become the state word themselves and reload hit points, type and parent from the
// definitions.
void BtlStage_ResetObjs(int mode) {
    for (int i = 0; i < BtlStage_GetObjCount(); i++) {
        StgObj *o = BtlStage_GetObj(i);
        if (!o) continue;
        o->frame = 0;
        if (mode == 1) {
            ShowParts(o, true);
            o->state = 1;
            o->hp = 0;
        } else {
            ShowParts(o, false);
            o->state = mode;
            StgObj_LoadDef(o, i);
        }
    }
}

int BtlStage_IsObjBroken(int i) {
    const StgObj *o = BtlStage_GetObj(i);
    return o ? o->state & 1 : 0;
}
int BtlStage_GetObjType(int i) {
    const StgObj *o = BtlStage_GetObj(i);
    // A broken object reports type 0, the same as a missing one.
    return o && !(o->state & 1) ? o->type : 0;
}

// Only takes the hit points off; breaking is left to the caller. The result is 1 once the damage
// covers what was left: 30 points hit for 30 gives 1, hit for 10 leaves 20 and gives 0.
int BtlStage_DamageObj(int i, int damage) {
    StgObj *o = BtlStage_GetObj(i);
    if (!o || (o->state & 1)) return 0;
    const s32 before = o->hp;
    o->hp = static_cast<s32>(static_cast<u32>(before) - static_cast<u32>(damage));  // wraps as the console's
    return damage >= before ? 1 : 0;
}

// info must be cleared by the caller, since BreakOne adds to it. The result is 0, with info
// untouched, for an object that is missing or already broken.
int BtlStage_BreakObj(int i, const Vec4 *hitPos, StgBreakInfo *info) {
    StgObj *o = BtlStage_GetObj(i);
    if (!o || (o->state & 1)) return 0;
    BreakOne(o, hitPos, info);
    // Children depth first in index order, as a recursion would take them; a stack of the objects
    // being scanned (each broken once, so it never holds more than the object count).
    struct Scan {
        int parent, next;
    };
    // With 1 and 3 as children of 0, and 2 as a child of 1, the objects break in the order 0, 1,
    // 2, 3.
    std::vector<Scan> stack{{i, 0}};
    const int n = BtlStage_GetObjCount();
    while (!stack.empty()) {
        Scan &s = stack.back();
        int j = s.next;
        for (; j < n; j++) {
            const StgObj *c = BtlStage_GetObj(j);
            if (c && c->parent == s.parent) break;
        }
        if (j >= n) {
            stack.pop_back();
            continue;
        }
        // The resume point is stored before push_back, which may move the vector's storage and
        // leave s dangling.
        s.next = j + 1;
        StgObj *c = BtlStage_GetObj(j);
        // A child broken earlier is passed over and its own children are not scanned through it.
        // This also ends a loop of parents, such as 2 under 5 and 5 under 2.
        if (c->state & 1) continue;
        BreakOne(c, hitPos, info);
        stack.push_back({j, 0});
    }
    return 1;
}

int StgObj_DestroyWithOwner(int objId, int owner, int i, const Vec4 *hitPos) {
    // The index comes from zone records and effect hits, both read from the file.
    const int n = BtlStage_GetObjCount();
    // A negative index must stop here: to StgNav_UnblockObj, -1 means every node tied to an
    // object.
    if (i < 0 || i >= n) return 0;
    StgBreakInfo info{};
    if (sHooks && sHooks->unblock) sHooks->unblock(i);
    else StgNav_UnblockObj(i);
    const int broke = BtlStage_BreakObj(i, hitPos, &info);
    // count can be 0 even after a break, when no broken object had a first part; pos would then be
    // unset.
    if (info.count > 0)
        Sound(&info.pos, 1, 8, info.radius + F32(0x43480000), info.radius + F32(0x44BB8000));  // + 200, + 1500
    if (!broke) return 0;
    const StgObj *o = BtlStage_GetObj(i);
    BattleRule &rule = Battle_GetSetup()->rule;
    BattleResult *res = Battle_GetResult();
    // The hidden item: one draw in eight, drawn only when everything else holds.
    if (objId >= 0 && !BtlCharApi_IsInputInjected(objId) && rule.nextUnlock != 0 && (o->type & kStgObjItem) &&
        ((Port_Rand() >> 8) & 7) == 0) {
        res->foundItem = rule.nextUnlock;
        // Clearing the pending unlock lets it be handed out only once.
        rule.nextUnlock = 0;
        Reward();
    }
    // The ranked rock: the round's seed picks one item-holding object; no random draw, so every
    // machine and every re-run marks the same one.
    const u32 seed = static_cast<u32>(RockSeed());
    // A seed of 0 turns the ranked rock off. Indices above 63 do not fit the result word, and a
    // result already holding an item, including one drawn just above, is never overwritten.
    if (!seed || owner < 0 || i > 63 || !(o->type & kStgObjItem) || SeqState() != 3 || res->foundItem != 0) return 1;
    int side;
    if (owner == BattleSide_GetObjId(0))
        side = 0;
    else if (owner == BattleSide_GetObjId(1))
        side = 1;
    else
        return 1;
    // Ranks come from the definitions, not the live objects, so rocks already broken do not shift
    // them. With items in objects 2, 5 and 9 and seed 6, (6 - 1) % 3 = 2 picks rank 2, object 9.
    u32 count = 0, rank = 0;
    bool listed = false;
    for (int k = 0; k < n && k < 64; k++) {
        const StgObjDef *d = Port_Ptr<StgObjDef>(BtlStage_GetObjDef(k));
        if (!BtlStage_GetObjDef(k) || !(d->type & kStgObjItem)) continue;
        if (k < i) rank++;
        if (k == i) listed = true;
        count++;
    }
    const int stage = BtlStage_GetId();
    if (count && listed && (seed - 1) % count == rank && stage >= 0 && stage <= 255) {
        // Packs stage, object and side into separate bits. Stage 3, object 9, side 1 gives 384 +
        // 18 + 1 + 1 = 404, so the word is 0x52420194. The largest lower half is 0x8000, so the
        // tag above it is never disturbed.
        res->foundItem = static_cast<s32>(static_cast<u32>(stage) * 128 + static_cast<u32>(i) * 2 +
                                          static_cast<u32>(side) + kRockWord);
        Reward();
    }
    return 1;
}

// Returns 1 whether or not anything broke. The same id serves as item finder and as owner, so both
// rewards are possible.
int BtlStage_DestroyObj(int objId, int i, const Vec4 *hitPos) {
    StgObj_DestroyWithOwner(objId, objId, i, hitPos);
    return 1;
}
// Passing -1 as the finder rules out the hidden item, and with it the random draw; the ranked rock
// can still be awarded to the owner.
int BtlStage_DestroyObjByAttack(int owner, int i, const Vec4 *hitPos) {
    StgObj_DestroyWithOwner(-1, owner, i, hitPos);
    return 1;
}

int Port_RankedRockEvent() {
    if (!RockSeed() || SeqState() < 3) return 0;
    const u32 w = static_cast<u32>(Battle_GetResult()->foundItem);
    // The upper half tells a ranked rock from an ordinary found item; the lower half is returned
    // as the event.
    return (w >> 16) == 0x5242 ? static_cast<int>(w & 0xFFFF) : 0;
}

// The lowest of the three bits wins, and an object with none of them shares material 0.
int StgObj_GetMaterial(const StgObj *obj) {
    if (obj->type & 1) return 0;
    if (obj->type & 2) return 1;
    if (obj->type & 4) return 2;
    return 0;
}
int StgObj_GetDust(const StgObj *obj, f32 *scale) {
    // Unlike StgObj_GetMaterial, this tells no material apart from material 0. scale is left
    // unwritten in that case.
    if (!(obj->type & 7)) return -1;
    *scale = (obj->type & kStgObjDim) ? F32(0x3F333333) : kOne;
    return StgObj_GetMaterial(obj);
}
int StgObj_GetItemPos(Vec4 *out, const StgObj *obj) {
    const GAddr d = BtlStage_GetObjDef(0);
    if (!(obj->type & kStgObjItem) || !d) return 0;
    *out = Port_Ptr<StgObjDef>(d)->pos;
    return 1;
}

void BtlStage_UpdateObjs() {
    if (Battle_WorkFlags() & kBwPaused) return;
    for (int i = 0; i < BtlStage_GetObjCount(); i++) {
        StgObj *o = BtlStage_GetObj(i);
        if (!o || !(o->state & 2)) continue;
        // The frame before the step decides the branch below: 0 means this is the first update
        // since the break, when bodies are created and dust is thrown.
        const s32 prev = o->frame;
        o->frame = (f32::fromInt(prev) + F32(0x40000000)).toInt();
        if (o->animEnd == 0) o->animEnd = kAnimEndDefault;
        // If the table does not fit the file the pieces are skipped, but the frame still advances
        // and the object comes to rest as usual.
        const bool pieces = PiecesIn(o);
        if (!(f32::fromInt(o->animEnd) > f32::fromInt(o->frame))) {
            o->frame = 0;
            // Leaves the broken bit set, so state 3 becomes 1 and later updates pass the object
            // by.
            o->state &= ~2;
            for (u32 k = 0; pieces && k < o->pieceCount; k++) {
                const StgNode *nd = NodeOf(Piece(o, k));
                // A body id below 0 records that creation failed, so there is nothing to release.
                // Key-framed nodes hold 0 here, which is why StgNode_IsRigid has to be asked
                // first.
                if (nd && StgNode_IsRigid(nd) && nd->body >= 0) StgRigid_Release(nd->body);
            }
            continue;
        }
        const int material = StgObj_GetMaterial(o);
        for (u32 k = 0; pieces && k < o->pieceCount; k++) {
            StgPart *p = Piece(o, k);
            StgNode *nd = NodeOf(p);
            if (!nd) continue;
            Vec4 pos;
            if (prev > 0) {
                Vec4 before;
                // Read before the matrix is replaced, so that the splash test can compare this
                // step's two heights.
                StgPart_GetPos(p, &before);
                if (StgNode_IsRigid(nd)) {
                    StgRigid_GetMatrix(&nd->mtx, nd->body);
                } else {
                    nd->body = 0;
                    StgPart_Animate(p, f32::fromInt(o->frame), &pos);
                }
                StgPart_GetPos(p, &pos);
                // Splashes only on the step that takes y from below 0 to above it. A step that
                // lands exactly on 0 does not count, nor does the one leaving it.
                if ((o->type & kStgObjSplash) && before.y < kZero && pos.y > kZero)
                    EftWater_AddSplashAt(&before, F32(0x40400000));
                continue;
            }
            if (StgNode_IsRigid(nd)) {
                // Poses the piece from its single key to obtain the point where its body is
                // created.
                StgPart_Animate(p, kZero, &pos);
                const int id = StgRigid_Create(&pos, p->radius, 0);
                nd->body = id;
                if (id >= 0) {
                    StgRigid_Launch(id, &o->hitPos, material);
                    StgRigid_GetMatrix(&nd->mtx, id);
                }
            } else {
                nd->body = 0;
                StgPart_Animate(p, f32::fromInt(o->frame), &pos);
            }
            StgPart_GetPos(p, &pos);
            // Every fourth piece throws dust: of ten pieces, 0, 4 and 8 do.
            if ((o->type & 7) && k % 4 == 0)
                EftGndDust_SpawnDebris(&pos, kOne, kZero, (o->type & kStgObjDim) ? F32(0x3F333333) : kOne);
        }
    }
}

// ---- part animation ----

int StgNode_IsRigid(const StgNode *node) { return node->keyCount == 1; }

void StgPart_GetPos(const StgPart *part, Vec4 *out) {
    // A part with a node is placed by the node's matrix, whose last row is the translation, so the
    // result is only as fresh as the last pose stored there.
    if (const StgNode *n = NodeOf(part)) {
        *out = n->mtx.row[3];
        return;
    }
    *out = Vec4{part->x, part->y, part->z, kOne};
}

f32 Stg_WrapRange(f32 lo, f32 hi, f32 v) {
    // Differs from the console, which steps until inside: a NaN or huge angle never got there.
    if ((v.bits & 0x7F800000u) == 0x7F800000u) return kZero;
    const f32 w = hi - lo;
    for (int n = 0; n < 8 && v > hi; n++) v = v - w;
    for (int n = 0; n < 8 && v < lo; n++) v = v + w;
    if (v > hi || v < lo) {
        v = Port_fmodf(v - lo, w) + lo;
        // fmodf keeps the sign of its first operand, so a value below lo comes out one period too
        // low. The clamps after it catch rounding at the ends.
        if (v < lo) v = v + w;
        if (v > hi) v = v - w;
        if (v < lo) v = lo;
        if (v > hi) v = hi;
    }
    return v;
}

// Poses the node at frame and returns its position in out. When no pose can be found, it returns
// early with both the matrix and out unchanged, so out needs a value beforehand if the caller
// relies on it.
void StgPart_Animate(StgPart *part, f32 frame, Vec4 *out) {
    StgNode *n = NodeOf(part);
    const StgKey *keys = n ? Keys(n) : nullptr;
    // Without keys there is nothing to take (the console read the key before the first).
    if (!keys) return;
    const int count = n->keyCount;
    Vec4 pos, ang;
    auto Take = [&](const StgKey &k) {
        pos = Vec4{k.x, k.y, k.z, kOne};
        ang = Vec4{k.rx, k.ry, k.rz, kZero};
    };
    // From endFrame on, the last key is held, whatever its own frame number is.
    if (frame >= f32::fromInt(n->endFrame)) {
        Take(keys[count - 1]);
    } else {
        // A lone key has nothing to blend with, so it takes effect only through the endFrame test
        // above.
        if (count < 2) return;
        bool found = false;
        for (int k = 0; k + 1 < count && !found; k++) {
            const StgKey &a = keys[k], &b = keys[k + 1];
            const f32 fa = f32::fromInt(a.frame), fb = f32::fromInt(b.frame);
            if (frame == fa) {
                Take(a);
                found = true;
            } else if (fa < frame && frame < fb) {
                // Both comparisons are strict, so fb - fa is never 0 here. Between keys at frames
                // 0 and 20, frame 5 gives t = 0.25, and x from 10 to 30 becomes 15.
                const f32 t = (frame - fa) / (fb - fa);
                pos = Vec4{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), kOne};
                // The +3600 terms stay: they fix the rounding the game's pieces move with.
                ang = Vec4{a.rx + t * ((b.rx + kKeyAngleBias) - (a.rx + kKeyAngleBias)),
                           a.ry + t * ((b.ry + kKeyAngleBias) - (a.ry + kKeyAngleBias)),
                           a.rz + t * ((b.rz + kKeyAngleBias) - (a.rz + kKeyAngleBias)), kZero};
                found = true;
            } else if (frame == fb) {
                Take(b);
                found = true;
            }
        }
        // Reached when the frame lies before the first key, or after the last key but short of
        // endFrame; the previous pose stays.
        if (!found) return;
    }
    // Degrees become radians and are then wrapped: 270 degrees is about 4.71, which becomes about
    // -1.57.
    for (int c = 0; c < 3; c++) ang[c] = Stg_WrapRange(-kMathfPi, kMathfPi, ang[c] * kMathfPi / kDegHalfTurn);
    // The pose is built in the current VU0 matrix, which is overwritten and not restored. The
    // translation comes after the rotations, so the key's position is not turned by them.
    Vu0Cur_LoadIdentity();
    StgVu_RotateX(ang.x);
    StgVu_RotateY(ang.y);
    StgVu_RotateZ(ang.z);
    Vu0Cur_Translate(&pos);
    Vu0Cur_StoreMtx(&n->mtx);
    *out = n->mtx.row[3];
}

// ---- the file check of the objects ----

const char *StgObj_CheckFile(const BtlStage *r, GAddr file, u32 size, StgObjMark mark, void *ctx) {
    // Takes 64-bit addresses and applies the same subtraction order as InFile, but against the
    // file passed in, since this check does not use the bound stage.
    auto in = [&](u64 at, u64 bytes, u32 align) {
        return at >= file && at - file <= size && bytes <= size - (at - file) && at % align == 0;
    };
    const GAddr self = Port_Addr(r);
    // Parts and nodes seen already: a part shared by objects is checked once.
    std::vector<u8> seen(size / 4 + 1, 0);
    auto part = [&](GAddr p) -> const char * {
        if (!p || p == self) return nullptr;
        if (!in(p, sizeof(StgPart), 4)) return "an object's part leaves the file";
        // Parts lie on 4-byte boundaries, so one slot per word is enough, and the range test
        // before it keeps the index inside the vector.
        if (seen[(p - file) / 4]) return nullptr;
        seen[(p - file) / 4] = 1;
        mark(ctx, p, 4);
        const StgPart *pt = Port_Ptr<StgPart>(p);
        if (!pt->node) return nullptr;
        if (!in(pt->node, sizeof(StgNode), 16)) return "a part's node leaves the file";
        const StgNode *n = Port_Ptr<StgNode>(pt->node);
        // A node with no keys is accepted whatever its key address holds; a negative count is
        // refused.
        if (n->keyCount < 0 || (n->keyCount && !in(n->keys, 32ull * static_cast<u32>(n->keyCount), 4)))
            return "a node's keys leave the file";
        mark(ctx, pt->node, 64);
        mark(ctx, pt->node + 76, 4);
        return nullptr;
    };
    if (r->objCount && r->objs % 16) return "its objects are not at a 16-byte boundary";
    for (u32 i = 0; i < r->objCount; i++) {
        const GAddr at = r->objs + 80 * i;
        // Testing each record in turn stops at the first one past the end, so an oversized count
        // is refused early.
        if (!in(at, 80, 16)) return "its objects leave the file";
        const StgObj *o = Port_Ptr<StgObj>(at);
        for (GAddr p : o->parts)
            if (const char *why = part(p)) return why;
        if (o->pieceCount) {
            // The whole table is checked first because the loop below indexes it directly.
            if (!in(o->pieces, 4ull * o->pieceCount, 4)) return "an object's pieces leave the file";
            for (u32 k = 0; k < o->pieceCount; k++)
                if (const char *why = part(Port_Ptr<GAddr>(o->pieces)[k])) return why;
        }
    }
    // Marked after the parts were read: a part inside an object record is read as loaded.
    for (u32 i = 0; i < r->objCount; i++) mark(ctx, r->objs + 80 * i, 80);
    return nullptr;
}

// ---- paths ----

void BtlStage_BindPaths() {
    u32 size;
    const GAddr file = BtlStage_GetFile(&size);
    // Cleared before the checks, so a failed bind leaves no table from the previous stage.
    sPaths = 0;
    if (!file || size < 100) return;
    // Word 24 of the file, at byte 96, holds the table's offset, hence the minimum of 100 bytes.
    // Its low two bits are dropped to keep the table aligned.
    sPaths = file + (Port_Ptr<u32>(file)[24] & ~3u);
    StgPathTable_Relocate(sPaths);
}
void BtlStage_ClearPaths() { sPaths = 0; }
void BtlStage_PathStub() {}

int BtlStage_GetPathCount() {
    // The table lives in the stage file: gone with the stage.
    if (!sPaths || !BtlStage_GetRecord()) return 0;
    const StgPathTable *t = Port_Ptr<StgPathTable>(sPaths);
    // A table that was not relocated counts as empty, which also keeps BtlStage_GetPath from using
    // its path address.
    return t->relocated && t->count > 0 ? t->count : 0;
}
const StgPath *BtlStage_GetPath(int n) {
    if (n < 0 || n >= BtlStage_GetPathCount()) return nullptr;
    return Port_Ptr<StgPath>(Port_Ptr<StgPathTable>(sPaths)->paths + 16u * static_cast<u32>(n));
}
const StgPath *BtlStage_GetPath0() { return BtlStage_GetPath(0); }
