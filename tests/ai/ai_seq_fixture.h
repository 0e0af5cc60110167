// The sequence runner's fixture: a synthetic AI data block with sequence steps bound through a
// scripted common pack, and a two-fighter world (actor 0 runs sequences, actor 1 is its target)
// answered through the AI's neighbour table. Draws are checked against a standard MT19937.
#pragma once
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ai_rules_fixture.h"
#include "battle/ai/btl_ai_seq.h"
#include "battle/ai/btl_ai_step.h"
#include "battle_fakes/ai_data_builder.h"

namespace seq_test {

// The scripted fighters.
struct World {
    // SetUp copies a default World over the shared one, so these initialisers are the starting
    // state of each test. State 0 falls in whatever class the builder gives it; a test that needs
    // another class maps a state number with Class and then stores that number here.
    int state[2] = {0, 0};  // animation state numbers
    int anyFlag296 = 0;
    int powered = 0;
    int d74Diff = 0;
    f32 chargeRate = kZero;
    f32 altitude = kZero;
    f32 top = kZero;
    f32 height = kZero;
    f32 innerRadius = F32(0x43C80000);  // 400
    int stage4Or27 = 0;
    int pose[2] = {1, 1};
    Vec4 pos[2] = {};
    Vec4 rot[2] = {};
    // -1 stands for no skill: with sequence flag 0x10 a kind of 2 interrupts an entry and -1 does
    // not.
    int oppSkillKind = -1;
    int inClash = 0;
    int ki = 0;
    int hp = 20000;
    int members = 1, active = 0;
    int memberHp[5] = {}, memberKi[5] = {};
    int switchTarget = -1;
    int blocked = 0;
    int prompt = 0;
    int marked = 0;  // incoming blasts marked as noticed
    // The last injected input.
    int injected = 0;
    u32 buttons = 0;
    f32 stickX = kZero, stickY = kZero;
};
// The fakes are plain functions without a context argument, so tests steer them through this one
// global. A write takes effect on the next call of a fake, without rebinding.
inline World gSeqWorld;

namespace fake {
inline int In(int obj) { return obj == 0 || obj == 1; }
// Anything but actor 0 gets 0, so the two actors target each other.
inline int Target(int obj) { return obj == 0 ? 1 : 0; }
inline int StateNo(int obj) { return In(obj) ? gSeqWorld.state[obj] : 0; }
inline int AnyFlag296() { return gSeqWorld.anyFlag296; }
inline int Powered(int) { return gSeqWorld.powered; }
inline int D74(int) { return gSeqWorld.d74Diff; }
inline f32 Charge(int) { return gSeqWorld.chargeRate; }
inline f32 Altitude(int) { return gSeqWorld.altitude; }
inline f32 Top() { return gSeqWorld.top; }
inline f32 Height(int) { return gSeqWorld.height; }
inline f32 Inner() { return gSeqWorld.innerRadius; }
inline int Stage4Or27() { return gSeqWorld.stage4Or27; }
// The second argument is ignored: a fighter has one pose value, whatever it is asked with. Objects
// other than 0 and 1 read as 0, the opposite of the default 1.
inline int Pose(int obj, int) { return In(obj) ? gSeqWorld.pose[obj] : 0; }
inline void Pos(int obj, Vec4 *out) { *out = In(obj) ? gSeqWorld.pos[obj] : Vec4{}; }
inline void Rot(int obj, Vec4 *out) { *out = In(obj) ? gSeqWorld.rot[obj] : Vec4{}; }
inline int OppSkill(int) { return gSeqWorld.oppSkillKind; }
inline int Clash(int) { return gSeqWorld.inClash; }
inline int Ki(int) { return gSeqWorld.ki; }
inline int Hp(int) { return gSeqWorld.hp; }
inline int Members(int) { return gSeqWorld.members; }
inline int Active(int) { return gSeqWorld.active; }
inline int MemberHp(int, int m) { return m >= 0 && m < 5 ? gSeqWorld.memberHp[m] : 0; }
inline int MemberKi(int, int m) { return m >= 0 && m < 5 ? gSeqWorld.memberKi[m] : 0; }
inline int SwitchTarget(int) { return gSeqWorld.switchTarget; }
inline int Blocked(int) { return gSeqWorld.blocked; }
inline void Mark(int) { ++gSeqWorld.marked; }
inline int Prompt(int) { return gSeqWorld.prompt; }
// Keeps only the newest input but counts the calls, so a test can tell one hand-over from several.
inline void Inject(int, u32 b, f32 x, f32 y) {
    ++gSeqWorld.injected;
    gSeqWorld.buttons = b;
    gSeqWorld.stickX = x;
    gSeqWorld.stickY = y;
}
inline int Zero(int) { return 0; }
inline f32 ZeroF(int) { return kZero; }
}  // namespace fake

// A sequence of the data: its steps, pick, time limit and flags.
struct SeqSpec {
    // Tests fill this by position: {kSeq, {step}, 15, 2} is pick 15 with a limit of 2 seconds and
    // no flags. A new field therefore belongs at the end.
    int id;
    std::vector<BtlAiSeqStep> steps;
    int pick = 1;  // by argument
    int timeout = 0;
    int flags = 0;
};

// Test order matters: Class, StateFlags and PowerUpRate only edit the builder, so they must come
// before Bind, which builds and loads the pack. Stack and direct writes to the work come after
// Bind, which resets the sequence. World values can change at any point between frames.
class AiSeqFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is a global outside the fixture, so its 24 bytes are kept here and put back in
        // TearDown; other tests in the same program would otherwise see the zeros and the single
        // column set below.
        std::memcpy(savedAct_, D_002EDDC0, sizeof savedAct_);
        std::memset(D_002EDDC0, 0, sizeof savedAct_);
        D_002EDDC0[5] = 36;  // act column 5 answers the power-up roll (code 76)
        gSeqWorld = World{};
        // Starts from the shared table, then replaces entries one by one. Entries not named below
        // keep what Neighbours put there.
        nb_ = ai_world::Neighbours();
        nb_.target = fake::Target;
        nb_.stateNo = fake::StateNo;
        nb_.anyHasFlag128 = fake::AnyFlag296;
        nb_.poweredUp = fake::Powered;
        nb_.unkD74Diff = fake::D74;
        nb_.chargeRate = fake::Charge;
        nb_.getAltitude = fake::Altitude;
        nb_.stageTop = fake::Top;
        nb_.getHeight = fake::Height;
        nb_.stageInnerRadius = fake::Inner;
        nb_.stage4Or27 = fake::Stage4Or27;
        nb_.testPoseBit80 = fake::Pose;
        nb_.getPos = fake::Pos;
        nb_.getRot = fake::Rot;
        nb_.oppSkillKind = fake::OppSkill;
        nb_.isInClashA = fake::Clash;
        nb_.getKi = fake::Ki;
        nb_.getHp = fake::Hp;
        nb_.memberCount = fake::Members;
        nb_.activeMember = fake::Active;
        nb_.memberHpPercent = fake::MemberHp;
        nb_.memberKiPercent = fake::MemberKi;
        nb_.switchTarget = fake::SwitchTarget;
        nb_.isBlockedByOpponent = fake::Blocked;
        nb_.markIncomingBlast = fake::Mark;
        nb_.setInjectedInput = fake::Inject;
        nb_.stateWord = [](int) -> u64 { return 0; };
        nb_.checkUnkCAC = fake::Zero;
        nb_.promptButtons = fake::Prompt;
        nb_.isOppSkillFlag4 = fake::Zero;
        nb_.clashCountA = fake::Zero;
        nb_.clashCountB = fake::Zero;
        nb_.stunTimer = fake::Zero;
        nb_.testFlagBE = fake::Zero;
        nb_.pickFusionSlot = [](int) { return -1; };
        nb_.pickTransformSlot = [](int) { return -1; };
        nb_.isMoveSlotActive = [](int, int) { return 0; };
        nb_.paramByte8F = [](int, int) { return 0; };
        nb_.isBlastPassing = fake::Zero;
        nb_.blastShots = fake::Zero;
        nb_.unkE44B = fake::ZeroF;
        nb_.skillTable = [](int) -> GAddr { return 0; };
        nb_.moveTable = [](int) -> GAddr { return 0; };
        nb_.seqState = ai_test::fake::SeqFight;
        BtlAi_SetNeighboursForTest(&nb_);
        // Cleared before gBtlAi points at it, so no work or data binding of an earlier test
        // remains. Bind's check that data is non-zero relies on this.
        std::memset(&ai_test::gTestAi, 0, sizeof ai_test::gTestAi);
        gBtlAi.set(&ai_test::gTestAi);
        Rand_ResetForTest();
        BtlAiSeq_ResetFaultLog();
        builder_ = AiDataBuilder::WithProfiles(1);
    }
    void TearDown() override {
        ai_world::Release();
        std::memcpy(D_002EDDC0, savedAct_, sizeof savedAct_);
        Rand_ResetForTest();
    }

    // Lays the sequences' steps one after another (plus `extraSteps` spare), binds the data and
    // readies actor 0 at `level`.
    BtlAiWork *Bind(const std::vector<SeqSpec> &seqs, int level = 29, int extraSteps = 0) {
        // Steps of all sequences share one array, and each sequence records where its part begins.
        // With two sequences of 2 and 1 steps, first is 0 and 2 and the array holds 3. first has
        // to be read before the insert, while the size is still the start index.
        std::vector<BtlAiSeqStep> all;
        for (const SeqSpec &s : seqs) {
            builder_.act.first[s.id] = static_cast<u16>(all.size());
            builder_.act.count[s.id] = static_cast<u8>(s.steps.size());
            // The signed cast keeps negative picks such as -3, which the data fault test depends
            // on.
            builder_.act.pick[s.id] = static_cast<s8>(s.pick);
            builder_.act.timeout[s.id] = static_cast<s8>(s.timeout);
            builder_.act.seqFlags[s.id] = static_cast<u16>(s.flags);
            all.insert(all.end(), s.steps.begin(), s.steps.end());
        }
        all.resize(all.size() + static_cast<size_t>(extraSteps));
        // Steps are replaced on each Bind, but the per-id tables in builder_.act keep entries of
        // earlier calls. A later Bind should describe each sequence it means to run, since an old
        // id would still point into the former layout.
        builder_.steps = all;
        const std::vector<u8> pack = builder_.BuildPack(ai_test::kPackHeader);
        // The pack must fit the static buffer. ASSERT macros need a function returning void, hence
        // EXPECT here.
        EXPECT_LE(pack.size(), sizeof ai_test::gPack);
        ai_test::LoadPack(pack);
        AiThink_BindData(0);
        EXPECT_NE(ai_test::gTestAi.data, 0u);
        BtlAiWork *w = ai_world::ReadyActor(&ai_test::gTestAi.work[0], 0, level);
        BtlAiSeq_Reset(&w->seq);
        return w;
    }
    // The class table: state number -> class.
    void Class(int state, int cls) { builder_.act.stateClass[state] = static_cast<s8>(cls); }
    void StateFlags(int state, int flags) { builder_.act.stateFlags[state] = static_cast<u8>(flags); }
    // The power-up roll's act rate (code 76): 100 passes, 0 fails.
    void PowerUpRate(int rate) {
        // Low and high profile get the same value, so the roll does not depend on the level given
        // to Bind. Column 5 is the one SetUp assigns to this roll.
        builder_.profile[0].lo.act[5] = static_cast<u8>(rate);
        builder_.profile[0].hi.act[5] = static_cast<u8>(rate);
    }

    // Puts entries (bottom first) onto the stack.
    static void Stack(BtlAiWork *w, std::vector<std::pair<int, int>> entries) {
        // Only depth and phase are reset, which makes the top entry begin at Init. Flags, step,
        // timers and prevId stay, so tests can set them up or check that they survive. The list
        // must fit the runner's stack.
        w->seq.depth = 0;
        w->seq.phase = 0;
        for (auto [id, arg] : entries) {
            w->seq.stack[w->seq.depth].id = static_cast<u32>(id);
            w->seq.stack[w->seq.depth].arg = static_cast<s8>(arg);
            ++w->seq.depth;
        }
    }

    // Lives for the whole test, so class and rate settings carry over from one Bind to the next
    // within it.
    AiDataBuilder builder_;
    BtlAiNeighbours nb_{};
    u8 savedAct_[24];
};

}  // namespace seq_test
