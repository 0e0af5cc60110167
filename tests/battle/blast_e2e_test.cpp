// A ki blast from a replayed pad, end to end: the replay's tap of the blast button reaches the
// neutral handler as predicate 89, the plain blast pays its ki on entry and plays the first hand,
// the motion's fire event makes the fighter's effect step fire a ki blast into fighter 0's effect
// root (its kind managers read from a character pack built here), the blast flies at fighter 1,
// the frame's effect hit passes meet it with fighter 1's body, the hit reaction deals the blast's
// damage and the blast ends; its set's end part puts an orange particle at the contact point,
// drawn through the particle family, the ordering table and the software GS (written as PNGs).
// Two runs from the same replay match, and so do frames 20 on when run again from the effects'
// memory of frame 20.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battle/action/btl_tech.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_kiblast.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_move.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/stage/eft_det.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "gs/chip/gs_mem.h"
#include "hit_fixture.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/eft_draw_world.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "vu0/vu0.h"

namespace {

// The first hand's motion: one fire event (event bit 2) on frame 6.
struct FireMotion {
    alignas(16) u8 bytes[kBtlMotionHeader + 16];
    static constexpr int kFires = 6;
    void Build() {
        std::memset(bytes, 0, sizeof bytes);
        bytes[1] = 1;
        u8 *fire = bytes + kBtlMotionHeader;
        fire[0] = 1u << 2, fire[8] = kFires;
    }
};

// The battle pool's blocks, kept by address: the rerun copies them all.
std::map<GAddr, size_t> gBlocks;
GAddr PoolAlloc(int, s32 size) {
    const size_t n = static_cast<size_t>((size + 31) & ~31);
    const GAddr a = Port_Addr(Port_LowAlloc(n));
    if (a) gBlocks[a] = n;
    return a;
}
void PoolFree(int, GAddr p) {
    if (!p) return;
    gBlocks.erase(p);
    Port_LowFree(Port_Ptr<void>(p));
}
int PoolCurrent() { return 0; }
const BtlPoolHooks kPool{PoolAlloc, PoolFree, PoolCurrent};

constexpr u32 kOrange = 0x80083080;  // palette ABGR: red 80, green 30, blue 08
constexpr int kPackBit2 = 0x2;       // the feature word's bit for pack bit 2: a ki-blast manager in slot 1
constexpr int kEndFrames = 4;

// Fighter 0's character pack: entry 1 holds the feature word (in entry 1 of its own pack), entry 3
// the blast's set, whose one particle part opens at the blast's end where the blast is.
std::vector<u8> CharPack() {
    EftPtclDef def = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(def.interval, F32(0x42C80000));  // one burst
    eft_ptcl_file::Keys(def.life, F32(0x42C80000));
    eft_ptcl_file::Points(def.width, f32::fromInt(4));
    eft_ptcl_file::Points(def.height, f32::fromInt(4));
    eft_ptcl_file::Points(def.speed, kZero);
    EftSetFileGroup g;
    g.kind = 5;
    g.parts = {EftSetFile::Part(2, 0, 5)};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? kOrange : 0u; }));
    g.recs = {EftPtclFile_Bytes(def), EftPtclFile_Bytes(EftPtclFile_WhiteColours())};
    EftSetFile set;
    set.hdr.width0 = kOne;
    set.hdr.endFrames = kEndFrames;
    set.groups = {g};
    const std::vector<u8> features = EftSetFile::PackOf({{0}, {kPackBit2, 0, 0, 0}});
    return EftSetFile::PackOf({{0}, features, {0}, set.Pack(1)});
}

struct FrameSeen {
    int act0, motion0, ki0, hp1, fired, reaction1;
    u32 tag;     // the blast task's tag word (0 before the fire)
    int flying;  // the blast is in the tree
    u32 z;       // its place along the way (bits)
    u64 picture; // the frame's picture, hashed
    bool operator==(const FrameSeen &) const = default;
};

constexpr int kPicW = 512, kPicH = 448;
constexpr u32 kGrey = 0x80404040;
constexpr int kOffX = 1792, kOffY = 1824;  // the battle's drawing offset (XYOFFSET), in pixels

u32 Px(int x, int y) { return Gs_VramRead(0, kPicW / 64, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF; }
void ClearPicture() {
    for (int y = 0; y < kPicH; y++)
        for (int x = 0; x < kPicW; x++) Gs_VramWrite(0, kPicW / 64, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), kGrey);
}
std::vector<u8> PictureRgba() {
    std::vector<u8> rgba(static_cast<size_t>(kPicW) * kPicH * 4);
    for (int y = 0; y < kPicH; y++)
        for (int x = 0; x < kPicW; x++) {
            const u32 c = Px(x, y);
            u8 *o = &rgba[(static_cast<size_t>(y) * kPicW + x) * 4];
            o[0] = static_cast<u8>(c), o[1] = static_cast<u8>(c >> 8), o[2] = static_cast<u8>(c >> 16), o[3] = 255;
        }
    return rgba;
}
u64 Hash(const std::vector<u8> &b) {
    u64 h = 1469598103934665603ull;
    for (u8 c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}
// Where a world point lands on the picture.
void ScreenOf(const Vec4 &at, int *x, int *y) {
    Vec4 p = at;
    p.w = kOne;
    IVec4 s;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&eft_draw_world::gView.world2screen);
    Vu0Cur_ProjectPoint(&s, &p);
    Vu0Cur_Pop();
    *x = (s.x >> 4) - kOffX;
    *y = (s.y >> 4) - kOffY;
}

// Effects in this duel are never stopped or hidden.
int Never(int, int) { return 0; }
int InView(int) { return 1; }
const EftFamilyNeighbours kGates = {Never, Never, InView};
int Ready() { return 1; }

class BlastEndToEnd : public HitTest {
protected:
    static constexpr int kCost = 1000;
    static constexpr int kTapFrames = 2;  // the blast button is held two frames, then let go
    static inline FireMotion fire;
    static inline BtlBodyPart body;  // fighter 1's one body part, around its middle
    static inline EftDetHooks det;
    static inline GAddr pack;
    static inline BtlTaskList *root;
    static inline BtlTask *blast;  // fighter 0's ki blast, once fired
    static inline int fired;       // fire requests seen
    static inline int savedCount;

    static void OnPending(const char *call) {
        int objId = -1;
        if (std::sscanf(call, "EftKiBlast_Fire %d", &objId) == 1) ++fired;
    }

    void SetUp() override {
        HitTest::SetUp();
        UseRealInput();
        std::memset(FF::animFlags, 0, sizeof FF::animFlags);
        fire.Build();
        for (int k = 0; k < 16; ++k) FF::SetAll(ActParam::KiBlastCost, k, kCost);
        FF::SetAll(ActParam::Count80, 0, 5);
        BtlKiBlastData &b = sec[0].KiBlast(0);
        b.damage = b.guardDamage = 900;  // 945 with the kind's scaling
        b.ki = kCost;
        b.react = 5;
        b.hits = 1;
        b.push = b.guardPush = kOne;
        b.speed = Fl(43.2f);  // about 4 units a frame
        b.time = kOne;        // 30 frames of flight
        b.unk28 = Fl(2.0f);   // the hit spheres' radius (the set's width is 1)
        for (int i = 0; i < 2; ++i) {
            Par(i).blastLimitA = 5;
            StandReady(i);
        }
        FakeWorld::seq = 3;
        BtlChar_SetStageHookForTest(FakeWorld::RestartNewMotions);
        // The effect hit list as a battle sets it up; the passes find fighters' objects in the duel.
        gBlocks.clear();
        BtlPool_SetHooksForTest(&kPool);
        EftHit_Init();
        ASSERT_NE(EftHit_GetList(), nullptr);
        EftDet_ResetForTest();
        det = EftDetHooks{};
        det.obj = [](int objId) { return objId >= 0 && objId < 2 ? &Obj(objId) : nullptr; };
        EftDet_SetHooksForTest(&det);
        // Drawing: packet buffers, the ordering table, the battle view and the software GS.
        Dma_ResetForTest();
        Dma_InitBuffers();
        Ot_ResetForTest();
        Ot_SetStageReadyForTest(Ready);
        Ot_Init();
        View &v = eft_draw_world::gView;
        v = View{};
        Mtx_StoreIdentity(&v.world2view);
        Mtx_StoreIdentity(&v.world2view2);
        v.world2screen = EftTest_World2Screen(eft_draw_world::Dist());
        EftGfx_SetNeighboursForTest(&eft_draw_world::kWorld);
        EftGfx_UpdateClipPlanes();
        EftFamily_SetNeighboursForTest(&kGates);
        Test_SoftGsPictures();
        EftVram_ResetForTest();
        EftVram_Init();
        Port_Srand(7);
        // Fighter 0's character pack, and the scene's character layer with a particle manager.
        const std::vector<u8> bytes = CharPack();
        pack = Port_Addr(Port_LowAlloc(bytes.size()));
        std::memcpy(Port_Ptr(pack), bytes.data(), bytes.size());
        reinterpret_cast<u32 *>(&Obj(0).tbl)[16] = pack;
        savedCount = BtlScene_GetCharCount();
        BtlScene_SetCharCount(2);
        BtlTask_ResetForTest();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftCharRootClass, 0), nullptr);
        ASSERT_NE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0), nullptr);
        ASSERT_NE(EftChar_GetList(0, kEftCharKindKiBlast1), nullptr) << "pack bit 2: the ki blasts of slot 1";
        blast = nullptr;
        fired = 0;
        Pending_SetRecorderForTest(OnPending);
        ReplayFighter0(40, kTapFrames, 1u << 2);
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        BtlTaskList_DestroyRoot();
        BtlTask_ResetForTest();
        root = nullptr;
        BtlScene_SetCharCount(savedCount);
        reinterpret_cast<u32 *>(&Obj(0).tbl)[16] = 0;
        Port_LowFree(Port_Ptr<void>(pack));
        EftVram_Term();
        Ot_Term();
        Ot_SetStageReadyForTest(nullptr);
        Gs_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        EftFamily_SetNeighboursForTest(nullptr);
        EftGfx_SetNeighboursForTest(nullptr);
        EftDet_SetHooksForTest(nullptr);
        EftHit_Term();
        BtlPool_SetHooksForTest(nullptr);
        BattleReplay_SetActive(0);
        HitTest::TearDown();
    }

    // Fighter 1's body part sphere stands around its middle, wherever the hit pushes it.
    static void PlaceBody() {
        const Vec4 &p = F(1)->pose.pos;
        body = BtlBodyPart{};
        body.flags = 1;
        body.center = Vec4{p.x, p.y, p.z, kOne};
        body.radius = radius[1];
        BtlObjBody &b = Obj(1).body;
        b.parts = Port_Addr(&body);
        const f32 r = body.radius;
        const f32 lo[3] = {p.x - r, p.y - r, p.z - r}, hi[3] = {p.x + r, p.y + r, p.z + r};
        for (int i = 0; i < 3; ++i) b.centerBox[i] = lo[i], b.centerBox[3 + i] = hi[i];
    }

    // One frame as the battle runs it: the hit list opens, then the fighters' input, action,
    // motion events and effect step (the fire event fires the blast into fighter 0's root), the
    // floor, the scene's update (the blast moves and registers its record), the effect hit passes,
    // the results and the post-update (the blast reads its contact), then the draw.
    static void Frame() {
        EftHit_BeginFrame();
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        for (int i = 0; i < 2; ++i) {
            BtlMove_UpdateAction(F(i));
            const int m = F(i)->anim.cur;
            Obj(i).anim.layer[0].data = m == 113 || m == 114 ? Port_Addr(fire.bytes) : 0;
            BtlObjAnim_UpdateEvents(&Obj(i));
            BtlFx_FireKiBlast(F(i));
        }
        if (!blast && fired) {
            const BtlTaskList *l = EftChar_GetList(0, kEftCharKindKiBlast1);
            blast = l && l->head ? Port_Ptr<BtlTask>(l->head) : nullptr;
        }
        StandOnFloor();
        PlaceBody();
        BtlTaskList_Update(root);
        EftDet_Update();
        EftHit_UpdateResults();
        BtlTaskList_PostUpdate(root);
        EftHit_SpawnImpacts();
        KeepPlaces();
        ClearPicture();
        Ot_Reset();
        EftVram_UploadAll();
        EftVram_Reset();
        BtlTaskList_Draw(root);
        Ot_Draw();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
        Dma_ResetBuffers();
    }
    static FrameSeen Seen() {
        const bool live = blast && BtlTask_IsLinked(blast);
        return {F(0)->act.current,
                F(0)->anim.cur,
                BtlChar_ActiveMember(F(0))->gauge.ki,
                BtlSide_GetHp(1),
                fired,
                F(1)->react.reaction,
                blast ? blast->tag : 0u,
                live ? 1 : 0,
                blast ? Port_Ptr<EftKiBlast>(blast->work)->pose.pos.z.bits : 0u,
                Hash(PictureRgba())};
    }
    static std::vector<FrameSeen> Run(int from, int to) {
        std::vector<FrameSeen> seen;
        for (int f = from; f < to; ++f) {
            Frame();
            seen.push_back(Seen());
        }
        return seen;
    }

    // The effects' memory (every battle-pool block) and the random state.
    struct Copy {
        std::map<GAddr, std::vector<u8>> blocks;
        u64 rand = 0;
    };
    static Copy Take() {
        Copy c;
        for (const auto &[at, n] : gBlocks) c.blocks[at].assign(Port_Ptr<u8>(at), Port_Ptr<u8>(at) + n);
        c.rand = gPortRandNext;
        return c;
    }
    static void PutBack(const Copy &c) {
        for (const auto &[at, bytes] : c.blocks)
            if (gBlocks.count(at)) std::memcpy(Port_Ptr<u8>(at), bytes.data(), bytes.size());
        gPortRandNext = c.rand;
    }
};

TEST_F(BlastEndToEnd, ReplayedBlastFliesHitsAndEndsWithItsSetAtTheContact) {
    constexpr int kFrames = 30, kCopyAt = 20;
    const int hp = BtlSide_GetHp(1);
    std::vector<FrameSeen> seen = Run(0, kCopyAt);
    const Copy at20 = Take();
    const std::vector<FrameSeen> late = Run(kCopyAt, kFrames);
    seen.insert(seen.end(), late.begin(), late.end());
    const int n = static_cast<int>(seen.size());
    int entry = -1, firedAt = -1, hit = -1, ended = -1;
    for (int f = 0; f < n; ++f) {
        if (entry < 0 && seen[f].act0 == ACT_KI_BLAST) entry = f;
        if (firedAt < 0 && seen[f].fired > 0) firedAt = f;
        if (hit < 0 && seen[f].hp1 != hp) hit = f;
        if (firedAt >= 0 && ended < 0 && !seen[f].flying) ended = f;
    }
    ASSERT_EQ(entry, kTapFrames) << "the blast starts the frame the tap is let go";
    EXPECT_EQ(seen[entry].motion0, 113) << "the first hand";
    for (int f = 0; f < entry; ++f) EXPECT_EQ(seen[f].ki0, 100000) << f;
    EXPECT_EQ(seen[entry].ki0, 100000 - kCost) << "the ki goes on entry";
    ASSERT_GT(firedAt, entry) << "the motion's fire event fires the blast";
    ASSERT_NE(blast, nullptr) << "the blast is a task of fighter 0's kind slot 1";
    EXPECT_EQ(seen[n - 1].fired, 1) << "one shot";
    EXPECT_EQ(seen[firedAt].flying, 1);
    EXPECT_EQ(seen[firedAt].z, 0u) << "its first update holds it at the firing node";
    ASSERT_GT(hit, firedAt + 1) << "the blast reaches fighter 1";
    for (int f = firedAt; f < hit; ++f) {
        EXPECT_EQ(seen[f].tag & kEftTagHitFighter, 0u) << f;
        if (f > firedAt) {
            EXPECT_GT(f32::fromBits(seen[f].z), f32::fromBits(seen[f - 1].z)) << f << ": it flies on";
        }
    }
    EXPECT_EQ(hp - seen[hit].hp1, 950) << "945 rounded up to the next ten";
    EXPECT_EQ(seen[hit].tag & kEftTagHitFighter, kEftTagHitFighter) << "its task holds the fighter hit";
    EXPECT_EQ(seen[hit].reaction1, 5) << "the blast's reaction";
    // The blast's sphere (2) meets the body's (5) thirty units on: the frame it passes 23.
    // Fighter 1's body (radius 5) stands thirty units on: the blast was short of it the frame
    // before, and the contact point it takes lies past that place and short of the body's middle.
    const f32 prev = f32::fromBits(seen[hit - 1].z), contact = f32::fromBits(seen[hit].z);
    EXPECT_LT(prev, f32::fromInt(25));
    EXPECT_GT(contact, prev);
    EXPECT_LT(contact, f32::fromInt(30));
    for (int f = hit; f < n; ++f) EXPECT_EQ(seen[f].hp1, seen[hit].hp1) << f << ": the blast connects once";
    // The contact ends it: no motion, and gone the end frames of its set after.
    ASSERT_GT(ended, hit);
    EXPECT_EQ(ended, hit + kEndFrames + 2) << "ending frames, then the end";
    for (int f = hit + 1; f < ended; ++f) EXPECT_EQ(seen[f].z, seen[hit + 1].z) << f << ": it stays at the contact";
    EXPECT_EQ(seen[n - 1].ki0, 100000 - kCost) << "paid once";

    // From frame 20's memory the effects play frames 20 on again the same (the fighters run on).
    PutBack(at20);
    const std::vector<FrameSeen> again = Run(kCopyAt, kFrames);
    for (int f = kCopyAt; f < kFrames; ++f) {
        EXPECT_EQ(again[f - kCopyAt].picture, seen[f].picture) << f;
        EXPECT_EQ(again[f - kCopyAt].tag, seen[f].tag) << f;
        EXPECT_EQ(again[f - kCopyAt].flying, seen[f].flying) << f;
    }

    TearDown();
    SetUp();
    EXPECT_EQ(Run(0, kFrames), seen) << "a second run from the same replay plays the same";
}

TEST_F(BlastEndToEnd, TheSetsEndPartShowsAtTheContactPoint) {
    const int hp = BtlSide_GetHp(1);
    int hit = -1, x = -1, y = -1;
    u32 before = 0;
    for (int f = 0; f < 30 && hit < 0; ++f) {
        Frame();
        if (BtlSide_GetHp(1) == hp) continue;
        hit = f;
        ScreenOf(blast->pos, &x, &y);  // the contact point the hit passes gave the blast
        before = Px(x, y);
    }
    ASSERT_GE(hit, 0) << "the blast hit fighter 1";
    ASSERT_TRUE(x >= 0 && x < kPicW && y >= 0 && y < kPicH) << x << "," << y;
    EXPECT_EQ(before, kGrey & 0xFFFFFF) << "nothing drawn there before the blast ends";
    const std::string dir = Test_TempDir("ki-blast");
    EXPECT_TRUE(Test_WritePng(dir + "/contact-frame.png", kPicW, kPicH, PictureRgba().data()));
    Frame();  // the ending opens the end part at the blast's place
    const u32 c = Px(x, y);
    EXPECT_TRUE(Test_WritePng(dir + "/end-part-at-contact.png", kPicW, kPicH, PictureRgba().data()));
    const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
    EXPECT_GT(r, 0x40) << std::hex << c;
    EXPECT_GT(r, g) << std::hex << c << ": orange over grey";
    EXPECT_GT(g, b) << std::hex << c;
    EXPECT_EQ(Px(x, kPicH - 4), kGrey & 0xFFFFFF) << "away from the contact";
}
}  // namespace
