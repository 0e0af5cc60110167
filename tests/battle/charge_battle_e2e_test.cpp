// The ki charge in a headless duel: from frame 4 fighter 0's effect step finds its charge request
// (set as its action code sets it, just before the step runs), bursts at frame 6 and lets go at
// frame 30. The charge plays the set of fighter 0's pack entry 2 (a test-built pack): a red
// particle part from the start, a second one from the burst, at body node 3. The fighters have no
// models, so fighter 0's body stands in front of the camera through the fighter API's test hooks.
// The software path draws the frames; the picture (written as a PNG) shows the charge's particles
// at node 3 and the charge fades over the set's ending frames. The charge's and the particles'
// memory and the random state copied after frame 8 and put back after frame 14 step frames 9..14
// again (the request held alike) and end as they did.
// Fighter 0's effect root makes its charge manager: the test answers pack bit 1 (the charge's) for
// it and hands the kinds its pack.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_char_slot.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_charge.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle_fakes/stage_file_builder.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/battle_duel.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "support/gs_packets.h"
#include "support/quiet_stream.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/dev_hooks.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/startup.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

constexpr int kFrames = 40;
constexpr int kChargeAt = 4, kBurstAt = 6, kLetGoAt = 30;  // updates whose effect step finds the requests
constexpr int kCopyAt = 8, kRestoreAt = 14;                 // memory copied after update 8, put back after 14
constexpr int kEndFrames = 4;                                // the set's ending frames
constexpr int kPicAt = 10;                                   // the picture's frame
constexpr int kFxStepPhase = 250;          // fighter 0's heap check just before its effect step
constexpr int kChargeBit = 7, kBurstBit = 8;
constexpr int kAhead = 150;
constexpr int kChargePackBit = 1;
constexpr u32 kOrange = 0x80083080;  // palette ABGR: red 80, green 30, blue 08

// ---- fighter 0's character pack: entry 2 holds the charge's set ----

std::vector<u8> ChargePack() {
    EftPtclDef def = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(def.interval, F32(0x42C80000));  // one burst
    eft_ptcl_file::Keys(def.life, F32(0x42C80000));
    eft_ptcl_file::Points(def.width, f32::fromInt(6));
    eft_ptcl_file::Points(def.height, f32::fromInt(6));
    eft_ptcl_file::Points(def.speed, kZero);
    EftSetFileGroup g;
    g.kind = 5;
    EftEmitDef start = EftSetFile::Part(0, 0, 5), burst = EftSetFile::Part(1, 0, 5);
    start.rate = burst.rate = F32(0x42C80000);
    g.parts = {start, burst};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? kOrange : 0u; }));
    for (int i = 0; i < 2; i++) {
        g.recs.push_back(EftPtclFile_Bytes(def));
        g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_WhiteColours()));
    }
    EftSetFile f;
    f.hdr.endFrames = kEndFrames;
    f.groups = {g};
    std::vector<std::vector<u8>> entries(12, std::vector<u8>(16, 0));
    entries[2] = f.Pack(1);
    return EftSetFile::PackOf(entries);
}

// The common effect pack: empty entries.
std::vector<u8> CommonPack() { return EftSetFile::PackOf(std::vector<std::vector<u8>>(616, std::vector<u8>(16, 0))); }

// ---- what the run sees ----

struct RunSeen {
    int maxCharges = 0;          // charge tasks alive at once
    int activeFrames = 0;        // updates ending with the charge active
    int firstActive = -1, lastActive = -1;
    int partsAtPic = 0;          // live particle emitters at the picture's frame
    bool bursted = false;        // the burst's phase ran
    int nodeX = -1, nodeY = -1;  // node 3 on the picture
    u32 at = 0, before = 0;      // its pixel in the picture and the frame before the charge
    std::vector<effect_duel::RegWrites> packets;  // a frame's register writes, from frame 1
    std::vector<u32> picture;
    bool rerunMatches = false;
    bool stepped = false;  // frames 9..14 changed the memory
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    GAddr charPack = 0;
    Vec4 body{};
    bool placed = false;
    std::vector<u32> bare;
    std::vector<std::vector<u8>> mem, memAt14;
    std::vector<std::pair<GAddr, size_t>> regions;
    u64 rand = 0;
};
Live gLive;

BtlTaskList *ListOf(int c, int k) { return EftChar_GetList(c, k); }
GAddr PackOf(int c) { return c == 0 ? gLive.charPack : 0; }
const EftKindNeighbours kKinds = {EftChar_GetList, EftChar_SetList, PackOf};
int PackBit(int c, int bit) { return c == 0 ? bit == kChargePackBit : BtlScene_TestCharPackBit(c, bit); }
void SceneReset(int mode) { BtlScene_Reset(mode); }
const EftCharNeighbours kChars = {BtlScene_GetCharCount, PackBit, BtlCharApi_HasKiBlastType2,
                                  BtlCharApi_HasKiBlastType3, SceneReset};

// The requests as fighter 0's action code leaves them, right before its effect step; its body
// stands 150 ahead of the camera.
void HeapCheck(int phase) {
    if (phase != kFxStepPhase) return;
    BtlChar *c = BtlChar_Get(0);
    if (!c) return;
    const int n = gLive.frame;
    if (n >= kChargeAt && n < kLetGoAt) BtlChar_SetFxBit(c, kChargeBit);
    if (n == kBurstAt) BtlChar_SetFxBit(c, kBurstBit);
    if (!gLive.placed) gLive.placed = effect_duel::AheadOfCamera(kAhead, &gLive.body);
}

// Fighter 0's nodes all stand at its body point; other fighters at their position.
void BodyNode(int objId, int, Vec4 *out) {
    const BtlChar *c = BtlChar_Get(objId);
    *out = objId == 0 ? gLive.body : (c ? c->pose.pos : Vec4{});
    out->w = kOne;
}
f32 BodyHeight(int) { return F32(0x421ACCCC); }  // 38.7: the charge's scale is 2
BtlCharApiHooks sBody;

int LiveTasks(const BtlTaskList *l) {
    int n = 0;
    for (GAddr t = l ? l->head : 0; t; t = Port_Ptr<BtlTask>(t)->next)
        if (!(Port_Ptr<BtlTask>(t)->bits & kBtlTaskDead)) n++;
    return n;
}

// The charge's memory (its list, tasks, work, the manager's block, the object slots) and the
// particle family's (manager, pool, emitters).
void CopyMemory() {
    gLive.regions.clear();
    auto region = [](GAddr at, size_t n) { gLive.regions.push_back({at, n}); };
    const BtlTaskList *charges = ListOf(0, kEftChargeKind);
    region(Port_Addr(charges), sizeof(BtlTaskList));
    region(charges->tasks, sizeof(BtlTask) * kEftChargeCap);
    region(charges->work, kEftChargeCap * ((sizeof(EftCharge) + 3) & ~size_t{3}));
    region(*Port_Ptr<GAddr>(Port_Ptr<BtlTask>(charges->parent)->work), sizeof(EftQEmitSet));
    region(gEftCharSlot, sizeof(EftCharSlots));
    const EftPtclMgr *m = EftPtcl_GetMgr();
    const BtlTaskList *list = EftPtcl_GetList();
    region(Port_Addr(m), sizeof(EftPtclMgr));
    region(m->pool, sizeof(EftPtcl) * kEftPtclPool);
    region(Port_Addr(list), sizeof(BtlTaskList));
    region(list->tasks, sizeof(BtlTask) * kEftPtclEmitters);
    region(list->work, sizeof(EftPtclWork) * kEftPtclEmitters);
    gLive.mem.clear();
    for (const auto &[at, n] : gLive.regions) gLive.mem.emplace_back(Port_Ptr<u8>(at), Port_Ptr<u8>(at) + n);
    gLive.rand = gPortRandNext;
}

void RestoreMemory() {
    for (size_t i = 0; i < gLive.regions.size(); i++)
        std::memcpy(Port_Ptr<u8>(gLive.regions[i].first), gLive.mem[i].data(), gLive.mem[i].size());
    gPortRandNext = gLive.rand;
}

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    if (n == 1) {
        EXPECT_TRUE(ListOf(0, kEftChargeKind)) << "the root made fighter 0's charge manager";
    }
    RunSeen &run = *gLive.run;
    run.maxCharges = std::max(run.maxCharges, LiveTasks(ListOf(0, kEftChargeKind)));
    if (EftCharge_IsActive(0)) {
        run.activeFrames++;
        if (run.firstActive < 0) run.firstActive = n;
        run.lastActive = n;
        const GAddr t = EftCharSlot_Get0(0);
        if (t && (Port_Ptr<EftCharge>(Port_Ptr<BtlTask>(t)->work)->flags & kEftChargeBurstDone)) run.bursted = true;
    }
    if (n == kPicAt) run.partsAtPic = LiveTasks(EftPtcl_GetList());
    if (n == kCopyAt) CopyMemory();
    if (n == kRestoreAt) {
        const std::vector<std::vector<u8>> copy = gLive.mem;
        CopyMemory();
        gLive.memAt14 = gLive.mem;
        run.stepped = gLive.memAt14 != copy;
        gLive.mem = copy;
        RestoreMemory();
    }
    if (n == 2 * kRestoreAt - kCopyAt) {
        const std::vector<std::vector<u8>> copy = gLive.mem;
        CopyMemory();
        run.rerunMatches = gLive.mem == gLive.memAt14;
        gLive.mem = copy;
    }
}

using effect_duel::kPicW;
using effect_duel::Picture;
using effect_duel::Project;

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("charge-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    RunSeen &run = *gLive.run;
    run.packets.resize(static_cast<size_t>(f));
    run.packets.back() = d.regs();
    const u32 drawn = effect_duel::DrawnBuffer();
    if (f == kChargeAt - 1) gLive.bare = Picture(drawn);
    if (f == kPicAt) {
        run.picture = Picture(drawn);
        int x, y;
        if (Project(gLive.body, &x, &y)) {
            run.nodeX = x, run.nodeY = y;
            run.at = run.picture[static_cast<size_t>(y) * kPicW + x];
            run.before = gLive.bare[static_cast<size_t>(y) * kPicW + x];
        }
    }
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class ChargeBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        gDevHooks.heapCheck = HeapCheck;
        sBody = BtlCharApiHooks{};
        sBody.getNodePos = BodyNode;
        sBody.getHeight = BodyHeight;
        BtlCharApi_SetHooksForTest(&sBody);
        EftKinds_SetNeighboursForTest(&kKinds);
        EftChar_SetNeighboursForTest(&kChars);
    }
    void TearDown() override {
        EftKinds_SetNeighboursForTest(nullptr);
        EftChar_SetNeighboursForTest(nullptr);
        EffectDuel::TearDown();
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        gLive.placed = false;
        StartDuel(&kSoftChip);
        common.data[1] = Place(CommonPack());
        gLive.charPack = Place(ChargePack());
        RunBattle(kFrames, OnUpdate);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(ChargeBattleEndToEnd, FighterZeroChargesItsPartsShowAtNodeThreeAndARerunMatches) {
    const RunSeen run = Battle();
    ASSERT_EQ(run.packets.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(run.maxCharges, 1) << "one charge while the request is held";
    EXPECT_EQ(run.firstActive, kChargeAt + 1) << "seen from the update after the step that started it";
    EXPECT_TRUE(run.bursted);
    // Active through the let-go update and the set's ending frames.
    EXPECT_GE(run.lastActive, kLetGoAt + kEndFrames - 1);
    EXPECT_LE(run.lastActive, kLetGoAt + kEndFrames + 1);
    EXPECT_EQ(run.partsAtPic, 2) << "the start's and the burst's emitters";

    // The charge's particles at node 3: red over the black of the frame before the charge.
    ASSERT_GE(run.nodeX, 0) << "node 3 is on the picture";
    Png(run.picture, "charge-burst.png");
    const int r = static_cast<int>(run.at & 0xFF), g = static_cast<int>((run.at >> 8) & 0xFF);
    const int b = static_cast<int>((run.at >> 16) & 0xFF);
    EXPECT_GT(r, static_cast<int>(run.before & 0xFF) + 64) << std::hex << run.at << " over " << run.before;
    EXPECT_GT(r, g + 64) << std::hex << run.at;
    EXPECT_GT(r, b + 64) << std::hex << run.at;

    // The rerun: frames 15..20 stepped from the copy of frame 8 end where frames 9..14 ended.
    EXPECT_TRUE(run.stepped);
    EXPECT_TRUE(run.rerunMatches);
}

}  // namespace
