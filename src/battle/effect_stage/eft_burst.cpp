// The stage-transition burst (see battle/effect_stage/eft_burst.h): the burst layer, the start,
// busy and end calls of the stage swap, the burst file's checked reading and model relocation,
// the task's spawns, sway and sounds, and the particles' spawners and updates.
#include "battle/effect_stage/eft_burst.h"

#include <cstring>

#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/btl_load.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "sys/heap.h"
#include "sys/snd.h"
#include "vu0/vec.h"

// Plays the burst of particles, camera motion and sounds that covers a stage swap. The start call
// checks the burst file, turns its model's offsets into addresses and leaves a request; the
// layer's next update turns that into a task. The task allocates its work, loads textures, starts
// the camera and then spawns particles by a frame counter, while the swap can ask whether it is
// still busy. The end call only sets a flag, which the task obeys on its next update. Requests and
// file entries pass through gEftBurstRes, and the running state lives behind gEftBurst.
GAddr gEftBurst;
EftTransRes gEftBurstRes;

const BtlTaskCls gEftBurstClass = BtlTaskCls_Make(EftBurst_Update, EftBurst_Init, EftBurst_Term, EftBurst_PostUpdate,
                                                  EftBurst_Reset, EftBurst_Draw);

namespace {
constexpr u32 kHeapAlign = 32;
constexpr int kGameHeap = 2;
// Pack and table offsets are in steps of 4, so the low two bits are not part of them. Entry masks
// them off, while the model checks refuse a table offset that has them set.
constexpr u32 kOfsFlagBits = 3;
constexpr u32 kTexAlignBits = alignof(EftBurstTex) - 1;
// With these caps, a count multiplied by its record size stays far from the 32-bit limit.
constexpr s32 kMaxGroups = 4096, kMaxTextures = 4096;
constexpr int kLayerRoom = 1;

// Frames of the burst's schedule.
constexpr s32 kRingFrame = 0, kFlashFrame = 7, kBurstFrame = 10, kLateFlashFrame = 30, kGlowFrom = 9;
constexpr s32 kStreamFrom = 11;
constexpr int kStreaks = 240, kSparks = 32, kDebris = 16;
constexpr s32 kLastFrame = 150;
constexpr u32 kGlowWaitMask = 3;
constexpr s32 kGlowWaitBase = 5;

constexpr f32 kFadeStart = F32(0x41000000);  // 8
constexpr f32 kFadeStep = F32(0x3ECCCCCC);   // 0.4
constexpr f32 kFadeMax = F32(0x42480000);    // 50
constexpr f32 kUnkStart = F32(0x41A00000);   // 20
constexpr f32 kUnkDamp = F32(0x3F7EB851);    // 0.99499995
constexpr s32 kSeWaitStart = 60;
constexpr u32 kPhaseMask = 7;
constexpr s32 kPhaseBase = 3, kPhaseWrap = 361, kDegrees = 360;
constexpr int kSwayTerms = 6;
constexpr f32 kSwayTermsF = F32(0x40C00000);  // 6

// Sounds: effect, mask, volume, pan, pitch.
constexpr int kSeRumble = 74, kSeCrack = 71;
constexpr int kSeMask = 4, kSeVolume = 127, kSePan = 64, kSeRumblePitch = -850, kSeCrackPitch = -500;
constexpr s32 kSeFromFrame = 31, kSeCrackEvery = 60;
constexpr u32 kSeCrackChance = 19, kSeWaitRange = 80;
constexpr s32 kSeWaitBase = 60;

// Spawner values.
constexpr f32 kCentreZ = F32(0xC2480000);      // -50
constexpr f32 kRingZ = F32(0xC24C0000);        // -51
constexpr f32 kRingX = F32(0xC0A00000);        // -5
constexpr f32 kFlashZ = F32(0xC25C0000);       // -55
constexpr f32 kRingScale = F32(0x3DCCCCCC);    // 0.1
constexpr f32 kFlashScale = F32(0x41200000);   // 10
constexpr f32 kRingSizeBig = F32(0x428C0000);  // 70
constexpr f32 kRingSizeSmall = F32(0x42480000);  // 50
constexpr s32 kRingLife = 8, kFlashLife = 10;
constexpr u32 kRingColour = 0x708080, kGreyColour = 0x808080, kDebrisColour = 0x606060;
constexpr s32 kRingAlphaBig = 32, kRingAlphaSmall = 64, kFlashAlpha = 128, kFlashAlphaEarly = 69,
              kFlashAlphaLate = 32;
constexpr s32 kRingFlags = 74 + kEftBurstScaleX, kFlashFlags = 122, kGlowFlags = 3, kSparkFlags = 66,
              kDebrisFlags = 75, kStreakFlags = 242;
constexpr u32 kGlowLifeMask = 15;
constexpr s32 kGlowLifeBase = 47;
constexpr f32 kSparkZ = F32(0xC2200000);     // -40
constexpr f32 kJitter = F32(0x3DCCCCCC);     // 0.1
constexpr f32 kByteUnit = F32(0x3C000000);   // 1 / 128
constexpr f32 kSparkSpread = F32(0xBECCCCCC);  // -0.4 a spark index
constexpr f32 kSparkScale = F32(0x41880000);   // 17
constexpr s32 kSparkLifeFull = 25;
constexpr s32 kSparkAlpha = 16;
constexpr s32 kSparkFadeLife = 9;
constexpr u32 kByteMask = 255, kHalfByteMask = 127, kMask31 = 31, kMask63 = 63, kMask3 = 3, kMask15 = 15;
constexpr s32 kByteMid = 127;
constexpr f32 kDebrisSpread = F32(0x41000000);  // 8
constexpr f32 kDebrisScale = F32(0x40800000);   // 4
constexpr f32 kDebrisFall = F32(0xBE4CCCCC);    // -0.2
constexpr f32 kDebrisPushZ = F32(0x42340000);   // 45
constexpr f32 kDebrisPush = F32(0xBDCCCCCC);    // -0.1
constexpr s32 kDebrisLifeBase = 31;
constexpr f32 kStreakStep = F32(0x3D000000);    // 1 / 32
constexpr f32 kStreakScaleMul = F32(0x3FC00000);  // 1.5
constexpr f32 kStreakScaleBase = F32(0x40200000);  // 2.5
constexpr s32 kStreakLifeBase = 7;
constexpr f32 kStreakRamp = F32(0x3ADA740D);    // 1 / 600 a frame
constexpr f32 kStreakPi = F32(0x4048F5C2);      // 3.14
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kStreakRadius = F32(0x41200000);  // 10
constexpr f32 kStreakOut = F32(0x3D23D70A);     // 0.04
constexpr f32 kStreakLift = F32(0x3E4CCCCC);    // 0.2
constexpr f32 kStreakDrop = F32(0xC1700000);    // -15
constexpr f32 kStreakDropMul = F32(0x3F199999);  // 0.59999996
constexpr f32 kStreakTilt = F32(0xBDB2A18F);    // -0.08722221
constexpr f32 kStreakTurn = F32(0x3FC8F5C3);    // 1.57
constexpr u32 kStreakDark = 48, kStreakLight = 64;
constexpr s32 kStreakAlpha = 80;
constexpr f32 kHalfTurn = F32(0x43340000);      // 180
constexpr f32 kFullTurn = F32(0x43B40000);      // 360

// Updates.
constexpr f32 kDampFast = F32(0x3F7AE147);   // 0.97999996: sparks and debris
constexpr f32 kDampSlow = F32(0x3F77BDEF);   // 0.9677419
constexpr f32 kSparkShrink = F32(0xBE999999);  // -0.29999998
constexpr s32 kDebrisFade = 48, kDebrisPeak = 25;
constexpr f32 kStreakPull = F32(0x3D85CD7B);   // 0.06533333
constexpr f32 kStreakSpin = F32(0xBC0EE7A5);   // -0.008722221
constexpr f32 kRotLimit = F32(0x4048F5C2);     // 3.14
constexpr f32 kFlashGrow = F32(0x3F999999);    // 1.1999999
constexpr f32 kRingBase = F32(0x41200000);     // 10
constexpr f32 kGlowGrow = F32(0x3EB33333);     // 0.34999999

// Process-wide, as the game keeps it: the angle of the next streak, in degrees.
f32 sStreakAngle;
// The burst file a test or the fuzz target installed, else the loaded one.
GAddr sTestFile;
u32 sTestSize;
// When set, the work comes from this function, and EftBurst_Term leaves that block to its owner.
GAddr (*sAlloc)(int size);
// A zero word: the task's init argument.
u32 sZero;

EftBurstWork *W() { return gEftBurst ? Port_Ptr<EftBurstWork>(gEftBurst) : nullptr; }

// An installed test file wins over the loaded one. Without either, address and size are both 0,
// which Entry refuses.
GAddr File(u32 *size) {
    if (sTestFile) {
        *size = sTestSize;
        return sTestFile;
    }
    *size = 0;
    BattleRes *res = BtlLoad_Res();
    if (!res || !res->transition) return 0;
    *size = Heap_BytesFrom(res->transition);
    return res->transition;
}

void Say(const char *what) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: the burst file's %s is refused\n", what);
}

// Entry idx of the pack: its address and size, 0 when it leaves the file.
GAddr Entry(GAddr file, u32 bytes, int idx, u32 *size) {
    *size = 0;
    // Word 0 is skipped, and entry idx needs its own start word and the one after it: for idx 0
    // that is 4 * 3 = 12 bytes. The table must reach that far before it is read.
    if (!file || (file & kOfsFlagBits) || 4u * (static_cast<u32>(idx) + 3) > bytes) return 0;
    const u32 *w = Port_Ptr<u32>(file);
    const u32 a = w[1 + idx] & ~kOfsFlagBits, b = w[2 + idx] & ~kOfsFlagBits;
    // An entry ends where the next word points. Words 17 and 48 lose their low bits, giving start
    // 16 and size 32. An empty or reversed entry is refused along with one that passes the file's
    // end.
    if (b <= a || b > bytes) return 0;
    *size = b - a;
    return file + a;
}

bool Inside(GAddr base, u32 size, GAddr at, u32 bytes) {
    // Subtracting only after the comparison before it has passed avoids any wrap. At offset 90 in
    // 100 bytes, a request for 20 fails because only 10 remain. A request for 0 bytes is accepted
    // right at the end.
    return at >= base && at - base <= size && size - (at - base) >= bytes;
}

// Whether two byte ranges of one entry share a byte (64-bit ends: counts come from the file).
bool Overlap(u32 a, u32 aBytes, u32 b, u32 bBytes) {
    // Ranges that merely touch do not count: 0 to 16 and 16 to 24 share nothing. An empty range
    // overlaps nothing.
    return aBytes && bBytes && u64{a} < u64{b} + bBytes && u64{b} < u64{a} + aBytes;
}

u32 Rnd() { return Port_Rand(); }
f32 Fi(s32 v) { return f32::fromInt(v); }
// Maps the low byte of a random number to -127 up to 128.
f32 Byte(u32 r) { return Fi(static_cast<s32>(r & kByteMask) - kByteMid); }

f32 SinDeg(s32 deg) { return Port_sinf((Fi(deg) * kMathfPi) / kHalfTurn); }

void Play(int id, int pitch) { Snd_PlaySeEx(kSeMask, id, kSeVolume, kSePan, pitch); }

GAddr Image(int i) {
    const EftBurstWork *w = W();
    // Answers 0 for an image the texture file did not supply, so a short or refused file still
    // leaves the particles running.
    return w && i < w->tex.count ? w->tex.tex[i].image : 0;
}

// Returns whether the particle still shows. A life of 1 drops to 0 and still answers 1, so the
// last update is seen; the next call answers 0. Particles without the counting flag always answer
// 1.
int Countdown(EftBurstPtcl *p) {
    if (!(p->flags & kEftBurstCounts)) return 1;
    if (p->life == 0) return 0;
    p->life--;
    return 1;
}

void Move(EftBurstPtcl *p, f32 damp) {
    // The old velocity moves the particle first; damping only affects the next update.
    Vec4_Add(&p->pos, &p->pos, &p->vel);
    Vec4_Scale(&p->vel, &p->vel, damp);
}

f32 WrapRot(f32 v) {
    // Passing a limit jumps to the opposite limit, and the small excess is dropped.
    if (v > kRotLimit) return -kRotLimit;
    if (v < -kRotLimit) return kRotLimit;
    return v;
}
}  // namespace

EftBurstWork *EftBurst_Get() { return W(); }

void EftBurst_SetFileForTest(GAddr file, u32 size) {
    sTestFile = file;
    sTestSize = size;
}
void EftBurst_SetAllocForTest(GAddr (*alloc)(int size)) { sAlloc = alloc; }
void EftBurst_ResetForTest() { sStreakAngle = kZero; }
f32 EftBurst_StreakAngleForTest() { return sStreakAngle; }
// The angle is kept outside the work, so a new burst goes on from where the last one stopped
// unless it is set here or reset.
void EftBurst_SetStreakAngleForTest(f32 angle) { sStreakAngle = angle; }

// ---- the burst layer ----

void EftBurstLayer_Init(BtlTask *task, u32) {
    BtlTaskList *list = BtlTask_CreateChildList(task, kLayerRoom, sizeof(u32));
    gEftBurstRes.list = list ? Port_Addr(list) : 0;
    // Leftover requests are dropped, so a fresh layer does not start a burst by itself.
    gEftBurstRes.startReq = 0;
    gEftBurstRes.endReq = 0;
}

void EftBurstLayer_Update(BtlTask *) {
    if (!gEftBurstRes.startReq) return;
    if (gEftBurstRes.list)
        BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(gEftBurstRes.list), &gEftBurstClass, Port_Addr(&sZero));
    // The request is cleared even when there is no list, so it is not tried again on later
    // updates.
    gEftBurstRes.startReq = 0;
}

void EftBurstLayer_Term(BtlTask *) {}

// ---- the stage swap's calls ----

int EftBurst_RelocateModel(GAddr model, u32 size) {
    // Returns 1 when the model can be drawn and 0 when anything in it leaves the entry. It works
    // in place: offsets are checked, replaced by addresses, and the result is then checked again
    // by its addresses.
    if (!model || (model & kOfsFlagBits) || size < sizeof(EftBurstModel)) return 0;
    EftBurstModel *m = Port_Ptr<EftBurstModel>(model);
    const u32 end = size;
    // A model already relocated skips to the second round. Adding the base twice would send its
    // addresses out of the entry.
    if (m->relocated != 1) {
        // Every offset is checked before any is turned into an address. The header's words are
        // taken first: a damaged file can lay its tables over the header, and the writes below
        // must not steer one another; whatever they leave is checked again after.
        const s32 groupCount = m->groupCount, texCount = m->texCount;
        if (groupCount < 0 || groupCount > kMaxGroups || texCount < 0 || texCount > kMaxTextures) return 0;
        const u32 groups = m->groups, tex = m->tex;
        // The offset is compared with the end first, so the subtraction after it cannot wrap.
        if (groups > end || end - groups < groupCount * sizeof(EftBurstGroup) || (groups & kOfsFlagBits)) return 0;
        // Texture records hold a 64-bit word: they must lie on 8 bytes.
        if (tex > end || end - tex < texCount * sizeof(EftBurstTex) || ((model + tex) & kTexAlignBits)) return 0;
        const EftBurstGroup *g = Port_Ptr<EftBurstGroup>(model + groups);
        for (s32 i = 0; i < groupCount; i++)
            if (g[i].verts > end || g[i].tris > end || (g[i].verts & 1) || (g[i].tris & 1)) return 0;
        // Nothing has been written up to here, so a model refused above keeps its offsets.
        m->relocated = 1;
        m->groups = model + groups;
        m->tex = model + tex;
        EftBurstGroup *gw = Port_Ptr<EftBurstGroup>(model + groups);
        for (s32 i = 0; i < groupCount; i++) gw[i].verts += model, gw[i].tris += model;
        EftBurstTex *t = Port_Ptr<EftBurstTex>(model + tex);
        for (s32 i = 0; i < texCount; i++) {
            t[i].ptr0 = model + static_cast<u32>(t[i].ofs0);
            t[i].ptr4 = model + static_cast<u32>(t[i].ofs4);
        }
    }
    if (m->groupCount < 0 || m->groupCount > kMaxGroups || m->texCount < 0 || m->texCount > kMaxTextures) return 0;
    // The counts are read anew and limited again, so these products stay small whatever the writes
    // above did to the header.
    const u32 groupBytes = static_cast<u32>(m->groupCount) * sizeof(EftBurstGroup);
    const u32 texBytes = static_cast<u32>(m->texCount) * sizeof(EftBurstTex);
    // The addresses, whoever wrote them, must lie in the entry with everything they reach.
    if (!Inside(model, end, m->groups, groupBytes) || !Inside(model, end, m->tex, texBytes) ||
        ((m->groups - model) & kOfsFlagBits) || (m->tex & kTexAlignBits))
        return 0;
    // Drawing writes each texture record's placement words: a texture table sharing bytes with the
    // header, the group table or a group's triangles would change them after they were checked.
    const u32 texAt = m->tex - model;
    if (Overlap(texAt, texBytes, 0, sizeof(EftBurstModel)) || Overlap(texAt, texBytes, m->groups - model, groupBytes))
        return 0;
    const EftBurstGroup *g = Port_Ptr<EftBurstGroup>(m->groups);
    for (s32 i = 0; i < m->groupCount; i++) {
        // Drawing picks a group's texture by this index, so it must name an existing record.
        if (g[i].texIdx < 0 || g[i].texIdx >= m->texCount || g[i].triCount < 0) return 0;
        const u32 tris = static_cast<u32>(g[i].triCount);
        if (tris > end / sizeof(EftBurstTri)) return 0;  // the byte count below must not wrap
        if (!Inside(model, end, g[i].tris, tris * sizeof(EftBurstTri)) || (g[i].verts & 1) || (g[i].tris & 1) ||
            !Inside(model, end, g[i].verts, 0) ||
            Overlap(texAt, texBytes, g[i].tris - model, tris * static_cast<u32>(sizeof(EftBurstTri))))
            return 0;
        // The file gives no vertex count, so the limit is what fits between the group's vertices
        // and the entry's end at 6 bytes each. With 600 bytes left, 100 fit and 99 is the highest
        // index allowed.
        const u32 vertRoom = (end - (g[i].verts - model)) / 6;
        const EftBurstTri *t = Port_Ptr<EftBurstTri>(g[i].tris);
        for (u32 k = 0; k < tris; k++)
            for (s16 v : t[k].vtx)
                if (v < 0 || static_cast<u32>(v) >= vertRoom) return 0;
    }
    const EftBurstTex *t = Port_Ptr<EftBurstTex>(m->tex);
    for (s32 i = 0; i < m->texCount; i++) {
        // A record may leave either data block out with an offset of 0. A block that is present
        // must lie whole within the entry, and width and height are held to the video memory
        // limit.
        if ((t[i].ofs0 && !Inside(model, end, t[i].ptr0, t[i].size0)) ||
            (t[i].ofs4 && !Inside(model, end, t[i].ptr4, t[i].size4)) || t[i].w < 0 || t[i].h < 0 ||
            t[i].w > kEftVramEnd || t[i].h > kEftVramEnd)
            return 0;
    }
    return 1;
}

void EftBurst_Start() {
    u32 bytes;
    const GAddr file = File(&bytes);
    u32 size;
    const GAddr model = Entry(file, bytes, kEftBurstModelEntry, &size);
    // A refused model is stored as 0, and the burst still starts. The complaint below is given
    // only when there is a file to complain about.
    gEftBurstRes.file2 = EftBurst_RelocateModel(model, size) ? model : 0;
    if (file && !gEftBurstRes.file2) Say("model");
    gEftBurstRes.file3 = Entry(file, bytes, kEftBurstTexEntry, &size);
    gEftBurstRes.file1 = Entry(file, bytes, kEftBurstCamEntry, &size);
    gEftBurstRes.startReq = 1;
    // Clearing an old end request here keeps it from stopping the burst being asked for.
    gEftBurstRes.endReq = 0;
}

// Without work the answer is 0, so between the start call and the task's init this does not report
// busy yet.
int EftBurst_IsBusy() {
    const EftBurstWork *w = W();
    return w && w->frame < kEftBurstBusyFrames ? 1 : 0;
}

void EftBurst_End() { gEftBurstRes.endReq = 1; }

// ---- the task ----

void EftBurst_Init(BtlTask *task, u32) {
    const GAddr a = sAlloc ? sAlloc(sizeof(EftBurstWork))
                           : Heap_Alloc(sizeof(EftBurstWork), kHeapAlign, 0, kGameHeap);
    // Mended: without room for the work the task ends at once; the busy call then answers 0.
    if (!a) {
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: effect: no room for the stage-change burst (%u bytes)\n",
                 static_cast<u32>(sizeof(EftBurstWork)));
        BtlTask_SetDead(task);
        return;
    }
    EftBurstWork *w = Port_Ptr<EftBurstWork>(a);
    // Clearing sets each particle's life to 0, which is how EftBurst_AllocPtcl knows a free slot.
    std::memset(static_cast<void *>(w), 0, sizeof(EftBurstWork));
    gEftBurst = a;
    gEftBurstRes.endReq = 0;
    w->fadeDist = kFadeStart;
    w->unkC = kUnkStart;
    w->frame = 0;
    w->seWait = kSeWaitStart;
    // The start call kept only the entry's address, so the entry is looked up again to get its
    // size.
    if (gEftBurstRes.file3) {
        u32 bytes;
        const GAddr file = File(&bytes);
        u32 size;
        const GAddr tex = Entry(file, bytes, kEftBurstTexEntry, &size);
        // A refused texture file is reported but does not end the burst.
        if (tex && EftTexSet_LoadSized(w->tex.tex, &w->tex.count, kEftBurstImages, tex, size) < 0) Say("texture file");
    }
    w->camArg = EftCamArg{gEftBurstRes.file1, -1, -1};
    // The camera is started and held only when the file has camera data. The argument sits in the
    // work and so lasts as long as the work does.
    if (w->camArg.anim) {
        EftCam_Start(&w->camArg);
        EftCam_SetHold(1);
    }
}

void EftBurst_Term(BtlTask *) {
    // Just a block from the game heap goes back to it. The address is cleared either way, and the
    // busy call then answers 0.
    if (gEftBurst && !sAlloc) Heap_Free(gEftBurst);
    gEftBurst = 0;
}

void EftBurst_PostUpdate(BtlTask *) {}

void EftBurst_Reset(BtlTask *task, u32) {
    EftCam_Stop();
    BtlTask_SetDead(task);
}

// Returns the first slot with life 0, or null when none is free, and the caller then skips that
// spawn. The slot is neither claimed nor cleared: the spawner claims it by setting life and must
// set whatever its update and draw read, since old values remain.
EftBurstPtcl *EftBurst_AllocPtcl() {
    EftBurstWork *w = W();
    if (!w) return nullptr;
    for (EftBurstPtcl &p : w->ptcl)
        if (p.life == 0) return &p;
    return nullptr;
}

void EftBurst_Update(BtlTask *task) {
    EftBurstWork *w = W();
    if (!w) return;
    // The end request comes before the pause test, so a swap can finish the burst while the game
    // is paused.
    if (gEftBurstRes.endReq) {
        BtlTask_SetDead(task);
        EftCam_Stop();
        return;
    }
    if (EftStage_Neighbours()->paused()) return;
    // Spawns go by the frame before it is counted up. A paused update returns above without
    // counting, so a spawn tied to one exact frame is neither missed nor repeated.
    const s32 f = w->frame;
    if (f == kRingFrame) {
        // Two rings start together, the first at size 70 and alpha 32, the second at size 50 and
        // alpha 64. These values replace the defaults the spawner has just set, so they must
        // follow it.
        if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitRing(p), p->alpha = kRingAlphaBig;
        if (EftBurstPtcl *p = EftBurst_AllocPtcl()) {
            EftBurst_InitRing(p);
            p->size = kRingSizeSmall;
            p->alpha = kRingAlphaSmall;
        }
    }
    if (f == kFlashFrame)
        if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitFlash(p), p->alpha = kFlashAlphaEarly;
    if (f == kBurstFrame)
        for (int i = 0; i < kStreaks; i++)
            if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitStreak(p);
    if (f == kLateFlashFrame)
        if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitFlash(p), p->alpha = kFlashAlphaLate;
    if (f >= kGlowFrom) {
        if (w->spawnWait) {
            w->spawnWait--;
        } else {
            if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitGlow(p);
            // The wait is 5 to 8 updates, and the next glow comes in the update after it reaches
            // 0, so glows lie 6 to 9 updates apart.
            w->spawnWait = static_cast<s32>(Rnd() & kGlowWaitMask) + kGlowWaitBase;
        }
    }
    if (f == kBurstFrame) {
        // The index staggers the first sparks in depth and age, so they look like a stream already
        // flowing. From the next frame on, one spark of index 0 and one piece of debris per update
        // keep it going.
        for (int i = 0; i < kSparks; i++)
            if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitSpark(p, i);
        for (int i = 0; i < kDebris; i++)
            if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitDebris(p);
    }
    if (f >= kStreamFrom) {
        if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitSpark(p, 0);
        if (EftBurstPtcl *p = EftBurst_AllocPtcl()) EftBurst_InitDebris(p);
    }
    // The counter stops at 151. The open-ended spawns continue from there, while those tied to one
    // frame cannot come round again.
    if (w->frame <= kLastFrame) w->frame++;
    // Grows from 8 by 0.4 an update and reaches 50 after about 105 updates.
    if (w->fadeDist < kFadeMax) w->fadeDist = w->fadeDist + kFadeStep;
    w->unkC = w->unkC * kUnkDamp;
    w->phase += static_cast<s32>(Rnd() & kPhaseMask) + kPhaseBase;
    // The phase gains 3 to 10 degrees, so it is at most 370 here and one subtraction is enough.
    if (w->phase >= kPhaseWrap) w->phase -= kDegrees;
    f32 sum = SinDeg(w->phase);
    // Averages the sines of the phase and its multiples up to six for an uneven sway. At 90
    // degrees the terms are 1, 0, -1, 0, 1 and 0, which gives 1 / 6. EftBurst_InitSpark adds it to
    // a spark's scale.
    for (int k = 2; k <= kSwayTerms; k++) sum = sum + SinDeg(k * w->phase % kDegrees);
    w->sway = sum / kSwayTermsF;
    // Particles spawned above are stepped here too, so they have moved once before they are first
    // drawn.
    for (EftBurstPtcl &p : w->ptcl) {
        p.visible = 0;
        if (p.update != EftBurstUpdateOp::None) p.visible = EftBurst_UpdatePtcl(&p) ? 1 : 0;
    }
    const s32 now = w->frame;
    // This tests the frame after counting, so the rumble sounds one update before its flash is
    // spawned.
    if (now == kFlashFrame || now == kLateFlashFrame) Play(kSeRumble, kSeRumblePitch);
    if (now >= kSeFromFrame) {
        // The chance is 20 in 100, as 0 to 19 pass. Since the counter stops at 151, it is tried
        // only at frames 60 and 120.
        if (now % kSeCrackEvery == 0 && Rnd() % 100 <= kSeCrackChance) Play(kSeCrack, kSeCrackPitch);
        // The wait starts to run at frame 31, so the first of these rumbles comes 60 updates in.
        // Later ones follow after 60 to 139.
        if (--w->seWait <= 0) {
            Play(kSeRumble, kSeRumblePitch);
            w->seWait = static_cast<s32>(Rnd() % kSeWaitRange) + kSeWaitBase;
        }
    }
}

// ---- spawners ----

void EftBurst_InitRing(EftBurstPtcl *p) {
    p->pos = Vec4{kRingX, kZero, kRingZ, kZero};
    p->vel = p->rot = p->rotVel = Vec4{};
    p->flags = kRingFlags;
    p->update = EftBurstUpdateOp::Ring;
    p->draw = EftBurstDrawOp::QuadRot;
    p->tex = Image(kEftBurstImgRing);
    // Life and its full value start equal; the ring's update measures its age from the difference.
    p->life = p->lifeMax = kRingLife;
    p->scale = kRingScale;
    p->color = kRingColour;
    p->size = kRingSizeBig;
    p->alpha = kRingAlphaSmall;
}

void EftBurst_InitFlash(EftBurstPtcl *p) {
    p->pos = Vec4{kZero, kZero, kFlashZ, kZero};
    p->vel = p->rot = p->rotVel = Vec4{};
    p->flags = kFlashFlags;
    p->update = EftBurstUpdateOp::Flash;
    p->draw = EftBurstDrawOp::QuadRot;
    p->tex = Image(kEftBurstImgFlash);
    p->life = p->lifeMax = kFlashLife;
    p->scale = kFlashScale;
    p->color = kGreyColour;
    // A default that EftBurst_Update replaces for both of its flashes.
    p->alpha = kFlashAlpha;
}

void EftBurst_InitGlow(EftBurstPtcl *p) {
    p->pos = Vec4{kZero, kZero, kRingZ, kZero};
    p->vel = p->rot = p->rotVel = Vec4{};
    p->flags = kGlowFlags;
    p->update = EftBurstUpdateOp::Glow;
    p->draw = EftBurstDrawOp::Quad;
    p->tex = Image(kEftBurstImgGlow);
    // Gives a life of 47 to 62 updates.
    p->life = p->lifeMax = static_cast<s32>(Rnd() & kGlowLifeMask) + kGlowLifeBase;
    p->scale = kFlashScale;
}

void EftBurst_InitSpark(EftBurstPtcl *p, int i) {
    const EftBurstWork *w = W();
    // Each index lies one further back: spark 10 starts at -50 instead of -40.
    p->pos = Vec4{kZero, kZero, kSparkZ - Fi(i), kZero};
    Vec4 v;
    v.x = (Byte(Rnd()) * kJitter) * kByteUnit;
    v.y = (Byte(Rnd()) * kJitter) * kByteUnit;
    v.z = kMinusOne - Fi(static_cast<s32>(Rnd() & kHalfByteMask)) * kByteUnit;
    v.w = kZero;
    Vec3_Normalize(&v, &v);
    Vec4_Scale(&v, &v, kOne);
    // The direction has length 1 and leans mostly toward -z. The extra -1 nearly doubles the depth
    // speed and leaves the sideways drift small.
    v.z = v.z + kMinusOne;
    p->vel = v;
    p->rot = p->rotVel = Vec4{};
    p->tex = Image(kEftBurstImgSpark);
    // Spark 10 starts at 17 - 4 = 13 before the sway, smaller like one that has already shrunk for
    // a while.
    p->scale = (Fi(i) * kSparkSpread + kSparkScale) + (w ? w->sway : kZero);
    p->flags = kSparkFlags;
    p->update = EftBurstUpdateOp::Spark;
    p->draw = EftBurstDrawOp::Sprite;
    p->life = p->lifeMax = kSparkLifeFull - i;
    // From index 25 on, the subtraction gives 0 or less. A life of 0 would leave the slot free and
    // a negative one would count away from 0, so these sparks get one update.
    if (i >= kSparkLifeFull) p->life = 1;
    p->color = kGreyColour;
    p->alpha = kSparkAlpha;
}

void EftBurst_InitDebris(EftBurstPtcl *p) {
    p->flags = kDebrisFlags;
    p->update = EftBurstUpdateOp::Debris;
    p->draw = EftBurstDrawOp::Sprite;
    // Doubling before the mask gives even numbers from 0 to 254, so the scale runs from 4 to just
    // under 6.
    p->scale = Fi(static_cast<s32>((Rnd() * 2) & kByteMask)) * kByteUnit + kDebrisScale;
    p->pos.x = (Byte(Rnd()) * kDebrisSpread) * kByteUnit;
    p->pos.y = (Byte(Rnd()) * kDebrisSpread) * kByteUnit;
    p->pos.z = kRingZ - Fi(static_cast<s32>((Rnd() * 2) & kByteMask)) * kByteUnit;
    p->pos.w = kZero;
    p->vel.x = (Byte(Rnd()) * kJitter) * kByteUnit;
    p->vel.y = (Byte(Rnd()) * kJitter) * kByteUnit;
    p->vel.z = (Fi(static_cast<s32>(Rnd() & kHalfByteMask)) * kDebrisFall) * kByteUnit;
    p->vel.w = kZero;
    Vec4 d{kZero, kZero, kDebrisPushZ, kZero};
    Vec4_Sub(&d, &d, &p->pos);
    // With z removed, the vector points level toward the centre line, and the negative push turns
    // it outward. At x 6 and y 8 it is (-0.6, -0.8) and adds (0.06, 0.08) to the velocity.
    d.z = kZero;
    Vec3_Normalize(&d, &d);
    Vec4_Scale(&d, &d, kDebrisPush);
    Vec4_Add(&p->vel, &p->vel, &d);
    p->rot = p->rotVel = Vec4{};
    p->life = p->lifeMax = static_cast<s32>(Rnd() & kMask3) + kDebrisLifeBase;
    p->tex = Image(kEftBurstImgDebris);
    p->color = kDebrisColour;
    // The update computes alpha from life before the first draw, so 0 is merely a start value.
    p->alpha = 0;
}

void EftBurst_InitStreak(EftBurstPtcl *p) {
    const EftBurstWork *w = W();
    // Starts from a piece of debris and then overrides most of it. The overrides must stay after
    // this call, or the debris flags, update and draw would win.
    EftBurst_InitDebris(p);
    p->flags = kStreakFlags;
    p->update = EftBurstUpdateOp::Streak;
    p->draw = EftBurstDrawOp::QuadRot;
    p->tex = Image(kEftBurstImgDebris);
    p->life = p->lifeMax = static_cast<s32>(Rnd() & kMask15) + kStreakLifeBase;
    p->scale = (Fi(static_cast<s32>(Rnd() & kMask31)) * kStreakStep) * kStreakScaleMul + kStreakScaleBase;
    p->rotVel = Vec4{};
    // Later streaks get a slightly wider ring and more lift: m is frame / 600, about 0.017 at
    // frame 10 and 0.25 at the counter's stop.
    f32 m = Fi(w ? w->frame : 0) * kStreakRamp;
    if (m > kOne) m = kOne;
    const f32 a = (sStreakAngle * kStreakPi) / kHalfTurn;
    // The radius is 10 plus up to 31 / 32 of 2 + m, so streaks start on a narrow ring and leave
    // the middle open.
    const f32 r = (Fi(static_cast<s32>(Rnd() & kMask31)) * kStreakStep) * (m + kTwo) + kStreakRadius;
    p->pos = Vec4{Port_cosf(a) * r, Port_sinf(a) * r, kCentreZ, kZero};
    Vec4_Scale(&p->vel, &p->pos, kStreakOut);
    // Replaces the z part the scaling above produced, which would be -50 * 0.04 = -2 for each
    // streak.
    p->vel.z = m * kStreakLift + (Fi(static_cast<s32>(Rnd() & kMask31)) / kStreakDrop) * kStreakDropMul;
    p->rot = Vec4{kStreakTilt, kStreakTurn, a, kZero};
    if (Rnd() & 1) {
        // About half the streaks get this flag and the darker colour. The flags were assigned
        // afresh above, so adding it cannot carry into other bits when a streak is placed again.
        p->flags += kEftBurstNormal;
        p->color = kStreakDark;
    } else {
        p->color = kStreakLight;
    }
    p->alpha = kStreakAlpha;
    // Each streak moves the shared angle on by 0 to 63 degrees, which spreads the next ones round
    // the ring. Past 180 it wraps: 170 + 40 = 210 becomes -150.
    sStreakAngle = sStreakAngle + Fi(static_cast<s32>(Rnd() & kMask63));
    if (sStreakAngle > kHalfTurn) sStreakAngle = sStreakAngle - kFullTurn;
}

// ---- updates ----

int EftBurst_UpdatePtcl(EftBurstPtcl *p) {
    // Moves one particle by its kind and returns whether it is drawn this time.
    switch (p->update) {
    case EftBurstUpdateOp::Spark:
        Move(p, kDampFast);
        p->scale = p->scale + kSparkShrink;
        // Over the last nine updates alpha simply follows life, 9, 8, 7 and so on down to 1.
        if (p->life <= kSparkFadeLife) p->alpha = p->life;
        return Countdown(p);
    case EftBurstUpdateOp::Debris: {
        Move(p, kDampFast);
        const s32 a = p->lifeMax ? p->life * kDebrisFade / p->lifeMax : 0;
        // Alpha rises from 0 to 24 at half life and falls back. With a full life of 32, life 32
        // gives 48 and so 0, life 16 gives 24, and life 8 gives 12.
        p->alpha = a < kDebrisPeak ? a : kDebrisFade - a;
        return Countdown(p);
    }
    case EftBurstUpdateOp::Streak: {
        Move(p, kDampSlow);
        Vec4 in;
        Vec4 zero{};
        Vec4_Sub(&in, &zero, &p->pos);
        Vec3_Normalize(&in, &in);
        // Adds a steady pull toward the origin, which bends the outward flight back in.
        Vec4_Scale(&in, &in, kStreakPull);
        Vec4_Add(&p->vel, &p->vel, &in);
        p->vel.w = kZero;
        Vec4_Add(&p->rot, &p->rot, &p->rotVel);
        // The spin is counted up after it is applied, so a streak tilts faster with each update.
        // Its next placement sets the spin back to 0.
        p->rotVel.x = p->rotVel.x + kStreakSpin;
        p->rot.x = WrapRot(p->rot.x);
        p->rot.y = WrapRot(p->rot.y);
        p->rot.z = WrapRot(p->rot.z);
        const s32 before = p->life;
        // The result is kept from before the streak is placed again, so it stays visible through
        // the change. The new life is at least 7, so the slot is not taken for another particle.
        const int r = Countdown(p);
        // A streak that runs out is placed again at once: streaks circle until the burst ends.
        if (before != 0 && p->life == 0) EftBurst_InitStreak(p);
        return r;
    }
    case EftBurstUpdateOp::Flash:
        Move(p, kDampSlow);
        // Grows by a fifth each update on top of the small addition: 10 becomes 12.12.
        p->scale = (p->scale + kJitter) * kFlashGrow;
        return Countdown(p);
    case EftBurstUpdateOp::Ring: {
        Move(p, kDampSlow);
        if (p->lifeMax) {
            f32 t = Fi(p->lifeMax - p->life) / Fi(p->lifeMax);
            // Folds the age so the ring opens and closes. At size 70 and full life 8, life 8 gives
            // 10, life 4 gives 70 * 0.5 + 10 = 45, and life 2 gives 27.5.
            if (t > kHalf) t = kOne - t;
            p->scale = p->size * t + kRingBase;
        }
        return Countdown(p);
    }
    case EftBurstUpdateOp::Glow:
        Move(p, kDampSlow);
        p->scale = p->scale + kGlowGrow;
        return Countdown(p);
    case EftBurstUpdateOp::Move:
        Move(p, kDampSlow);
        return Countdown(p);
    default:
        // A particle of an unhandled kind is not moved and stays hidden.
        return 0;
    }
}
