// Shot slots in a headless duel: fighter 0's object is given shot packs for slots 0 and 2 and
// skill and super tables of the null kind, and the scene rebuilds its shot record as the load does
// for a replaced fighter. Fighter code's requests then print their trace lines, the skill's
// timeline opens from its table frames and its lead timer runs in the draw pass, also in frames
// that are re-simulated (their packets go nowhere). Two runs print and count alike.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/action/btl_char_param.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj.h"
#include "battle_fixture.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/netplay/net_session.h"
#include "support/battle_duel.h"
#include "support/quiet_stream.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/stream.h"
#include "vu0/vu0.h"

namespace {
void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};
void StartById(ADXT, int) {}
const StreamNeighbours kStream = QuietStream(StartById);

constexpr int kFrames = 40;
constexpr int kRequestAt = 2;
constexpr int kSkillSlot = 0, kSuperSlot = 2;
constexpr u32 kShotPackWord = 33;  // word 33 + slot of the object's table block: the slot's shot pack

int gSkillOn;  // fighter 0 is in its skill action
int InSkill(int objId) { return objId == 0 && gSkillOn; }

struct Seen {
    std::vector<s32> fireTimer;  // by update number: the skill timeline's lead timer, -1 none
};
Seen *gSeen;
int gResimFrom, gResimTo;  // updates whose frames are re-simulations

const EftTechEvtTask *SkillTimeline() {
    const EftTechEvt *m = EftTechEvt_GetMgr();
    const EftShotSlot *s = EftShot_GetSlot(0, kSkillSlot);
    if (!m || !m->list || !s) return nullptr;
    const BtlTaskList *l = Port_Ptr<BtlTaskList>(m->list);
    for (GAddr t = l->head; t; t = Port_Ptr<BtlTask>(t)->next) {
        const BtlTask *task = Port_Ptr<BtlTask>(t);
        const EftTechEvtTask *w = Port_Ptr<EftTechEvtTask>(task->work);
        if (!(task->bits & kBtlTaskDead) && w->arg.src == Port_Addr(s)) return w;
    }
    return nullptr;
}

void OnUpdate(int n) {
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    if (n == kRequestAt) {
        // As the fighters ask (FxShotReq of a technique shot): the super first, then the skill.
        const FxShotReq super{0, kSuperSlot, 0, 0, F32(0x3FC00000), F32(0x41200000), kZero};
        const FxShotReq skill{0, kSkillSlot, 0, 0, F32(0x40000000), F32(0x41200000), kZero};
        EftShot_Request(&super);
        EftShot_Request(&skill);
    }
    const EftTechEvtTask *w = SkillTimeline();
    if (gSeen->fireTimer.size() <= static_cast<size_t>(n)) gSeen->fireTimer.resize(static_cast<size_t>(n) + 1, -1);
    gSeen->fireTimer[static_cast<size_t>(n)] = w ? w->arg.fireTimer : -1;
    gPortResim = n >= gResimFrom && n < gResimTo ? 1 : 0;
}

class ShotBattle : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        BtlCharApiHooks h{};
        h.isInSkill = InSkill;
        BtlCharApi_SetHooksForTest(&h);
    }
    void TearDown() override {
        gPortResim = 0;
        unsetenv("KRV_VFX_TRACE");
        Port_EnvResetForTest();
        BtlCharApi_SetHooksForTest(nullptr);
        Fake_InstallCharHooks();
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        BattleFixture::TearDown();
    }
    static inline BtlSkillData sSkill{};  // program data: the object's tables hold game addresses
    static inline BtlSuperData sSuper{};
    static inline u8 sPack[64] = {};  // the slots' shot pack: the null kind reads nothing of it

    // One battle; returns its "tag shot:" lines.
    static std::string Run(Seen *seen, int resimFrom, int resimTo) {
        gSeen = seen;
        gResimFrom = resimFrom, gResimTo = resimTo;
        gSkillOn = 1;
        sSkill = BtlSkillData{};
        sSuper = BtlSuperData{};
        const s8 null = kEftShotTypeNull;
        memcpy(reinterpret_cast<u8 *>(&sSkill) + 96 + kSkillSlot, &null, 1);   // the skill's kind
        memcpy(reinterpret_cast<u8 *>(&sSuper) + 312 + kSuperSlot - 2, &null, 1);  // the super's kind
        // The skill's events come from its table's frames: start at 0, fire at 30, end at 60.
        const s8 frames[6] = {0, 30, 60, -1, -1, -1};
        for (int j = 0; j < 6; j++) memcpy(reinterpret_cast<u8 *>(&sSkill) + 84 + 2 * j + kSkillSlot, &frames[j], 1);

        Heap_ResetForTest();
        Vu0_Init();
        Port_Srand(1);
        BattleTest_SetUpDuel(&kNoChip, &kStream);
        setenv("KRV_VFX_TRACE", "1", 1);
        Port_EnvResetForTest();
        testing::internal::CaptureStdout();
        Battle_Init();
        BtlObj *obj = BtlChar_GetObj(BtlChar_Get(0));
        EXPECT_TRUE(obj) << "the load made fighter 0's object";
        if (obj) {
            u32 *words = reinterpret_cast<u32 *>(&obj->tbl);
            words[kShotPackWord + kSkillSlot] = words[kShotPackWord + kSuperSlot] = Port_Addr(sPack);
            obj->tbl.params[4] = Port_Addr(&sSkill);
            obj->tbl.params[1] = Port_Addr(&sSuper);
        }
        // The load's steps for a fighter whose model was replaced.
        BtlScene_FreeChar(0);
        BtlScene_CreateChar(0);
        Fake_Sequence() = FakeSequence{};
        Fake_Sequence().endAt = kFrames;
        Fake_Sequence().onUpdate = OnUpdate;
        Battle_Loop();
        gPortResim = 0;
        if (obj) {
            u32 *words = reinterpret_cast<u32 *>(&obj->tbl);
            words[kShotPackWord + kSkillSlot] = words[kShotPackWord + kSuperSlot] = 0;
            obj->tbl.params[4] = obj->tbl.params[1] = 0;
        }
        Battle_Term();
        const std::string out = testing::internal::GetCapturedStdout();
        unsetenv("KRV_VFX_TRACE");
        Port_EnvResetForTest();
        std::string lines;
        for (size_t at = 0; at < out.size();) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(at, end - at);
            if (line.rfind("tag shot:", 0) == 0) lines += line + "\n";
            at = end + 1;
        }
        gSeen = nullptr;
        return lines;
    }
};

TEST_F(ShotBattle, NullShotsTraceAndTimersRunInEveryDraw) {
    Seen live;
    const std::string trace = Run(&live, 0, 0);
    EXPECT_EQ(trace,
              "tag shot: actor=0 slot=2 group=1 instance=1\n"
              "tag shot: actor=0 slot=0 group=1 instance=1\n"
              "tag shot: START actor=0 frame=1\n"
              "tag shot: FIRE actor=0 frame=31\n");
    ASSERT_GE(live.fireTimer.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(live.fireTimer[kRequestAt - 1], -1) << "no timeline before the request";
    EXPECT_EQ(live.fireTimer[kRequestAt], 25) << "made by the request, after the update walk";
    // The lead (25 frames) counts down once a frame from the start's draw on; the hold is released
    // when it reaches 0.
    EXPECT_EQ(live.fireTimer[kRequestAt + 1], 25) << "the start's update, before its draw";
    EXPECT_EQ(live.fireTimer[kRequestAt + 2], 24);
    EXPECT_EQ(live.fireTimer[kRequestAt + 25], 1);
    EXPECT_EQ(live.fireTimer[kRequestAt + 26], 0);
    EXPECT_EQ(live.fireTimer[kFrames - 1], 0);

    Seen again;
    EXPECT_EQ(Run(&again, 0, 0), trace) << "a second run prints the same";
    EXPECT_EQ(again.fireTimer, live.fireTimer);

    // Frames 5..20 re-simulated: the draw pass still walks the timelines, so the timer counts alike.
    Seen resim;
    EXPECT_EQ(Run(&resim, 5, 21), trace);
    EXPECT_EQ(resim.fireTimer, live.fireTimer);
}
}  // namespace
