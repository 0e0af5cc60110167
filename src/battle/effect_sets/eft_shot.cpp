// The shot layer: one record per scene character with six technique slots, each with its
// parameter record (built once from the fighter's skill or super table) and a group task of the
// slot's shot kind. A request checks the slot, copies it, starts the fighter's technique timeline
// and adds one shot under the slot's group. Also the attribute queries through which shots find the
// fighter's nodes, the fire sound and the held flags.
#include "battle/effect_sets/eft_shot.h"

#include <cstring>

#include "battle/action/btl_char_param.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/pending.h"

// Holds the shot slots of the scene's characters and launches shots from them. The manager task
// allocates the records behind sMgr, then adds the event task and one task per character; a
// character's task fills its slots and adds a group task for each slot with a pack. EftShot_Start
// looks up a slot, writes the request into its records, starts the timeline and adds a shot under
// the group. Lookups pass through EftShot_GetChar, which gives null without a manager, so the
// records must exist before the character tasks start.
const BtlTaskCls gEftShotCharClass =
    BtlTaskCls_Make(EftShotChar_Update, EftShotChar_Init, EftShotChar_Term, nullptr, nullptr, nullptr);

namespace {
constexpr int kMgrPoolSlot = 3;
constexpr int kCharWorkBytes = 8192;  // work area of each group task
constexpr int kNullShots = 2;
constexpr int kSkillSlots = 2;   // slots 0, 1 read the skill table, 2..4 the super table
// Slot 4 reads the same super table as slots 2 and 3 but is marked with its own kind, which
// EftShot_GetLeadTime treats separately.
constexpr int kSlot4Super = 4;   // its kind is 2
constexpr s8 kKindSkill = 0, kKindSuper = 1, kKindSlot4 = 2;
constexpr s8 kRushSub = 5;
constexpr s16 kIdNoLead = 656, kIdShortLead = 616, kIdNoFireSound = 39;
constexpr s32 kFlagNode54 = 0x2000;
constexpr int kSkillLife = 60;  // frames; a skill's end comes from its animation

constexpr f32 kSecToFrames = F32(0x41F00000);  // 30.0
constexpr f32 kLeadNormal = F32(0x41CBFFFF);   // 25.499998
constexpr f32 kLeadRush = F32(0x41BFFFFF);     // 23.999998
constexpr f32 kLeadShort = F32(0x41A7FFFF);    // 20.999998
constexpr f32 kLeadSlot4 = F32(0x421BFFFF);    // 38.999996

// Blank record values.
constexpr s16 kBlankLevel = 100;
constexpr s8 kBlankNode = 3;
// A value of -1 marks an unused entry, so the blank record has three frames, at 0, 10 and 20.
constexpr s16 kBlankFrames[6] = {0, 10, 20, -1, -1, -1};
constexpr s32 kBlankLife = 120;
constexpr f32 kBlankSpeed = F32(0x42200000);  // 40.0
constexpr f32 kHitScale = F32(0x3DCCCCCC);    // 0.1

// Nodes the attribute queries answer.
constexpr s32 kNodeDefault = 17, kNodeA = 45, kNodeB = 31, kNodeBoth = 54;
constexpr u32 kAttrBitB = 1u << 16, kAttrBitA = 1u << 17, kAttrBitBoth = 1u << 18;
constexpr u32 kAttrBits = kAttrBitA | kAttrBitB | kAttrBitBoth;
constexpr int kAttrFireSound2 = 0x40000;

// Byte offsets into the skill table (entry e adds e) ...
constexpr u32 kSkLevel = 20, kSkNode = 56, kSkHitShape = 62, kSkB11 = 66, kSkMark = 68, kSkImpact = 70,
              kSkNodes = 72, kSkFrames = 84, kSkType = 96, kSkLightOn = 110, kSkLightOff = 112;
// ... and into the super table (entry s = slot - 2).
constexpr u32 kSuLevel = 30, kSuF44 = 48, kSuF136 = 60, kSuHitScale = 72, kSuMarkSize = 120, kSuImpactScale = 132,
              kSuNode = 144, kSuHitShape = 153, kSuB11 = 159, kSuMark = 162, kSuImpact = 165, kSuNodes = 168,
              kSuB88 = 186, kSuF96 = 212, kSuH128 = 308, kSuType = 312, kSuLightOn = 348, kSuLightOff = 351,
              kSuB20 = 354, kSuShotSpeed = 532;
// The last byte each reads lies inside the record, which binding keeps whole inside its file.
static_assert(kSkLightOff + 1 < sizeof(BtlSkillData) && kSkFrames + 2 * 5 + 1 < sizeof(BtlSkillData));
static_assert(kSuShotSpeed + 4 * 2 + 4 <= sizeof(BtlSuperData) && kSuB20 + 2 < sizeof(BtlSuperData));
// For entry 2 the last f96 value starts at 212 + 8 + 84 = 304 and ends at 308, exactly where the
// h128 column begins.
static_assert(kSuF96 + 4 * 2 + 12 * 7 + 4 <= sizeof(BtlSuperData) && kSuB88 + 2 + 3 * 7 < sizeof(BtlSuperData));

// Battle lifetime: the manager record, null while no manager exists.
EftShotMgr *sMgr;

// Only the presence of the switch counts; its value is not looked at.
bool Tracing() { return Port_GetEnv(Sw::VfxTrace) != nullptr; }

// ---- table reads ----
template <class T>
T At(GAddr base, u32 off) {
    // Copied byte by byte, so a field may lie at any alignment. The offset is not checked here;
    // callers must keep to the columns above and to valid entries.
    T v;
    memcpy(&v, Port_Ptr<u8>(base) + off, sizeof v);
    return v;
}
s8 S8(GAddr base, u32 off) { return At<s8>(base, off); }
f32 F(GAddr base, u32 off) { return At<f32>(base, off); }

// Turns seconds into frames at 30 a second: 2.5 seconds become 75 frames.
s32 LifeOf(f32 seconds) { return (seconds * kSecToFrames).toInt(); }

// Expects a record already zeroed by EftShot_BuildParamFrom. Fields not set here stay zero, so a
// blank record has type 0, the blast kind, and no flags.
void Blank(EftShotParam *p) {
    p->level = kBlankLevel;
    p->kind = kKindSuper;
    p->shots = 1;
    for (s8 &n : p->nodes) n = kBlankNode;
    p->b20 = 0xFF;
    for (int j = 0; j < 6; j++) p->frames[j] = kBlankFrames[j];
    p->life = kBlankLife;
    p->scale = kOne;
    p->speed = kBlankSpeed;
    p->volley = 1;
    p->impactScale = p->markSize = kOne;
    for (s8 &b : p->b88) b = -1;
    p->hitScale = kHitScale;
    p->f136 = kOne;
}

// The skill table stores its values in columns of two, one per slot, so a byte list steps by 2.
// For slot 1, nodes[2] is read at 72 + 4 + 1 = 77.
void FromSkill(EftShotParam *p, GAddr tbl, int e) {
    const BtlSkillData &t = *Port_Ptr<BtlSkillData>(tbl);
    p->id = t.id[e];
    p->level = At<s16>(tbl, kSkLevel + 2 * e);
    p->kind = kKindSkill;
    p->sub = t.hitDirKind[e];
    p->node = S8(tbl, kSkNode + e);
    p->hitShape = S8(tbl, kSkHitShape + e);
    p->shots = t.shots[e];
    p->maxHits = t.hitsC[e];
    p->b11 = S8(tbl, kSkB11 + e);
    p->type = S8(tbl, kSkType + e);
    for (int j = 0; j < 6; j++) p->nodes[j] = S8(tbl, kSkNodes + 2 * j + e);
    // Skills have no b20 column, so they take the same value as a blank record.
    p->b20 = 0xFF;
    for (int j = 0; j < 6; j++) p->frames[j] = S8(tbl, kSkFrames + 2 * j + e);
    p->life = LifeOf(t.shotTime[e]);
    p->scale = t.shotUnk30[e];
    p->speed = t.shotSpeed[e];
    p->turn = t.shotTurn[e];
    p->flags = static_cast<s32>(t.flagsA[e]);
    p->impactFx = S8(tbl, kSkImpact + e);
    p->markEffect = S8(tbl, kSkMark + e);
    p->volley = t.hitsB[e];
    p->lightOnBit = S8(tbl, kSkLightOn + e);
    p->lightOffBit = S8(tbl, kSkLightOff + e);
    p->impactScale = p->markSize = kOne;
    for (s8 &b : p->b88) b = -1;
    p->hitScale = kHitScale;
    p->f136 = kOne;
}

// The super table has columns of three, so slots 2 to 4 become entries 0 to 2. The caller must not
// pass a skill slot, which would give a negative entry.
void FromSuper(EftShotParam *p, GAddr tbl, int slot) {
    const BtlSuperData &t = *Port_Ptr<BtlSuperData>(tbl);
    const int e = slot - kSkillSlots;
    p->id = t.id[e];
    p->level = At<s16>(tbl, kSuLevel + 2 * e);
    p->kind = slot == kSlot4Super ? kKindSlot4 : kKindSuper;
    p->sub = t.hitDirKind[e];
    p->node = S8(tbl, kSuNode + e);
    p->hitShape = S8(tbl, kSuHitShape + e);
    p->shots = t.shots[e];
    p->maxHits = t.hitsC[e];
    p->b11 = S8(tbl, kSuB11 + e);
    p->type = S8(tbl, kSuType + e);
    for (int j = 0; j < 6; j++) p->nodes[j] = S8(tbl, kSuNodes + 3 * j + e);
    p->b20 = At<u8>(tbl, kSuB20 + e);
    // Supers have no frame column, so all six entries are marked unused.
    for (s16 &f : p->frames) f = -1;
    p->life = LifeOf(t.shotTime[e]);
    p->f44 = F(tbl, kSuF44 + 4 * e);
    p->scale = t.shotUnk6C[e];
    p->speed = t.shotSpeed[e];
    p->turn = t.shotTurn[e];
    p->flags = static_cast<s32>(t.flagsA[e]);
    p->impactFx = S8(tbl, kSuImpact + e);
    p->markEffect = S8(tbl, kSuMark + e);
    p->volley = t.hitsB[e];
    p->lightOnBit = S8(tbl, kSuLightOn + e);
    p->lightOffBit = S8(tbl, kSuLightOff + e);
    p->shotSpeed = F(tbl, kSuShotSpeed + 4 * e);
    p->impactScale = F(tbl, kSuImpactScale + 4 * e);
    p->markSize = F(tbl, kSuMarkSize + 4 * e);
    for (int i = 0; i < 8; i++) {
        // Both lists step by whole rows of three entries. For slot 3 (entry 1) and i = 2, b88 is
        // read at 186 + 1 + 6 = 193 and f96 at 212 + 4 + 24 = 240.
        p->b88[i] = S8(tbl, kSuB88 + e + 3 * i);
        p->f96[i] = F(tbl, kSuF96 + 4 * e + 12 * i);
    }
    p->h128 = S8(tbl, kSuH128 + e);
    p->hitScale = F(tbl, kSuHitScale + 4 * e);
    p->f136 = F(tbl, kSuF136 + 4 * e);
}

// ---- the null kind ----
struct NullShot {
    s32 zero;
    GAddr slot;
};

void Nothing(BtlTask *) {}
// The null group still needs a child list, because EftShot_Start turns away a group without one.
void NullGroupInit(BtlTask *task, u32) { BtlTask_CreateChildList(task, kNullShots, sizeof(NullShot)); }
void NullInit(BtlTask *task, u32 slot) {
    NullShot *w = Port_Ptr<NullShot>(task->work);
    *w = NullShot{0, slot};
}
// A null shot dies on its first update, so a request to such a slot runs the timeline without a
// projectile.
void NullEnd(BtlTask *task) { BtlTask_SetDead(task); }
void NullReset(BtlTask *task, u32) { BtlTask_SetDead(task); }

const EftShotKind kNullKind = {&gEftShotNullGroupClass, &gEftShotNullClass};

EftShotParam *ParamOf(const EftShotSlot *s) { return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr; }

}  // namespace

const BtlTaskCls gEftShotNullGroupClass =
    BtlTaskCls_Make(Nothing, NullGroupInit, Nothing, nullptr, nullptr, nullptr);
const BtlTaskCls gEftShotNullClass = BtlTaskCls_Make(NullEnd, NullInit, Nothing, Nothing, NullReset, Nothing);

EftShotMgr *EftShotMgr_Get() { return sMgr; }

// Maps the type byte of a parameter record to the classes of its kind. The byte comes from table
// data, so callers must handle null for a value outside the list.
const EftShotKind *EftShot_KindRow(int type) {
    switch (type) {
    case kEftShotTypeNull: return &kNullKind;
    case 0: return EftShotKind_Blast();
    case 1: return EftShotKind_Volley();
    case 2: return EftShotKind_Tech();
    case 3: return EftShotKind_Sweep();
    case 4: return EftShotKind_Ring();
    case 5: return EftShotKind_Multi();
    case 6: return EftShotKind_Prop();
    case 7: return EftShotKind_Follow();
    case 8: return EftShotKind_ObjTech();
    case kEftShotTypeLast: return EftShotKind_Rush();
    default: return nullptr;
    }
}

// ---- pool slots ----

int EftShot_CharPoolSlot(int chr) { return chr <= 1 ? 4 + chr : 2 * chr + 5; }
// Characters 0 and 1 use pool slots 4 and 5, later ones 9, 11 and so on. A character's pool is
// made current before its task list is built or torn down.
void EftShot_SetCharPool(int chr) { BtlPool_SetCurrent(EftShot_CharPoolSlot(chr)); }
void EftShot_ResetCharPool(int chr) { BtlPool_Reset(EftShot_CharPoolSlot(chr)); }

// ---- manager ----

void EftShotMgr_Update(BtlTask *) { Pending_Note(__func__); }

// Builds the records before any task, since a character task looks up its record while starting. A
// failed allocation returns early and leaves whatever was built so far, which the lookups cope
// with.
void EftShotMgr_Init(BtlTask *task, u32) {
    Pending_Note(__func__);
    BtlPool_SetCurrent(kMgrPoolSlot);
    const GAddr a = BtlPool_Alloc(kMgrPoolSlot, sizeof(EftShotMgr));
    if (!a) return;
    sMgr = Port_Ptr<EftShotMgr>(a);
    memset(sMgr, 0, sizeof *sMgr);
    const int count = BtlScene_GetCharCount();
    if (count <= 0) return;
    const s32 bytes = static_cast<s32>(sizeof(EftShotChar)) * count;
    sMgr->chr = BtlPool_Alloc(kMgrPoolSlot, bytes);
    if (!sMgr->chr) return;
    memset(Port_Ptr(sMgr->chr), 0, static_cast<size_t>(bytes));
    // Set only after the character array exists, so EftShot_GetChar cannot accept an index into
    // missing records.
    sMgr->count = count;
    // One place more than there are characters, for the event task that is added first.
    BtlTaskList *list = BtlTask_CreateChildList(task, count + 1, 0);
    if (!list) return;
    sMgr->list = Port_Addr(list);
    BtlTaskList_AddTail(list, &gEftTechEvtClass, 0);
    static s32 sArg;  // copied by the character task's init
    for (int i = 0; i < count; i++) {
        // The same variable serves every character, which works only because the character task's
        // init reads it during the AddTail call.
        sArg = i;
        BtlTask *t = BtlTaskList_AddTail(list, &gEftShotCharClass, Port_Addr(&sArg));
        EftShot_GetChar(i)->task = t ? Port_Addr(t) : 0;
    }
}

void EftShotMgr_Term(BtlTask *) {
    Pending_Note(__func__);
    BtlPool_SetCurrent(kMgrPoolSlot);
    if (sMgr) {
        // The array goes first, since its address is stored in the manager record freed after it.
        BtlPool_Free(kMgrPoolSlot, sMgr->chr);
        BtlPool_Free(kMgrPoolSlot, Port_Addr(sMgr));
    }
    // From here lookups give null, so a late query finds no character instead of freed memory.
    sMgr = nullptr;
    for (int slot : {kMgrPoolSlot, EftShot_CharPoolSlot(0), EftShot_CharPoolSlot(1)}) BtlPool_Reset(slot);
}

// ---- characters ----

EftShotChar *EftShot_GetChar(int chr) {
    if (!sMgr || !sMgr->chr || chr < 0 || chr >= sMgr->count) return nullptr;
    return Port_Ptr<EftShotChar>(sMgr->chr) + chr;
}

void EftShot_CreateChar(int chr) {
    Pending_Note(__func__, 1, chr);
    EftShotChar *c = EftShot_GetChar(chr);
    // A character that already has a task is left alone, so a second call does not build a second
    // set of groups.
    if (!c || c->task || !sMgr->list) return;
    static s32 sArg;
    sArg = chr;
    BtlTask *t = BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(sMgr->list), &gEftShotCharClass, Port_Addr(&sArg));
    c->task = t ? Port_Addr(t) : 0;
}

void EftShot_DestroyChar(int chr) {
    Pending_Note(__func__, 1, chr);
    EftShotChar *c = EftShot_GetChar(chr);
    if (!c || !c->task) return;
    // Character 0 resets scene part 2, any other character part 3.
    BtlScene_Reset(chr == 0 ? 2 : 3);
    EftShot_SetCharPool(chr);
    BtlTask_Kill(Port_Ptr<BtlTask>(c->task));
    // Cleared so that EftShot_CreateChar can build the character again.
    c->task = 0;
}

void EftShotChar_Init(BtlTask *task, u32 arg) {
    // Read at once, because the argument points to a shared variable that the next character
    // overwrites.
    const int chr = *Port_Ptr<s32>(arg);
    // Kept in the task so that EftShotChar_Term knows which pool to reset.
    task->chr = static_cast<u8>(chr);
    EftShot_SetCharPool(chr);
    EftShotChar *c = EftShot_GetChar(chr);
    if (!c) return;
    BtlTaskList *list = BtlTask_CreateChildList(task, kEftShotSlots, kCharWorkBytes);
    c->list = list ? Port_Addr(list) : 0;
    for (int slot = 0; slot < kEftShotSlots; slot++) {
        const GAddr pack = BtlCharApi_GetPlayerObjUnk9C(chr, slot);  // 0 for slot 5
        // The parameters must be built before the group task, as their type byte picks its class.
        // A slot without a pack still gets a blank record but no group.
        EftShot_InitSlot(chr, slot, pack);
        if (pack) EftShot_CreateSlotTask(chr, slot);
    }
}

void EftShotChar_Term(BtlTask *task) { EftShot_ResetCharPool(task->chr); }

// Walks every character, not just the task's own. A character in neither a technique nor a skill
// gets slot -1, which makes EftShot_GetAttrKind answer with the default node.
void EftShotChar_Update(BtlTask *) {
    if (!sMgr) return;
    for (int i = 0; i < sMgr->count; i++)
        if (!BtlCharApi_IsInTechnique(i) && !BtlCharApi_IsInSkill(i)) EftShot_GetChar(i)->curSlot = -1;
}

// ---- slots ----

EftShotSlot *EftShot_GetSlot(int chr, int slot) {
    EftShotChar *c = EftShot_GetChar(chr);
    if (!c || slot < 0 || slot >= kEftShotSlots) return nullptr;
    return &c->slot[slot];
}

void EftShot_InitSlot(int chr, int slot, GAddr pack) {
    if (!pack) EftShot_InitSlotFrom(chr, slot, 0, 0, 0);
    else EftShot_InitSlotFrom(chr, slot, pack, BtlCharApi_GetPlayerSkillData(chr), BtlCharApi_GetPlayerSuperData(chr));
}

// Wipes the slot, including its group task address, so EftShot_CreateSlotTask has to follow before
// the slot can fire.
void EftShot_InitSlotFrom(int chr, int slot, GAddr pack, GAddr skill, GAddr super) {
    EftShotSlot *s = EftShot_GetSlot(chr, slot);
    if (!s) return;
    memset(s, 0, sizeof *s);
    if (pack) s->pack = pack;
    EftShotParam *p = &EftShot_GetChar(chr)->def[slot];
    // Points into the character's own record, so the parameters live exactly as long as it does
    // and need no freeing.
    s->param = Port_Addr(p);
    // Without a pack the slot is passed as -1, which asks for the blank values.
    EftShot_BuildParamFrom(chr, pack ? slot : -1, p, skill, super);
}

void EftShot_BuildParam(int chr, int slot, EftShotParam *param, int blank) {
    if (blank) {
        EftShot_BuildParamFrom(chr, -1, param, 0, 0);
        return;
    }
    EftShot_BuildParamFrom(chr, slot, param, BtlCharApi_GetPlayerSkillData(chr), BtlCharApi_GetPlayerSuperData(chr));
}

void EftShot_BuildParamFrom(int chr, int slot, EftShotParam *param, GAddr skill, GAddr super) {
    memset(param, 0, sizeof *param);
    // The last slot has no entry in either table, so it is blank just like an invalid slot.
    if (slot < 0 || slot >= kEftShotSlots - 1) {
        Blank(param);
        return;
    }
    const GAddr tbl = slot < kSkillSlots ? skill : super;
    if (!tbl) {
        // A pack without its table: the slot still fires, with the blank values.
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: effect: shot: fighter %d slot %d has a shot pack but no %s table; blank parameters\n", chr, slot,
                 slot < kSkillSlots ? "skill" : "super");
        Blank(param);
        return;
    }
    if (slot < kSkillSlots) FromSkill(param, tbl, slot);
    else FromSuper(param, tbl, slot);
}

void EftShot_CreateSlotTask(int chr, int slot) {
    EftShotChar *c = EftShot_GetChar(chr);
    EftShotSlot *s = EftShot_GetSlot(chr, slot);
    const EftShotParam *p = ParamOf(s);
    if (!s || !p || !c->list) return;
    s->chr = chr;
    const EftShotKind *row = EftShot_KindRow(p->type);
    if (!row) {
        // The kind byte comes from the fighter's tables: a kind past the table gets no group.
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: effect: shot: fighter %d slot %d has shot kind %d (kinds are -1..9); the slot fires nothing\n",
                 chr, slot, p->type);
        return;
    }
    if (!row->group) return;
    BtlTask *t = BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(c->list), row->group, Port_Addr(s));
    // The address is what EftShot_Start uses to find the group; zero leaves the slot unable to
    // fire.
    s->task = t ? Port_Addr(t) : 0;
}

f32 EftShot_GetLeadTime(const EftShotSlot *slot) {
    const EftShotParam *p = ParamOf(slot);
    if (!p) return kLeadNormal;
    if (p->kind == kKindSuper) return p->sub == kRushSub ? kLeadRush : kLeadNormal;
    if (p->kind != kKindSlot4) return kLeadNormal;
    // The ids are tested before the class.
    if (p->id == kIdNoLead) return kZero;
    if (p->id == kIdShortLead) return kLeadShort;
    return p->sub == kRushSub ? kLeadRush : kLeadSlot4;
}

void EftShot_SetCurSlot(int chr, int slot) {
    if (EftShotChar *c = EftShot_GetChar(chr)) c->curSlot = slot;
}
// An unknown character gives 0, which looks like slot 0, while an idle one gives -1.
int EftShot_GetCurSlot(int chr) {
    const EftShotChar *c = EftShot_GetChar(chr);
    return c ? c->curSlot : 0;
}

int EftShot_IsSlotFlag2000(int chr, int slot) {
    const EftShotParam *p = ParamOf(EftShot_GetSlot(chr, slot));
    return p && (p->flags & kFlagNode54) ? 1 : 0;
}

// ---- requests ----

void EftShot_Request(const FxShotReq *req) {
    if (req) Pending_Note(__func__, 3, req->objId, req->slot, req->area);
    EftShot_Start(req);
}

// Checks everything before changing anything, so a refused request leaves the slot, its parameters
// and the timeline as they were.
void EftShot_Start(const FxShotReq *req) {
    if (!req) return;
    EftShotChar *c = EftShot_GetChar(req->objId);
    EftShotSlot *s = c ? EftShot_GetSlot(req->objId, req->slot) : nullptr;
    if (!s) return;
    EftShotParam *p = ParamOf(s);
    if (!s->pack || !p) {
        if (Tracing())
            Port_Log(LogArea::Effect, LogLevel::Info, LogStream::Out, "tag shot: missing pack actor=%d slot=%d\n",
                     req->objId, req->slot);
        return;
    }
    const EftShotKind *row = EftShot_KindRow(p->type);
    if (!row || !row->shot) return;
    BtlTask *group = s->task ? Port_Ptr<BtlTask>(s->task) : nullptr;
    // The stored group may be out of date. It must be alive, have a child list, belong to this
    // character's current list and be of the class its type now calls for.
    if (!group || !group->child || (group->bits & kBtlTaskDead) || group->list != c->list ||
        group->cls != Port_Addr(row->group))
        return;
    // The request is copied in before the shot is added, because a shot's init reads its data
    // through the slot.
    s->arg = *req;
    s->aimFlags = 0;
    // These overwrite the values built from the tables, and they stay until the next request or
    // rebuild. A request of 2 seconds gives 60 frames.
    p->life = LifeOf(req->time);
    p->speed = req->speed;
    p->turn = req->turnRate;
    // Replaces the requested time for skills, so it has to come after the line that sets it and
    // before the timeline is started with it.
    if (p->kind == kKindSkill) p->life = kSkillLife;
    c->curSlot = req->slot;
    EftTechEvt_Start(Port_Addr(s), EftShot_GetLeadTime(s).toInt(), p->life);
    BtlTask *shot = BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(group->child), row->shot, Port_Addr(s));
    if (Tracing()) {
        const int made = shot ? 1 : 0;
        Port_Log(LogArea::Effect, LogLevel::Info, LogStream::Out,
                 "tag shot: actor=%d slot=%d group=%d instance=%d\n", req->objId, req->slot, made, made);
    }
}

// ---- attributes, sound, holds ----

u32 EftShot_AttrMaskFromBits(u32 bits) { return ((bits & 0x7E) << 8) | ((bits << 14) & 0xE00000); }

// The mask moves bits 1 to 6 up by 8 and bits 7 to 9 up by 14, dropping bit 0: 0x82 becomes
// 0x200200. A result of 0 can mean that the object lacks the attribute.
u32 EftShot_GetAttrValue(int objId, u32 bits) {
    const int m = static_cast<int>(EftShot_AttrMaskFromBits(bits));
    return BtlCharApi_ObjTestAttr(objId, m) ? BtlCharApi_ObjGetAttrValue(objId, m) : 0;
}

// True when at least two of the three node bits are set, in which case no single node fits and
// EftShot_GetAttrKind falls back to the default.
int EftShot_HasTwoAttrs(int objId, u32 bits) {
    const u32 v = EftShot_GetAttrValue(objId, bits);
    const int n = ((v & kAttrBitA) != 0) + ((v & kAttrBitB) != 0) + ((v & kAttrBitBoth) != 0);
    return n >= 2 ? 1 : 0;
}

// Finds one node for an attribute, and the order of tests decides: an idle character or two node
// bits give 17, then the slot's 0x2000 flag gives 54, and only then is the object asked.
int EftShot_GetAttrKind(int objId, u32 bits) {
    const EftShotChar *c = EftShot_GetChar(objId);
    if (!c) return 0;
    if (c->curSlot < 0 || EftShot_HasTwoAttrs(objId, bits)) return kNodeDefault;
    // The upper bound keeps the read inside def, since EftShot_SetCurSlot stores any number it is
    // given.
    if (c->curSlot < kEftShotSlots && (c->def[c->curSlot].flags & kFlagNode54)) return kNodeBoth;
    const int m = static_cast<int>(EftShot_AttrMaskFromBits(bits));
    return BtlCharApi_ObjTestAttr(objId, m) ? BtlCharApi_ObjGetAttrKind(objId, m) : 0;
}

// Finds two nodes at once. The outputs are set to 17 even when it returns 0, so callers may read
// them either way.
int EftShot_GetAttrPair(int objId, u32 bits, s32 *a, s32 *b) {
    *a = *b = kNodeDefault;
    const u32 v = EftShot_GetAttrValue(objId, bits);
    if (!(v & kAttrBits)) return 0;
    if (v & kAttrBitA) *a = kNodeA;
    if (v & kAttrBitB) *b = kNodeB;
    // The third bit fills the side the other bit leaves free: A with it gives 45 and 54, B with it
    // gives 54 and 31. All three give 54 twice, and the third bit alone leaves both at 17 but
    // still returns 1.
    if ((v & kAttrBitBoth) && (v & kAttrBitA)) *b = kNodeBoth;
    if ((v & kAttrBitBoth) && (v & kAttrBitB)) *a = kNodeBoth;
    return 1;
}

// Plays at most one sound per call, and only for skills. The object's attribute outranks the fire
// event, which outranks the start event; id 39 has no start sound.
void EftShot_PlayFireSound(int objId, int slot) {
    const EftShotParam *p = ParamOf(EftShot_GetSlot(objId, slot));
    if (!p || p->kind != kKindSkill) return;
    const s32 ev = EftTechEvt_GetEvents(objId);
    // Stays -1 when nothing applies, because 0 is a valid sound number.
    int n = -1;
    if (BtlCharApi_ObjTestAttr(objId, kAttrFireSound2)) n = 2;
    else if (ev & kTechEvtFire) n = 1;
    else if ((ev & kTechEvtStart) && p->id != kIdNoFireSound) n = 0;
    if (n >= 0) BtlCharApi_PlayTechniqueSound(objId, n);
}

void EftShot_SetHeldFlagA8(int objId) { BtlCharApi_SetHeldFlagA8(objId); }
void EftShot_SetHeldFlagA9(int objId) { BtlCharApi_SetHeldFlagA9(objId); }
void EftShot_Nop(int) {}
