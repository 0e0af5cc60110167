// Body hits: the attack volumes each fighter's current hit window built this frame against the
// body part boxes of its target. The marks left in the work records' contact words (bits 24..27
// on the attacker: touched a body of that team; 28..31 on the defender: touched by that team) are
// cleared when the object builds its next attack volumes.
#include "battle/flow/battle_work.h"
#include "battle/stage/body_hit.h"
#include "battle/stage/col.h"
#include "battle/tag/tag_battle.h"

namespace {
constexpr int kMaxVolumes = 19;

static_assert(sizeof(BtlObjObb) == sizeof(ColObb));
static_assert(offsetof(BtlObjObb, unk10) == offsetof(ColObb, half));
static_assert(offsetof(BtlObjObb, axis) == offsetof(ColObb, axis));
static_assert(offsetof(BtlObjObb, mtx) == offsetof(ColObb, mtx));
static_assert(offsetof(BtlObjObb, world) == offsetof(ColObb, world));

// The object's box is one layout with the collision code's (min x, y, z, max x, y, z).
const ColBox *Box(const f32 *b) { return reinterpret_cast<const ColBox *>(b); }
const ColObb *Obb(const BtlObjObb *o) { return reinterpret_cast<const ColObb *>(o); }

BobjWork *Work(BtlObj *o) { return o && o->charaWork ? Port_Ptr<BobjWork>(o->charaWork) : nullptr; }

int Clamp(s32 n) { return n < 0 ? 0 : n > kMaxVolumes ? kMaxVolumes : n; }

// The team whose bit a touch sets: the tag team in tag battles, else the object's side. (Taking
// the object id outside tag battles would shift past bit 31 for ids above 3.)
int Team(const BtlObj *o) {
    if (TagBattle_Active()) return TagBattle_Team(o->id) & 3;
    return BattleSide_GetObjId(1) == o->id ? 1 : 0;
}

BtlObj *SideObj(int side) { return BtlObj_Get(BattleSide_GetObjId(side)); }
}  // namespace

int BtlBodyHit_TestVolumes(const BobjWork *work, GAddr parts) {
    if (!work || !parts) return 0;
    const int spheres = Clamp(work->atkSphereCount), boxes = Clamp(work->atkObbCount);
    for (int i = 0; i < spheres; ++i) {
        GAddr a = parts;
        for (int k = 0; k < kBtlObjNodes; ++k, a += sizeof(BtlBodyPart)) {
            const BtlBodyPart *p = Port_Ptr<BtlBodyPart>(a);
            Vec4 nrm, pos;
            f32 depth;
            if (ColSphere_ContactObb(&work->atkSphere[i], Obb(&p->box), &nrm, &pos, &depth)) return 1;
            if (p->flags & 1) break;
        }
    }
    for (int i = 0; i < boxes; ++i) {
        GAddr a = parts;
        for (int k = 0; k < kBtlObjNodes; ++k, a += sizeof(BtlBodyPart)) {
            const BtlBodyPart *p = Port_Ptr<BtlBodyPart>(a);
            if (ColObb_Overlaps(Obb(&work->atkObb[i]), Obb(&p->box))) return 1;
            if (p->flags & 1) break;
        }
    }
    return 0;
}

int BtlBodyHit_Test(BtlObj *atk, BtlObj *def) {
    if (!atk || !def || atk->bodyHits < 0) return 0;
    BobjWork *aw = Work(atk), *dw = Work(def);
    if (!aw || !dw) return 0;
    if (!ColBox_Overlaps(Box(aw->atkBox), Box(def->body.box))) return 0;
    if (!BtlBodyHit_TestVolumes(aw, def->body.parts)) return 0;
    aw->contact |= 1u << (Team(def) + 24);
    dw->contact |= 1u << (Team(atk) + 28);
    return 1;
}

void BtlBodyHit_Update() {
    if (!TagBattle_Active()) {
        BtlBodyHit_Test(SideObj(0), SideObj(1));
        BtlBodyHit_Test(SideObj(1), SideObj(0));
        return;
    }
    for (int a = 0; a < TagBattle_Count(); ++a) {
        // No target, or one outside the fighters: nothing to test.
        const int t = TagBattle_Target(a);
        if (t < 0 || t >= TagBattle_Count()) continue;
        BtlBodyHit_Test(SideObj(a), SideObj(t));
    }
}
