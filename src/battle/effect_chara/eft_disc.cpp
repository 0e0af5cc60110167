// Cutting discs (see battle/effect_chara/eft_disc.h): the manager and its held lists, the fighters'
// starts, the controls, reading the attack data and the pack entries.
#include "battle/effect_chara/eft_disc.h"

#include <cstring>

#include "battle/effect_chara/eft_char.h"
#include "eft_disc_local.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/tag/tag_battle.h"
#include "port/core/log.h"
#include "sys/heap.h"

// Creates cutting discs, controls them and keeps a list of held discs for each owner. A fighter's
// start copies and checks the raw record, builds an EftDiscArg and creates a task through the disc
// family; a throw first looks for a held disc to launch and makes a new one if none can be used.
// List nodes come from a fixed pool in the manager, while the heads and tails sit in the manager
// or, during a tag battle, in statics. gEftDisc is the address of a pool word that holds the
// manager's address, so users go through EftDisc_GetMgr, which gives null before Init succeeds and
// after Term. Controls take a task handle and act only on a live disc.
GAddr gEftDisc;
const BtlTaskCls gEftDiscMgrClass =
    BtlTaskCls_Make(EftDiscMgr_Update, EftDiscMgr_Init, EftDiscMgr_Term, nullptr, EftDiscMgr_Reset, nullptr);
const BtlTaskCls gEftDiscClass = BtlTaskCls_Make(EftDisc_Update, EftDisc_Init, EftDisc_Term, EftDisc_PostUpdate,
                                                 EftDisc_Reset, EftDisc_Draw);

namespace {
constexpr EftFamilyId kFamily = EftFamilyId::Disc;

// Filled by position, so the entries have to stay in the order of the struct's fields.
const EftDiscNeighbours kReal = {BtlScene_GetCommonPack,     TagBattle_Active,       BtlCharApi_IsChargingKiBlast,
                                 BtlScene_IsEffectStopped,   BtlObj_GetNodeSide,     BtlCharApi_GetNodePos,
                                 BtlCharApi_GetHeight,       BtlCharApi_IsLockedOn,  BtlCharApi_GetOpponentObjId,
                                 BtlCharApi_GetFrameMove,    BtlCharApi_IsChanging};
// Calls out to the battle go through this pointer so that a test can swap them; passing null to
// EftDisc_SetNeighboursForTest puts the real table back.
const EftDiscNeighbours *sN = &kReal;

// Battle lifetime: the held lists of a tag-team battle, by owner.
GAddr sTagDiscHead[kEftDiscTagOwners], sTagDiscTail[kEftDiscTagOwners];
// The argument in the program image: tasks take game addresses.
EftDiscArg sArg;

constexpr f32 kHeldGrow = F32(0x3E999999);    // 0.29999998 s
constexpr f32 kFade = F32(0x3F333333);        // 0.69999999
constexpr f32 kHeldBank = F32(0x3FC00000);    // 1.5
constexpr f32 kNodeGrow = F32(0x3D4CCCCC);    // 0.049999997 s
constexpr f32 kNodeRoll = F32(0xBED70A3D);    // -0.41999999 turns
// Indexed by power level: level 2 gives palette 1, level 4 gives 2, level 6 gives 3, and the rest
// give 0.
constexpr s8 kLevelPalette[kEftDiscLevels] = {0, 0, 1, 0, 2, 0, 3};

void Say(const char *what, int owner, int level) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: cutting disc: %s (owner %d, level %d), no disc\n", what, owner, level);
}

// The list heads and tails of owner o, null when the owner has none.
bool Lists(int o, GAddr **head, GAddr **tail) {
    // Picks where the owner's list is kept and checks the owner against that place's own limit. On
    // false, head and tail are not written, so the caller must return without using them.
    if (sN->tagActive()) {
        if (o < 0 || o >= kEftDiscTagOwners) return false;
        *head = &sTagDiscHead[o];
        *tail = &sTagDiscTail[o];
        return true;
    }
    EftDiscMgr *m = EftDisc_GetMgr();
    if (!m || o < 0 || o >= kEftDiscOwners) return false;
    *head = &m->head[o];
    *tail = &m->tail[o];
    return true;
}

EftDiscNode *Node(GAddr a) { return a ? Port_Ptr<EftDiscNode>(a) : nullptr; }

// Finds a free node from the cursor on, wrapping once round the pool.
int FindFree(EftDiscMgr *m) {
    // The cursor may stand one past the end after the last node was handed out, so it is brought
    // back to 0 here. A node is free when its flags are 0; -1 means that the pool is full.
    if (m->cursor >= kEftDiscNodes) m->cursor = 0;
    int i = m->cursor;
    for (int n = 0; n < kEftDiscNodes; n++, i = (i + 1) % kEftDiscNodes)
        if (m->node[i].flags == 0) return i;
    return -1;
}

void Unlink(GAddr *head, GAddr *tail, EftDiscNode *node) {
    GAddr prev = 0;
    // The walk carries prev because the links run one way. Removing the only node leaves both head
    // and tail at 0, and removing the last of several moves the tail back to the one before. The
    // node is then cleared, and its zero flags make it free for FindFree.
    for (GAddr a = *head; a; prev = a, a = Node(a)->next) {
        if (Node(a) != node) continue;
        if (prev) Node(prev)->next = node->next;
        else *head = node->next;
        if (*tail == a) *tail = prev;
        break;
    }
    *node = EftDiscNode{};
}

BtlTask *Create(const EftDiscArg &a) {
    EftDiscMgr *m = EftDisc_GetMgr();
    // No disc can be made before the manager has opened its task list.
    if (!m || !m->list) return nullptr;
    sArg = a;
    return EftFamily_Create(kFamily, Port_Addr(&sArg));
}

EftDiscArg BaseArg() {
    // Starts from all zeros, so a field that a start function does not set reaches the disc as 0.
    EftDiscArg a{};
    a.fade = kFade;
    return a;
}

// Life, in frames, exactly as the attack data gives it (not through seconds and back).
void SetLifeFrames(EftDisc *w, s16 frames) {
    // life is in frames and arg.life in seconds. The fade takes the part of the life after
    // arg.fade: with 0.7 and 100 frames, about the last 30.
    w->life = f32::fromInt(frames);
    w->arg.life = w->life / kEftStepsPerSec;
    w->fadeTime = w->fadeLeft = w->life * (kOne - w->arg.fade);
}

// A throw request's attack data into k: false, with one line, when there is no manager or it does not read.
bool ReadThrow(const FxHitArg2 *req, FxHitArg2 *k) {
    // A null request or an absent manager returns false silently; a line is logged only when the
    // record itself does not read.
    if (!req || !EftDisc_GetMgr()) return false;
    if (const char *why = EftDisc_ReadAtk(reinterpret_cast<const u8 *>(req), sizeof *req, k)) {
        Say(why, req->objId2, req->byte3);
        return false;
    }
    return true;
}

// The attack data goes to the disc just made, not to whichever disc heads the list.
int Launch(const EftDiscArg &a, const FxHitArg2 &k) {
    BtlTask *t = Create(a);
    if (!t) return 0;
    if (EftDisc *w = EftDisc_LiveWork(t)) {
        // The life in the argument went through a division to seconds, so the exact frame count is
        // set again on the live work.
        w->atk = k;
        SetLifeFrames(w, k.frames);
    }
    return 1;
}
}  // namespace

const EftDiscNeighbours *EftDisc_N() { return sN; }
void EftDisc_SetNeighboursForTest(const EftDiscNeighbours *n) { sN = n ? n : &kReal; }

EftDiscMgr *EftDisc_GetMgr() {
    // Two steps: the global leads to the pool word and the word to the manager. A zero at either
    // step gives null.
    if (!gEftDisc) return nullptr;
    const GAddr m = *Port_Ptr<u32>(gEftDisc);
    return m ? Port_Ptr<EftDiscMgr>(m) : nullptr;
}

// ---- Reading outside data ---------------------------------------------------------------------------

int EftDisc_LevelPalette(int level) {
    // The record readers below use this -1 as their test for a valid power level.
    if (level < 0 || level >= kEftDiscLevels) return -1;
    return kLevelPalette[level];
}

const char *EftDisc_ReadAtk(const u8 *bytes, size_t n, FxHitArg2 *out) {
    // Returns null on success and a reason for the log otherwise; out is written only on success.
    // The memcpy means the bytes need no particular alignment.
    if (!bytes || n < sizeof(FxHitArg2)) return "attack record too short";
    FxHitArg2 a;
    memcpy(&a, bytes, sizeof a);
    if (EftDisc_LevelPalette(a.byte3) < 0) return "power level out of range";
    if (a.objId2 >= kEftDiscTagOwners) return "owner out of range";
    *out = a;
    return nullptr;
}

const char *EftDisc_ReadHeld(const u8 *bytes, size_t n, FxHitArg *out) {
    if (!bytes || n < sizeof(FxHitArg)) return "held record too short";
    FxHitArg a;
    memcpy(&a, bytes, sizeof a);
    if (EftDisc_LevelPalette(a.kindByte) < 0) return "power level out of range";
    // Both ends are checked because the owner becomes an index into the held lists and is later
    // narrowed to a u8.
    if (a.objId < 0 || a.objId >= kEftDiscTagOwners) return "owner out of range";
    *out = a;
    return nullptr;
}

const char *EftDisc_ReadPackEntries(GAddr pack, u32 bytes, u32 at[4], u32 size[4]) {
    // at and size are filled in this order: texture A, model A, texture B, model B. The loop stops
    // at the first bad entry and leaves the rest unfilled, so the arrays may be used only when
    // null is returned.
    static const int kEntries[4] = {kEftDiscPackTexA, kEftDiscPackModelA, kEftDiscPackTexB, kEftDiscPackModelB};
    if (!pack) return "no common pack";
    for (int i = 0; i < 4; i++) {
        const char *why = nullptr;
        switch (EftCharPack_Entry(pack, bytes, kEntries[i], &at[i], &size[i], &why)) {
        case EftCharPackEntry::Found: break;
        case EftCharPackEntry::None: return "an entry is missing";
        default: return why ? why : "an entry lies outside the pack";
        }
    }
    return nullptr;
}

// ---- Held lists -------------------------------------------------------------------------------------

void TagDisc_Reset() {
    // Clears the heads and tails only; the nodes belong to the manager's pool.
    for (int i = 0; i < kEftDiscTagOwners; i++) sTagDiscHead[i] = sTagDiscTail[i] = 0;
}

int EftDiscMgr_PushHeld(BtlTask *task, int o, int kind) {
    EftDiscMgr *m = EftDisc_GetMgr();
    GAddr *head, *tail;
    if (!task || !m || !Lists(o, &head, &tail)) return 0;
    const int i = FindFree(m);
    if (i < 0) return 0;
    // May become kEftDiscNodes when the last node is taken; FindFree wraps it on the next push.
    m->cursor = static_cast<u8>(i + 1);
    EftDiscNode &n = m->node[i];
    n.task = Port_Addr(task);
    n.next = 0;
    n.flags |= kDiscNodeUsed | (kind == kDiscSelfThrow ? kDiscNodeSelfThrow : 0);
    const GAddr a = Port_Addr(&n);
    // Added at the tail, so the list runs from oldest to newest and the head is the disc that Pop
    // and Drop take.
    if (*tail) Node(*tail)->next = a;
    else *head = a;
    *tail = a;
    return 1;
}

int EftDiscMgr_PopHeld(int o) {
    GAddr *head, *tail;
    if (!EftDisc_GetMgr() || !Lists(o, &head, &tail)) return 0;
    // Only the list node goes; the disc's task is not touched. An empty list still returns 1.
    if (EftDiscNode *n = Node(*head)) Unlink(head, tail, n);
    return 1;
}

int EftDisc_DropHeld(int o) {
    GAddr *head, *tail;
    if (!EftDisc_GetMgr() || !Lists(o, &head, &tail)) return 0;
    EftDiscNode *n = Node(*head);
    BtlTask *t = n && n->task ? Port_Ptr<BtlTask>(n->task) : nullptr;
    // A head whose disc is no longer alive is left in the list and the call returns 0.
    if (!EftDisc_IsAlive(t)) return 0;
    // The task was read from the node before this point, because Unlink clears the node.
    EftDisc_Kill(t);
    Unlink(head, tail, n);
    return 1;
}

int EftDiscMgr_HeldCount(int o) {
    // Counts every node in the list, thrown and self-thrown ones included, since HeldAt does not
    // look at the flags.
    int c = 0;
    while (EftDiscMgr_HeldAt(o, c)) c++;
    return c;
}

EftDiscNode *EftDiscMgr_HeldAt(int o, int n) {
    GAddr *head, *tail;
    if (!Lists(o, &head, &tail)) return nullptr;
    // Index 0 is the head; an index past the end runs out of nodes and gives null.
    GAddr a = *head;
    for (int i = 0; i < n && a; i++) a = Node(a)->next;
    return Node(a);
}

// The disc's own node leaves its owner's list (any node of the list may end first).
void EftDisc_UnlinkOwn(BtlTask *task, int o) {
    GAddr *head, *tail;
    if (!EftDisc_GetMgr() || !Lists(o, &head, &tail)) return;
    for (GAddr a = *head; a; a = Node(a)->next)
        if (Node(a)->task == Port_Addr(task)) {
            Unlink(head, tail, Node(a));
            // The walk must stop here: Unlink has cleared the node, so its next link is gone.
            return;
        }
}

// ---- Manager ---------------------------------------------------------------------------------------

void EftDiscMgr_Init(BtlTask *task, u32) {
    // The tag lists may still point at nodes of an earlier manager's record, so they are emptied
    // before a new one is made.
    TagDisc_Reset();
    const int slot = BtlPool_GetCurrent();
    const GAddr word = BtlPool_Alloc(slot, sizeof(u32));
    if (!word) return;
    *Port_Ptr<u32>(word) = 0;
    EftDiscMgr *m = EftFamily_NewRecord<EftDiscMgr>();
    // The word is given back if the record cannot be made. gEftDisc is set further down, once both
    // exist, so it never names a word without a manager.
    if (!m) {
        BtlPool_Free(slot, word);
        return;
    }
    *Port_Ptr<u32>(word) = Port_Addr(m);
    gEftDisc = word;
    const GAddr pack = sN->commonPack();
    // With a pack present, a size of 0 is treated as unknown and the entries are read with the
    // limit 0xFFFFFFFF. Without a pack the reader stops at once and no warning is logged.
    const u32 bytes = pack ? Heap_BytesFrom(pack) : 0;
    u32 at[4] = {}, size[4] = {};
    // A pack whose entries do not fit leaves the discs without models: they fly and hit unseen.
    if (const char *why = EftDisc_ReadPackEntries(pack, pack && !bytes ? 0xFFFFFFFFu : bytes, at, size)) {
        if (pack) Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: cutting disc: %s\n", why);
    } else {
        m->packTexA = pack + at[0];
        m->packModelA = pack + at[1];
        m->packTexB = pack + at[2];
        m->packModelB = pack + at[3];
        EftTexSet_Load32(&m->texA, m->packTexA);
        EftTexSet_Load32(&m->texB, m->packTexB);
        EftMesh_InitSized(&m->modelA, m->packModelA, size[1]);
        EftMesh_InitSized(&m->modelB, m->packModelB, size[3]);
    }
    // Done for an unread pack too; the meshes then refer to the manager's own texture sets all the
    // same.
    EftMesh_SetTex(&m->modelA, Port_Addr(m->texA.tex));
    EftMesh_SetTexBase(&m->modelA, 0);
    EftMesh_SetTex(&m->modelB, Port_Addr(m->texB.tex));
    EftMesh_SetTexBase(&m->modelB, 0);
    const EftFamilyKind *kind = EftDisc_Kind();
    BtlTaskList *list = EftFamily_Open(kFamily, task, kind);
    // A zero here, when the family did not open, makes Create return null, so the starts report 0.
    m->list = list ? Port_Addr(list) : 0;
}

void EftDiscMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    EftDiscMgr *m = EftDisc_GetMgr();
    if (m) {
        // Read before the record is freed, because it is stored in that record and the word still
        // has to be returned to its pool slot.
        const int slot = m->slot;
        EftFamily_FreeRecord(m);
        BtlPool_Free(slot, gEftDisc);
    }
    gEftDisc = 0;
}

void EftDiscMgr_Update(BtlTask *) {
    if (EftDiscMgr *m = EftDisc_GetMgr()) m->texA.kept = m->texB.kept = 0;
}

void EftDiscMgr_Reset(BtlTask *, u32) {}

// ---- The fighters' starts -----------------------------------------------------------------------------

int EftDisc_TrySpawnHeld(const FxHitArg *req) {
    FxHitArg h;
    if (!req || !EftDisc_GetMgr()) return 0;
    if (const char *why = EftDisc_ReadHeld(reinterpret_cast<const u8 *>(req), sizeof *req, &h)) {
        Say(why, req->objId, req->kindByte);
        return 0;
    }
    // Speed, roll and position stay 0 from BaseArg.
    EftDiscArg a = BaseArg();
    a.dir = h.pos;
    a.scale = h.scale;
    a.life = kOne;
    a.grow = kHeldGrow;
    a.turn = kOne;
    a.bank = kHeldBank;
    a.texB = static_cast<u8>(EftDisc_LevelPalette(h.kindByte));
    a.objId = static_cast<u8>(h.objId);
    a.kind = kDiscHeld;
    // Any nonzero side from the node becomes hand 1.
    a.hand = sN->nodeSide(h.node) != 0;
    return Create(a) ? 1 : 0;
}

int EftDisc_SpawnThrown(const FxHitArg2 *req) {
    FxHitArg2 k;
    if (!ReadThrow(req, &k)) return 0;
    EftDiscArg a = BaseArg();
    a.dir = k.dir;
    a.scale = k.kindF0;
    a.speed = k.speed;
    // Seconds, as the argument wants them; Launch then puts the whole frame count on the disc.
    a.life = f32::fromInt(k.frames) / kEftStepsPerSec;
    a.turn = k.turnRate;
    a.bank = kHeldBank;
    a.texB = static_cast<u8>(EftDisc_LevelPalette(k.byte3));
    a.objId = static_cast<u8>(k.objId2);
    a.kind = kDiscSelfThrow;
    a.hand = sN->nodeSide(k.node) != 0;
    return Launch(a, k);
}

int EftDisc_TrySpawnFromNode(const FxHitArg2 *req) {
    FxHitArg2 k;
    if (!ReadThrow(req, &k)) return 0;
    EftDiscArg a = BaseArg();
    a.dir = k.dir;
    // The node's position is read once, at the moment of the start. This kind sets no texB, bank
    // or hand, so they stay 0 whatever the power level, although the level must still be in range.
    sN->nodePos(k.objId2, k.node, &a.pos);
    a.scale = k.kindF0;
    a.speed = k.speed;
    a.turn = k.turnRate;
    a.life = f32::fromInt(k.frames) / kEftStepsPerSec;
    a.grow = kNodeGrow;
    a.roll = kNodeRoll;
    a.objId = static_cast<u8>(k.objId2);
    a.kind = kDiscNode;
    return Launch(a, k);
}

int EftDisc_TryThrow(const FxHitArg2 *req) {
    FxHitArg2 k;
    if (!ReadThrow(req, &k)) return 0;
    EftDiscNode *n = nullptr;
    // Takes the oldest held disc that was neither self-thrown nor already launched. Launched discs
    // stay in the list, so they have to be passed over here.
    for (int i = 0; EftDiscNode *c = EftDiscMgr_HeldAt(k.objId2, i); i++)
        if (!(c->flags & (kDiscNodeSelfThrow | kDiscNodeThrown))) {
            n = c;
            break;
        }
    BtlTask *t = n && n->task ? Port_Ptr<BtlTask>(n->task) : nullptr;
    EftDisc *w = t && t->work ? Port_Ptr<EftDisc>(t->work) : nullptr;
    // With no held disc to use, or a dropped one, the throw makes a new disc from the checked
    // copy. A disc that is there but not alive gives 0 instead, with nothing created.
    if (!w || (w->flags & kDiscDropped)) return EftDisc_SpawnThrown(&k);
    if (!(w->flags & kDiscAlive)) return 0;
    // The launched disc takes the attack data itself (the list's head may be another disc).
    w->atk = k;
    w->arg.dir = w->dir = k.dir;
    // The held time is dropped, so the new life counts from the throw.
    w->age = kZero;
    w->arg.speed = k.speed;
    w->arg.turn = k.turnRate;
    SetLifeFrames(w, k.frames);
    // The node stays linked and gets the thrown mark, so the next throw takes the following held
    // disc.
    w->flags = (w->flags | kDiscFlying) & ~kDiscIsHeld;
    n->flags |= kDiscNodeThrown;
    return 1;
}

void EftDisc_SpawnHeld(const FxHitArg *req, int) { EftDisc_TrySpawnHeld(req); }
void EftDisc_Throw(const FxHitArg2 *req) { EftDisc_TryThrow(req); }
void EftDisc_SpawnFromNode(const FxHitArg2 *req) { EftDisc_TrySpawnFromNode(req); }

// ---- Create and controls ------------------------------------------------------------------------------

BtlTask *EftDisc_Create(const EftDiscArg *arg) { return arg ? Create(*arg) : nullptr; }

int EftDisc_IsAlive(BtlTask *h) { return EftDisc_LiveWork(h) ? 1 : 0; }
// Kill, RequestEnd and SetFlag200 each set one bit through EftDisc_SetBits and do no teardown
// themselves.
int EftDisc_Kill(BtlTask *h) { return EftDisc_SetBits(h, kDiscEnd); }
int EftDisc_RequestEnd(BtlTask *h) { return EftDisc_SetBits(h, kDiscStop); }
int EftDisc_SetFlag200(BtlTask *h) { return EftDisc_SetBits(h, kDiscPartsKill); }

int EftDisc_Release(BtlTask *h, const Vec4 *dir) {
    EftDisc *w = EftDisc_LiveWork(h);
    if (!w) return 0;
    // A disc with this bit is aimed through its shot slot, or with a null slot when arg.src is 0,
    // and dir is ignored. If it has not grown or is fully transparent it is first made full size
    // and visible. Other discs take dir, and a null dir keeps the old direction.
    if (w->flags & kDiscSet) {
        if (w->grown <= kZero || w->color.w <= kZero) {
            w->grown = kOne;
            w->color.w = kEftDiscAlphaMax;
            w->flags |= kDiscVisible;
        }
        EftShotScheme_AimKeep(&w->hit, w->arg.src ? Port_Ptr<EftShotSlot>(w->arg.src) : nullptr, &w->arg.dir,
                              &w->arg.pos, w->arg.objId);
    } else if (dir) {
        w->arg.dir = *dir;
    }
    // Leaves the disc flying and no longer held. The owner's held list is not changed here.
    w->flags = (w->flags & ~(kDiscIsHeld | kDiscFlying)) | kDiscFlying;
    return 1;
}

int EftDisc_SetSpin(BtlTask *h, f32 spin) {
    EftDisc *w = EftDisc_LiveWork(h);
    // Stored as given, with no range check; the return value tells whether the disc was live.
    if (w) w->spin = spin;
    return w ? 1 : 0;
}

int EftDisc_SetScale(BtlTask *h, f32 scale) {
    EftDisc *w = EftDisc_LiveWork(h);
    if (w) w->arg.scale = scale;
    return w ? 1 : 0;
}

int EftDisc_SetLastHit(BtlTask *h, int on) {
    EftDisc *w = EftDisc_LiveWork(h);
    if (w) w->arg.lastHit = on;
    return w ? 1 : 0;
}

int EftDisc_SetModelTex(BtlTask *h, GAddr set, int a, int b) {
    EftDisc *w = EftDisc_LiveWork(h);
    if (!w) return 0;
    // A set of 0 gives the model texture address 0 without being dereferenced.
    EftMesh_SetTex(&w->model, set ? Port_Addr(Port_Ptr<EftAeTexSet32>(set)->tex) : 0);
    EftMesh_SetTexBase(&w->model, 0);
    EftDisc_SetTex(w, set, a, b);
    return 1;
}
