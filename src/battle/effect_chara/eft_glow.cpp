// The glow (see battle/effect_chara/eft_glow.h): the manager, its tongue pool and shape tables,
// the configuration check, requests and queries, the task, begin, frames and emission. The
// tongues' spawn and step are in eft_glow_parts.cpp, the drawing in eft_glow_draw.cpp.
#include <cstddef>
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_glow.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "eft_glow_local.h"
#include "port/core/log.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs one battle-wide manager task and at most one glow task per fighter, a glow being a cloud of
// short-lived tongues fed from body nodes. The manager takes its pools and checks its
// configuration once; requests then find the fighter's task in the manager's table and create,
// restart, fade or end it. Each update re-reads colours and scale, then, unless paused, refreshes
// nodes and orientation history, emits tongues and moves them, and last packs the textures that
// drawing uses. All glows share one tongue pool linked by index.
const BtlTaskCls gEftGlowMgrClass =
    BtlTaskCls_Make(EftGlowMgr_Update, EftGlowMgr_Init, EftGlowMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftGlowClass = BtlTaskCls_Make(EftGlowTask_Update, EftGlowTask_Init, EftGlowTask_Term, nullptr,
                                                 EftGlowTask_Reset, EftGlowTask_Draw);

namespace {
constexpr f32 kHeightUnit = F32(0x419ACCCC);  // 19.349998: a fighter of scale 1
constexpr f32 kByteUnit = F32(0x3B808080);    // 1 / 255
constexpr s32 kTexParams = 0x5E;              // parameter flags that pick the textured colours
constexpr int kTexTypeFirst = 8;
constexpr int kTexEntryFirst = 8;
constexpr int kTexCount = 2;
// The spawner in eft_glow_parts.cpp has a constant of the same name and value, tested against the
// same live count, so change both together.
constexpr int kMaxLive = 64;
constexpr int kEmitMax = 14;
constexpr EftFamilyId kFamily = EftFamilyId::Glow;

GAddr sMgr;  // battle lifetime: the manager's record, 0 while none

bool RealPaused() { return (gBattleWork.flags & kBwPaused) != 0; }
int Paused() { return RealPaused() ? 1 : 0; }
int RealEntrySize(int idx) { return BtlScene_GetPackEntrySize(BtlScene_GetCommonPack(), idx); }
constexpr EftGlowNeighbours kReal = {BtlScene_GetCharCount,
                                     BtlScene_GetCommonEntry,
                                     RealEntrySize,
                                     BtlCharApi_ObjGetParamFlags0,
                                     BtlCharApi_GetAuraType,
                                     BtlCharApi_GetHeight,
                                     BtlCharApi_GetActionFxKind,
                                     BtlCharApi_GetNodePos,
                                     BtlCharApi_GetDir,
                                     BtlCharApi_GetRot,
                                     BtlCharApi_GetFallSpeed,
                                     BtlCharApi_GetFrameMove,
                                     Paused,
                                     BtlCharApi_IsHidden,
                                     BtlScene_IsCharInView,
                                     BtlCharApi_ObjTestFlagBit21,
                                     BtlCharApi_IsCircleDash,
                                     BtlScene_GetStageFlag};
// Fighter queries go through this table, so a test can swap the whole set at once; passing null to
// the setter restores the real one.
const EftGlowNeighbours *sN = &kReal;

EftGlow *Work(BtlTask *t) { return Port_Ptr<EftGlow>(t->work); }
GAddr *Tasks(EftGlowMgr *m) { return m && m->tasks ? Port_Ptr<GAddr>(m->tasks) : nullptr; }
bool InScene(const EftGlowMgr *m, int objId) { return m && objId >= 0 && objId < m->charCount; }
// Null covers no manager, an id outside 0..charCount-1, a task table that could not be allocated
// and a fighter without a glow, so callers test a single result.
BtlTask *TaskOf(int objId) {
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!InScene(m, objId) || !Tasks(m) || !Tasks(m)[objId]) return nullptr;
    return Port_Ptr<BtlTask>(Tasks(m)[objId]);
}

void Say(const char *what, const char *text) {
    // Read once at the manager's start: one line per battle.
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: glow: %s: %s\n", what, text);
}

// Builds a pitch about X and then a yaw about Y, starting from identity. Kind 5 takes both angles
// from the line running from node 46 to node 3; the others take pitch from the fighter's direction
// and yaw from its rotation. The arcsine needs an input in -1..1, hence the normalising before it.
void Orientation(Mtx44 *out, int objId, int kind) {
    Mtx44 id;
    Mtx_StoreIdentity(&id);
    Vec4 d;
    if (kind == 5) {
        Vec4 a, b, t;
        sN->nodePos(objId, 3, &a);
        sN->nodePos(objId, 46, &b);
        Vec3_Sub(&t, &a, &b);
        Vec3_Normalize(&d, &t);
        Mtx_RotateX(out, &id, Port_asinf(-d.y));
        Mtx_RotateY(out, out, Port_atan2f(d.x, d.z));
        return;
    }
    sN->dir(objId, &d);
    // Fall speed tilts the direction before it is normalised. A level unit direction with speed -1
    // under kind 3 gets y -2, which normalises to a pitch sine of about -0.89.
    if (kind == 3) d.y = d.y + (sN->fallSpeed(objId) - kOne);
    else if (kind == 4) d.y = d.y + (sN->fallSpeed(objId) + kOne);
    Vec4 n;
    Vec3_Normalize(&n, &d);
    Mtx_RotateX(out, &id, Port_asinf(n.y));
    Vec4 rot;
    sN->rot(objId, &rot);
    // The half turn can push the angle past pi, so a full turn is taken off: rot.y 1.0 gives 4.14
    // and then -2.14, while -1.0 gives 2.14 and stays.
    f32 yaw = rot.y + kMathfPi;
    if (yaw > kMathfPi) yaw = yaw + kMathfNegTwoPi;
    Mtx_RotateY(out, out, yaw);
}

void RefreshNodes(EftGlow *g, const EftGlowCfg *cfg) {
    for (int i = 0; i < kEftGlowNodes; i++) sN->nodePos(g->objId, cfg->nodeTable[i].node, &g->nodePos[i]);
}

void UpdateTextures(EftGlow *g) {
    EftGlowMgr *m = EftGlow_GetMgr();
    EftAeTexSet32 &set = m->res[0].tex;
    if (g->flags & kGlowTextured) {
        // Entry 8 carries the image and the entries from texFirst on carry palettes: with texFirst
        // 8 and texCount 2, entry 8's palette goes to tex[1] and entry 9's to tex[2]. The 14-bit
        // palette address sits at bit 37, the CBP field of the GS TEX0 register.
        if (kTexEntryFirst < set.count) {
            const u64 image = EftVram_AddImage(&set.tex[kTexEntryFirst], 1, 0);
            for (int i = g->texFirst; i < g->texFirst + g->texCount && i < set.count; i++) {
                const u64 clut = static_cast<u32>(EftVram_AddClut(&set.tex[i])) & 0x3FFF;
                g->tex[1 + i - g->texFirst] = image | clut << 37;
            }
        }
    } else if (set.count > 0 && g->type >= 0 && g->type < set.count) {
        const u64 image = EftVram_AddImage(&set.tex[0], 1, 0);
        const u64 clut = static_cast<u32>(EftVram_AddClut(&set.tex[g->type])) & 0x3FFF;
        g->tex[0] = image | clut << 37;
    } else {
        g->tex[0] = 0;  // no palette for this type: not drawn
    }
    EftGlowRes &pair = m->res[1];
    // The pair set is common to all glows. The first glow to update after EftGlowMgr_Update clears
    // the mark places it, and the others reuse the stored tex0.
    if (!pair.ready) {
        for (int i = 0; i < pair.tex.count; i++) pair.tex.tex[i].tex0 = EftVram_AddTex(&pair.tex.tex[i], 1, 0);
        pair.ready = 1;
    }
}
}  // namespace

// ---- shared with the parts' files ------------------------------------------------------------------

const EftGlowCfg *EftGlow_Cfg() {
    EftGlowMgr *m = EftGlow_GetMgr();
    return m && m->cfg ? Port_Ptr<EftGlowCfg>(m->cfg) : nullptr;
}
f32 EftGlow_R() { return f32::fromUint(Port_Rand()) / F32(0x4EFFFFFF); }

void EftGlow_SetNeighboursForTest(const EftGlowNeighbours *n) { sN = n ? n : &kReal; }
const EftGlowNeighbours *EftGlow_Neighbours() { return sN; }

// ---- configuration ----------------------------------------------------------------------------------

const char *EftGlowCfg_FaultText(EftGlowCfgFault f) {
    switch (f) {
    case EftGlowCfgFault::None: return "accepted";
    case EftGlowCfgFault::Missing: return "no record";
    case EftGlowCfgFault::Short: return "record shorter than 2608 bytes";
    case EftGlowCfgFault::NodeShape: return "node table shape index outside 0..19";
    case EftGlowCfgFault::Misaligned: return "record off its 16-byte alignment";
    }
    return "?";
}

// Length and alignment have to hold before the node table can be read through a typed pointer, so
// the order of the checks matters. A negative length counts as short.
EftGlowCfgFault EftGlowCfg_Check(GAddr cfg, s32 bytes) {
    if (!cfg) return EftGlowCfgFault::Missing;
    if (bytes < static_cast<s32>(sizeof(EftGlowCfg))) return EftGlowCfgFault::Short;
    if (cfg % alignof(EftGlowCfg)) return EftGlowCfgFault::Misaligned;
    const EftGlowCfg *c = Port_Ptr<EftGlowCfg>(cfg);
    // The shape index picks rows of the shape tables.
    for (const EftGlowNodeRow &row : c->nodeTable)
        if (row.shape < 0 || row.shape >= kEftGlowShapes) return EftGlowCfgFault::NodeShape;
    return EftGlowCfgFault::None;
}

// ---- shape tables -----------------------------------------------------------------------------------

Vec4 EftGlow_Spline3(const Vec4 *p0, const Vec4 *p1, const Vec4 *p2, f32 t) {
    // The rows hold the squared, linear and constant coefficients of three weights, one for each
    // point; the cubic row stays zero. After the halving the curve passes through p0 at t 0, p1 at
    // t 1 and p2 at t 2. At t 0.5 the weights are 0.375, 0.75 and -0.125, which add up to 1.
    Mtx44 coef{};
    coef.row[1] = Vec4{kZero, kOne, F32(0xC0000000), kOne};
    coef.row[2] = Vec4{kZero, F32(0xC0400000), F32(0x40800000), kMinusOne};
    coef.row[3] = Vec4{kZero, F32(0x40000000), kZero, kZero};
    const f32 t2 = t * t;
    const Vec4 powers{t2 * t, t2, t, kOne};
    Vec4 w;
    Mtx_MulVec4(&w, &coef, &powers);
    Mtx44 pts{};
    pts.row[1] = *p0;
    pts.row[2] = *p1;
    pts.row[3] = *p2;
    Vec4 out;
    Mtx_MulVec4(&out, &pts, &w);
    Vec4_Div(&out, &out, F32(0x40000000));
    out.w = kOne;
    return out;
}

void EftGlow_BuildTables(EftGlowMgr *m, const EftGlowCfg *cfg) {
    Vec4 c[13];
    for (int i = 0; i < 13; i++) {
        const Vec4 &p = cfg->shapePoints[i];
        c[i] = Vec4{p.x * cfg->shapeScale, p.y * cfg->shapeScale, p.z * cfg->shapeScale, kOne};
    }
    // Each control point gives two entries, itself at t 0 and the curve halfway to the next point
    // at t 0.5: k 3 fills entries 6 and 7.
    for (int k = 0; k < 10; k++) {
        m->shapePoint[2 * k] = EftGlow_Spline3(&c[k], &c[k + 1], &c[k + 2], kZero);
        m->shapePoint[2 * k + 1] = EftGlow_Spline3(&c[k], &c[k + 1], &c[k + 2], kHalf);
    }
    // The directions fan out in the YZ plane, coarsely up to entry 6 and more finely after it.
    // Entry 0 stands at 20 degrees, entry 6 at 67.5 and entry 19 at about 111.6; y changes sign at
    // 90.
    for (int i = 0; i < kEftGlowShapes; i++) {
        f32 v;
        // The three literals agree with the last formula below to about seven digits. They fix
        // exact bit patterns, so folding them into the formula could change the last bit.
        if (i == 11) v = F32(0x3F2DB6DC);
        else if (i == 15) v = F32(0x3F524924);
        else if (i == 18) v = F32(0x3F6DB6DC);
        else if (i <= 6) v = f32::fromInt(i) / f32::fromInt(12);
        else v = kHalf + f32::fromInt(i - 6) / f32::fromInt(28);
        const f32 angle = ((v * f32::fromInt(95) + f32::fromInt(20)) * kMathfPi) / f32::fromInt(180);
        const Vec4 d{kZero, -Port_cosf(angle), Port_sinf(angle), kOne};
        Vec3_Normalize(&m->shapeDir[i], &d);
        m->shapeDir[i].w = kOne;
    }
}

// ---- manager ----------------------------------------------------------------------------------------

EftGlowMgr *EftGlow_GetMgr() { return sMgr ? Port_Ptr<EftGlowMgr>(sMgr) : nullptr; }

EftGlow *EftGlow_Get(int objId) {
    BtlTask *t = TaskOf(objId);
    return t ? Work(t) : nullptr;
}

// The lists end in -1, so a negative index yields null just as one past the pool does.
EftGlowPart *EftGlow_Part(int index) {
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!m || !m->parts || index < 0 || index >= m->partMax) return nullptr;
    return &Port_Ptr<EftGlowPart>(m->parts)[index];
}

// A failed pool allocation does not stop the manager. Without tongues partMax drops to 0 and index
// lookups yield null; without the task table EftGlow_Start refuses. sMgr is set once pools and
// tables are ready, and before the family opens.
void EftGlowMgr_Init(BtlTask *task, u32) {
    EftGlowMgr *m = EftFamily_NewRecord<EftGlowMgr>();
    if (!m) return;
    m->charCount = sN->charCount();
    if (m->charCount < 0) m->charCount = 0;
    m->partMax = m->charCount * kEftGlowPartsPerChar;
    const s32 partBytes = static_cast<s32>(sizeof(EftGlowPart)) * m->partMax;
    const s32 taskBytes = static_cast<s32>(sizeof(GAddr)) * m->charCount;
    m->parts = m->partMax ? BtlPool_Alloc(m->slot, partBytes) : 0;
    m->tasks = m->charCount ? BtlPool_Alloc(m->slot, taskBytes) : 0;
    if (m->parts) memset(Port_Ptr(m->parts), 0, static_cast<size_t>(partBytes));
    else m->partMax = 0;
    if (m->tasks) memset(Port_Ptr(m->tasks), 0, static_cast<size_t>(taskBytes));
    // Index 0 is a valid record, so an empty list has to be -1 rather than zeroed memory.
    m->freeParts = m->liveParts = -1;
    m->res[0].entry = sN->commonEntry(kEftGlowTexEntry);
    m->res[1].entry = sN->commonEntry(kEftGlowPairTexEntry);
    // A pack without the entries leaves the sets empty: nothing is drawn.
    for (EftGlowRes &r : m->res)
        if (r.entry) EftTexSet_Load32(&r.tex, r.entry);
    const GAddr cfg = sN->commonEntry(kEftGlowCfgEntry);
    const s32 bytes = cfg ? sN->commonEntrySize(kEftGlowCfgEntry) : 0;
    const EftGlowCfgFault f = EftGlowCfg_Check(cfg, bytes);
    if (f == EftGlowCfgFault::None) {
        m->cfg = cfg;
        EftGlow_BuildTables(m, Port_Ptr<EftGlowCfg>(cfg));
    } else if (bytes > 0) {
        // A pack without the entry is silent: that battle simply has no glows.
        Say("configuration", EftGlowCfg_FaultText(f));
    }
    sMgr = Port_Addr(m);
    // Static storage keeps the description's address valid after this function returns. It is
    // filled in again on each start because the count follows the battle's fighters.
    static EftFamilyKind sKind;
    sKind = {&gEftGlowClass, static_cast<u16>(m->charCount), sizeof(EftGlow), offsetof(EftGlow, flags)};
    if (m->charCount > 0) EftFamily_Open(kFamily, task, &sKind);
}

void EftGlowMgr_Term(BtlTask *) {
    // The family is closed while the pools still exist, since EftGlowTask_Term returns tongues and
    // edits the task table. The record goes last because its slot is needed to free both pools.
    EftFamily_Close(kFamily);
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!m) return;
    if (m->tasks) BtlPool_Free(m->slot, m->tasks);
    if (m->parts) BtlPool_Free(m->slot, m->parts);
    EftFamily_FreeRecord(m);
    sMgr = 0;
}

void EftGlowMgr_Update(BtlTask *) {
    if (EftGlowMgr *m = EftGlow_GetMgr()) m->res[0].ready = m->res[1].ready = 0;
}

// ---- requests and queries ---------------------------------------------------------------------------

int EftGlow_Start(int objId) {
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!m) return 0;
    // A refused configuration starts no glow.
    if (!m->cfg || !InScene(m, objId) || !Tasks(m)) return 0;
    // A second start rewinds the existing glow in place. It keeps its colours and tongues, and a
    // fade or an end that was pending is cancelled.
    if (EftGlow *g = EftGlow_Get(objId)) {
        EftGlow_Begin(g, objId);
        return 1;
    }
    // EftGlowTask_Init reads the fighter id through this address. Static storage keeps it readable
    // after the return, but the next start that creates a task overwrites it.
    static s32 arg;
    arg = objId;
    BtlTask *t = EftFamily_Create(kFamily, Port_Addr(&arg));
    if (!t) return 0;
    Tasks(m)[objId] = Port_Addr(t);
    return 1;
}

int EftGlow_FadeOut(int objId) {
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!m) return 0;
    EftGlow *g = EftGlow_Get(objId);
    // No glow counts as success, because there is nothing left to fade; 0 means no manager, a glow
    // that is not alive or one already fading.
    if (!g) return 1;
    if (!(g->flags & kGlowAlive) || (g->flags & kGlowFading)) return 0;
    g->flags |= kGlowFading;
    g->fade = 2;
    g->fadeTime = EftGlow_Cfg() ? EftGlow_Cfg()->fadeOutTime : kOne;
    // The fade starts from full even if the glow was still fading in. Starting at the last node
    // makes the trail tongues walk the node table downwards.
    g->alpha = kOne;
    g->node = kEftGlowNodes - 1;
    return 1;
}

int EftGlow_Kill(int objId) {
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!m) return 0;
    EftGlow *g = EftGlow_Get(objId);
    if (!g) return 1;
    if (!(g->flags & kGlowAlive)) return 0;
    // This only marks the glow; its own next update ends the task, even during a pause.
    g->flags |= kGlowEnd;
    return 1;
}

int EftGlow_Request(int objId, int cmd) {
    PENDING_NOTE(2, objId, cmd);
    if (!EftGlow_GetMgr()) return 0;
    switch (cmd) {
    case 0: EftGlow_Start(objId); break;
    case 1: EftGlow_FadeOut(objId); break;
    case 2:
        if (EftGlow *g = EftGlow_Get(objId); g && (g->flags & kGlowAlive)) g->flags |= kGlowEnd;
        break;
    default: break;
    }
    // With a manager the result is 1 whatever the command did, so a refused start or an unknown
    // command looks like success to the caller.
    return 1;
}

int EftGlow_IsActive(int objId) {
    const EftGlow *g = EftGlow_Get(objId);
    // The value is the flag bit itself, and it stays set through a fade-out.
    return g ? g->flags & kGlowAlive : 0;
}

void EftGlow_ChangeType(int objId, int type, int paramFlags) {
    if (type < 0 || objId < 0 || objId > 1) return;
    // EftGlowTask_Update applies the fighter's own aura type again, so a differing type set here
    // gives way at the next update if the tables cover that aura type.
    if (EftGlow *g = EftGlow_Get(objId)) EftGlow_SetType(g, type, paramFlags);
}

GAddr EftGlow_GetColors(int type, int paramFlags) {
    const EftGlowCfg *cfg = EftGlow_Cfg();
    if (!cfg || type < 0) return 0;
    // Mended: the textured blocks are four; type 4 would read the next table.
    if (paramFlags & kTexParams) return type < kEftGlowTexTypes ? Port_Addr(&cfg->colorTex[type][0]) : 0;
    return type < kEftGlowTypes ? Port_Addr(&cfg->color[type][0]) : 0;
}

// ---- the glow ---------------------------------------------------------------------------------------

void EftGlow_SetType(EftGlow *g, int type, int paramFlags) {
    const EftGlowCfg *cfg = EftGlow_Cfg();
    g->paramFlags = paramFlags;
    // Mended: a type past the tables keeps the colours it had.
    if (!cfg || type < 0 || type > kEftGlowMaxType) return;
    g->flags &= ~kGlowTextured;
    const Vec4 *block;
    // Types from 8 up to the maximum are all stored as 8 and share the first textured block.
    if (type >= kTexTypeFirst) {
        g->flags |= kGlowTextured;
        g->texCount = kTexCount;
        g->type = g->type2 = kTexTypeFirst;
        g->layers = 2;
        g->texFirst = kTexEntryFirst;
        block = cfg->colorTex[0];
    } else {
        g->type = g->type2 = type;
        g->layers = 1;
        block = cfg->color[type];
    }
    // Bytes 0..255 become 0..1. colorB is colorA with alpha 0: plain tongues move towards it, and
    // the closing fade aims at its alpha.
    Vec4_Scale(&g->colorA, &block[0], kByteUnit);
    g->colorB = g->colorA;
    g->colorB.w = kZero;
    // A plain type repeats block[1] in all four slots, so any layer index gives the same colour; a
    // textured type takes block[1] to block[4].
    for (int i = 0; i < 4; i++) Vec4_Scale(&g->color[i], &block[type < kTexTypeFirst ? 1 : 1 + i], kByteUnit);
}

void EftGlow_Begin(EftGlow *g, int objId) {
    const EftGlowCfg *cfg = EftGlow_Cfg();
    if (!cfg) return;
    // Assigning the flags drops fading, end, paired and textured together; EftGlowTask_Update
    // calls EftGlow_SetType before stepping, which sets textured again where the type asks for it.
    // The node index is not reset, so a restarted glow carries on from the node it had reached.
    g->flags = kGlowAlive;
    g->kind = sN->fxKind(objId);
    g->step = 0;
    g->objId = objId;
    g->alphaA = F32(0x3E40C0C0);
    g->alphaB = F32(0x3E008080);
    g->count = 0;
    RefreshNodes(g, cfg);
    // The difference of two draws centres the jitter on 0. Naming the draws fixes the order in
    // which random numbers are used, which two calls inside one subtraction would leave open.
    const f32 u1 = EftGlow_R(), u2 = EftGlow_R(), u3 = EftGlow_R(), u4 = EftGlow_R();
    g->offset = Vec4{cfg->offsetRange[0] * (u1 - u2), cfg->offsetRange[1] * (u3 - u4), cfg->offsetRange[2], kZero};
    Orientation(&g->frame[0], objId, g->kind);
    for (int i = 1; i < 5; i++) g->frame[i] = g->frame[0];
    g->fade = 1;
    g->fadeTime = cfg->fadeInTime;
    g->alpha = kZero;
    // EftGlow_StepParts counts live afresh. Until then 0 lets the first step emit a full batch,
    // even with tongues left from before a restart.
    g->live = 0;
    g->scale = sN->height(objId) / kHeightUnit;
}

void EftGlow_Step(EftGlow *g) {
    const EftGlowCfg *cfg = EftGlow_Cfg();
    if (!cfg) return;
    RefreshNodes(g, cfg);
    if (!(g->flags & kGlowFading)) Orientation(&g->frame[0], g->objId, g->kind);
    // Copying from the old end passes each value on before it is overwritten. Afterwards slots 0
    // and 1 hold this step's orientation and slot 4 the one from three steps ago. While the glow
    // fades, slot 0 is frozen and the others catch up with it.
    for (int i = 4; i > 0; i--) g->frame[i] = g->frame[i - 1];
    if (g->live <= kMaxLive) {
        // The allowance uses the count from the last EftGlow_StepParts: 0 live gives 14 calls, 60
        // gives 5 and 64 gives 1. A call may add a tongue and a partner, so the total can pass 65.
        const int n = kMaxLive + 1 - g->live < kEmitMax ? kMaxLive + 1 - g->live : kEmitMax;
        for (int i = 0; i < n; i++) EftGlow_SpawnNext(g);
    }
    if (g->fade == 1) {
        g->alpha = g->alpha + kOne / cfg->fadeInTime;
        if (g->alpha >= kOne) {
            g->alpha = kOne;
            g->fade = 0;
        }
    } else if (g->fade == 2) {
        g->alpha = g->alpha + kMinusOne / cfg->fadeOutTime;
        if (g->alpha <= kZero) {
            g->alpha = kZero;
            // EftGlowTask_Update tests this mark after the step, so the task ends in the same
            // update in which alpha runs out.
            g->flags |= kGlowEnd;
            g->fade = 0;
        }
    }
}

// ---- the task ---------------------------------------------------------------------------------------

void EftGlowTask_Init(BtlTask *task, u32 argAddr) {
    static const EftFamilyKind kClear = {&gEftGlowClass, 0, sizeof(EftGlow), offsetof(EftGlow, flags)};
    EftGlow *g = static_cast<EftGlow *>(EftFamily_ClearWork(&kClear, task));
    if (!g) return;
    const int objId = *Port_Ptr<s32>(argAddr);
    g->objId = objId;
    EftGlow_SetType(g, sN->auraType(objId), sN->paramFlags(objId));
    g->scale = sN->height(objId) / kHeightUnit;
    EftGlow_Begin(g, objId);
    if (EftGlowMgr *m = EftGlow_GetMgr()) m->live++;
}

void EftGlowTask_Term(BtlTask *task) {
    EftGlow *g = Work(task);
    EftGlow_FreeParts(g->objId);
    g->flags = 0;
    EftGlowMgr *m = EftGlow_GetMgr();
    if (!m) return;
    m->live--;
    // The entry is cleared only while it still names this task, so an entry that already belongs
    // to another task is left alone.
    if (InScene(m, g->objId) && Tasks(m) && Tasks(m)[g->objId] == Port_Addr(task)) Tasks(m)[g->objId] = 0;
}

void EftGlowTask_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftGlowTask_Update(BtlTask *task) {
    EftGlow *g = Work(task);
    EftGlow_SetType(g, sN->auraType(g->objId), sN->paramFlags(g->objId));
    g->scale = sN->height(g->objId) / kHeightUnit;
    if (!sN->paused()) {
        // Emission comes before EftGlow_StepParts because a new tongue has no position until that
        // call computes one, and it is drawn in the same frame.
        EftGlow_Step(g);
        if (g->step < 2) g->step++;
        EftGlow_StepParts(g);
    }
    if (g->flags & kGlowEnd) {
        BtlTask_SetDead(task);
        return;
    }
    // This runs during a pause too, since drawing goes on reading the packed values.
    UpdateTextures(g);
}
