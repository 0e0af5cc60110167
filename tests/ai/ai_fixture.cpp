/*
 * The AI asks a table of callbacks about the battle; here that table answers from one global
 * world, which a test fills through W() and reads back for injected inputs and target changes.
 * SetUp resets memory, world, id tables and the AI record, then installs the table, and a test may
 * call it again to get a fresh case. Packs and parameter blocks live on the heap that SetUp
 * resets, so they are built after it and before the AI code that reads them runs.
 */
#include "ai_fixture.h"

#include <cstring>

#include "battle/ai/btl_ai_sense.h"
#include "port/core/env.h"
#include "port/core/types.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace ai_test {

namespace {

World gWorld;
Actor gNone;  // answers for ids outside 0..9, like a missing fighter

// An id out of range wipes gNone first, so a value written through an earlier reference does not
// survive. hp 0 makes such an id read as dead, where the default is 10000. These ids share one
// object: references taken for -1 and 10 are the same actor.
Actor &A(int id) { return id >= 0 && id < 10 ? gWorld.actor[id] : (gNone = Actor{}, gNone.hp = 0, gNone); }

BtlAiNeighbours MakeNeighbours() {
    // Starting from the real table leaves callbacks that are not replaced below on the game's own
    // code. The replacements capture nothing and read gWorld when called, so a test can change the
    // world between two AI calls.
    BtlAiNeighbours n = BtlAi_RealNeighbours();
    n.battleFlags = [] { return gWorld.battleFlags; };
    n.seqState = [] { return gWorld.seqState; };
    n.stageReady = [] { return gWorld.stageReady; };
    n.stage4Or27 = [] { return 0; };
    // The segment is ignored: a trace gives the scripted hit wherever it runs, and hitObj is
    // scripted apart from it.
    n.traceSegment = [](const StgColSeg *) { return gWorld.traceHit; };
    n.hitObj = [] { return gWorld.hitObj; };
    n.commonPack = [] { return gWorld.pack; };
    n.commonPackSize = [] { return gWorld.packSize; };
    n.charCount = [] { return gWorld.charCount; };
    n.isFrozen = [](int a) { return A(a).frozen; };
    n.currentAction = [](int a) { return A(a).action; };
    n.cutActive = [](int a) { return A(a).cut; };
    n.objParam = [](int a) { return A(a).param; };
    n.tagActive = [] { return gWorld.tag; };
    n.tagCount = [] { return gWorld.count; };
    // Outside tag battles the opponent is the other id of the pair, 0 and 1 or 2 and 3, and the
    // stored target is not read.
    n.target = [](int a) { return gWorld.tag ? A(a).target : a ^ 1; };
    n.pair = [](int a) { return A(a).pair; };
    // Team 0 is the default, so actors count as allies until a test moves some to another team.
    // Negative ids are allied with nobody.
    n.allied = [](int a, int b) { return a >= 0 && b >= 0 && A(a).team == A(b).team ? 1 : 0; };
    n.canInteract = [](int, int) { return 1; };
    n.setTarget = [](int a, int t) {
        ++gWorld.setTargetCalls;
        A(a).target = t;
        return 1;
    };
    n.fusionWaiting = [](int a) { return A(a).fusionWaiting; };
    n.isInputInjected = [](int o) { return A(o).injected; };
    // Inputs pile up until the next SetUp, so a test's count covers all the frames it has run.
    n.setInjectedInput = [](int o, u32 b, f32 x, f32 y) { gWorld.injections.push_back({o, b, x, y}); };
    n.getPos = [](int o, Vec4 *out) { *out = A(o).pos; };
    n.getRot = [](int o, Vec4 *out) { *out = A(o).rot; };
    n.getHeight = [](int o) { return A(o).height; };
    n.getRadius = [](int o) { return A(o).radius; };
    n.getCloseRange = [](int o) { return A(o).closeRange; };
    n.getSpeed = [](int o) { return A(o).speed; };
    n.getHp = [](int o) { return A(o).hp; };
    n.getHpMax = [](int o) { return A(o).hpMax; };
    n.getKi = [](int o) { return A(o).ki; };
    n.getBlast = [](int o) { return A(o).blast; };
    n.getMaxPower = [](int o) { return A(o).maxPower; };
    n.poweredUp = [](int o) { return A(o).powered; };
    n.cpuLevel = [](int o) { return A(o).cpuLevel; };
    n.aiType = [](int o) { return A(o).aiType; };
    n.moveTable = [](int o) { return A(o).moveTable; };
    n.skillTable = [](int o) { return A(o).skillTable; };
    n.hasParamBit80 = [](int o) { return A(o).bit80; };
    n.paramFlags = [](int o) { return A(o).paramFlags; };
    n.paramUnk14 = [](int o) { return A(o).unk14; };
    n.paramUnk18 = [](int o) { return A(o).unk18; };
    n.paramByte2 = [](int o) { return A(o).byte2; };
    n.stateNo = [](int o) { return A(o).state; };
    n.stateWord = [](int o) { return A(o).stateWord; };
    n.unk1290 = [](int o) { return A(o).unk1290; };
    n.unkE40 = [](int) { return 0; };
    n.checkUnkCAC = [](int o) { return A(o).cac; };
    n.isUnkCACPaired = [](int o) { return A(o).cacPaired; };
    n.testFlag05 = [](int o) { return A(o).flag05; };
    n.testFlag66 = [](int o) { return A(o).flag66; };
    n.testFlag98 = [](int) { return 0; };
    n.testFlagBE = [](int o) { return A(o).flagBE; };
    n.stunTimer = [](int o) { return A(o).stun; };
    n.isInClashA = [](int) { return 0; };
    n.promptButtons = [](int o) { return A(o).prompt; };
    n.oppSkillKind = [](int o) { return A(o).oppSkill; };
    n.oppMoveKind = [](int o) { return A(o).oppMove; };
    n.isOppSkillFlag4 = [](int) { return 0; };
    n.testOppSkillFlags = [](int) { return 0; };
    n.techniqueProgress = [](int o) { return A(o).progress; };
    n.attackAttr = [](int) { return 0; };
    n.isUnk106CLow = [](int o) { return A(o).unk106C; };
    n.isUnk1070Set = [](int o) { return A(o).unk1070; };
    n.findIncomingBlast = [](int o, int) { return A(o).incoming; };
    n.armorBreakLevel = [](int o) { return A(o).armor; };
    n.canTransform = [](int o) { return A(o).canTransform; };
    n.transformCost = [](int o) { return A(o).transformCost; };
    n.isChangingForm = [](int o) { return A(o).changing; };
    n.canFuse = [](int o) { return A(o).canFuse; };
    n.canSwitch = [](int o) { return A(o).canSwitch; };
    n.isAnimFlag2800 = [](int) { return 0; };
    n.hasBlastLimit = [](int) { return 0; };
    n.testPoseBit80 = [](int, int) { return 0; };
    n.isMoveSlotActive = [](int, int) { return 0; };
    n.isMoveFlag100 = [](int, int) { return 0; };
    n.oppSkillClass = [](int) { return -1; };
    return n;
}

const BtlAiNeighbours kFake = MakeNeighbours();

}  // namespace

World &W() { return gWorld; }

f32 F(float v) {
    u32 b;
    std::memcpy(&b, &v, sizeof b);
    return F32(b);
}

void AiTest::SetUp() {
    TestMem_MapGameRegions();
    Heap_ResetForTest();
    Test_ClearSwitches();
    gWorld = World{};
    // The fresh world has body sizes of zero, so the ten actors get usable ones here.
    for (int i = 0; i < 10; ++i) {
        Actor &a = gWorld.actor[i];
        a.height = F(20.0f);
        a.radius = F(10.0f);
        a.closeRange = F(40.0f);
    }
    std::memset(D_002EDA70, 0, sizeof D_002EDA70);
    // All bits set reads as -1 in a signed entry of any width, so a test starts from -1 and fills
    // in the entries it needs.
    std::memset(D_002EDC70, 0xFF, sizeof D_002EDC70);
    std::memset(D_002EDCE0, 0xFF, sizeof D_002EDCE0);
    std::memset(D_002EDD50, 0xFF, sizeof D_002EDD50);
    std::memset(D_002EDDC0, 0xFF, sizeof D_002EDDC0);
    std::memset(D_002EDDD8, 0xFF, sizeof D_002EDDD8);
    std::memset(D_002EDE10, 0xFF, sizeof D_002EDE10);
    std::memset(D_002EDEB0, 0xFF, sizeof D_002EDEB0);
    std::memset(D_002EDEE8, 0xFF, sizeof D_002EDEE8);
    // The old record lay on the heap that was just reset, so its address must not be used again.
    gBtlAi.addr = 0;
    std::memset(BtlAi_TagWork(), 0, sizeof(BtlAiWork) * 8);
    BtlAi_SetNeighboursForTest(&kFake);
}

// Heap blocks are left alone here; the next SetUp resets the heap as a whole.
void AiTest::TearDown() {
    BtlAi_SetNeighboursForTest(nullptr);
    gBtlAi.addr = 0;
    Test_ClearSwitches();
}

// The block is zeroed, so bytes a caller leaves unset read 0.
GAddr AiTest::Alloc(int size) {
    const GAddr a = Heap_Alloc(size, 32, 0, kHeapAny);
    EXPECT_NE(a, 0u);
    std::memset(Port_Ptr<u8>(a), 0, static_cast<size_t>(size));
    return a;
}

GAddr AiTest::InstallPack(const std::vector<u8> &pack) {
    const GAddr a = Alloc(static_cast<int>(pack.size()));
    std::memcpy(Port_Ptr<u8>(a), pack.data(), pack.size());
    // Address and size are separate answers to the AI, so both change together.
    gWorld.pack = a;
    gWorld.packSize = static_cast<u32>(pack.size());
    return a;
}

// An entry {5, {10, 40}} stores 10 at byte 5 and 40 kAiParamHiOffset bytes after it. Values are
// cut to s8, so they must lie in -128..127. An empty list still gives a block with a nonzero
// address, which is how a test makes an actor that has parameters, all zero.
GAddr AiTest::ParamBlock(std::initializer_list<std::pair<int, std::pair<int, int>>> bytes) {
    const GAddr a = Alloc(kAiParamBytes);
    s8 *p = Port_Ptr<s8>(a);
    for (const auto &[at, v] : bytes) {
        p[at] = static_cast<s8>(v.first);
        p[at + kAiParamHiOffset] = static_cast<s8>(v.second);
    }
    return a;
}

}  // namespace ai_test
