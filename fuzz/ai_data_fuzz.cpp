// The computer opponent's AI data as the common battle pack carries it: the input is the pack
// (word 4 the block's offset), placed at the end of a mapped window and bound as a battle start
// binds it; then both sides take a type and level from the pack's first bytes, rebuild their rates
// and totals, and sense the situation with state numbers from the pack.
// Properties: a refused block leaves the pack untouched and nothing bound; a bound one has its
// state-class block, every rule of every list and every present profile inside the pack, and
// binding it again changes nothing.
#include <cstring>
#include <vector>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_sense.h"
#include "fuzz_support.h"
#include "sys/heap.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
alignas(32) BtlAi sAi;
alignas(16) s8 sParam[kAiParamBytes];
// The neighbour table reads these file-level values when it is called, so each input has to set
// them before the manager is reset.
GAddr sPack;
u32 sPackSize;
int sState[2];
int sLevel[2], sType[2];

int Zero1(int) { return 0; }
int Zero2(int, int) { return 0; }
int One1(int) { return 1; }
int Minus1(int) { return -1; }
int Minus2(int, int) { return -1; }
// 0x41200000 is the single-precision pattern of 10.0: exponent field 130 gives 2^3, the fraction
// gives 1.25, and 8 * 1.25 = 10.
f32 Ten(int) { return F32(0x41200000); }
f32 MinusOne(int) { return kMinusOne; }
u32 ZeroU(int) { return 0; }
u64 ZeroU64(int) { return 0; }
GAddr NoTable(int) { return 0; }
void NoPos(int, Vec4 *out) { *out = Vec4{}; }

// The lambdas capture nothing and read the variables above, so one table built at start-up still
// gives each input its own pack, types, levels and states.
BtlAiNeighbours MakeNeighbours() {
    BtlAiNeighbours n{};
    n.battleFlags = [] { return u64{0}; };
    n.seqState = [] { return 3; };
    n.stageReady = [] { return 1; };
    n.stage4Or27 = [] { return 0; };
    n.traceSegment = [](const StgColSeg *) { return 0; };
    n.hitObj = [] { return -1; };
    n.commonPack = [] { return sPack; };
    n.commonPackSize = [] { return sPackSize; };
    n.charCount = [] { return 2; };
    n.isFrozen = Zero1;
    n.currentAction = Zero1;
    n.cutActive = Zero1;
    // Both sides share one parameter block; any other object number gets address 0.
    n.objParam = [](int a) { return a == 0 || a == 1 ? Port_Addr(sParam) : GAddr{0}; };
    n.tagActive = [] { return 0; };
    n.tagCount = [] { return 2; };
    n.target = [](int a) { return a ^ 1; };
    n.pair = Minus1;
    n.allied = Zero2;
    n.canInteract = Zero2;
    n.setTarget = Zero2;
    n.fusionWaiting = Zero1;
    n.isInputInjected = One1;
    n.setInjectedInput = [](int, u32, f32, f32) {};
    n.getPos = NoPos;
    n.getRot = NoPos;
    n.getHeight = Ten;
    n.getRadius = Ten;
    n.getCloseRange = Ten;
    n.getSpeed = Ten;
    n.getHp = [](int) { return 5000; };
    n.getHpMax = [](int) { return 10000; };
    n.getKi = [](int) { return 30000; };
    n.getBlast = [](int) { return 100000; };
    n.getMaxPower = [](int) { return 22500; };
    n.poweredUp = Zero1;
    n.cpuLevel = [](int a) { return sLevel[a & 1]; };
    n.aiType = [](int a) { return sType[a & 1]; };
    n.moveTable = NoTable;
    n.skillTable = NoTable;
    n.hasParamBit80 = Zero1;
    n.paramFlags = ZeroU;
    n.paramUnk14 = ZeroU;
    n.paramUnk18 = ZeroU;
    n.paramByte2 = Zero1;
    n.stateNo = [](int a) { return sState[a & 1]; };
    n.stateWord = ZeroU64;
    n.unk1290 = Zero1;
    n.unkE40 = Zero1;
    n.checkUnkCAC = Zero1;
    n.isUnkCACPaired = Zero1;
    n.testFlag05 = Zero1;
    n.testFlag66 = Zero1;
    n.testFlag98 = Zero1;
    n.testFlagBE = Zero1;
    n.stunTimer = Zero1;
    n.isInClashA = Zero1;
    n.promptButtons = Zero1;
    n.oppSkillKind = Minus1;
    n.oppMoveKind = Minus1;
    n.isOppSkillFlag4 = Zero1;
    n.testOppSkillFlags = Zero1;
    n.techniqueProgress = MinusOne;
    n.attackAttr = Zero1;
    n.isUnk106CLow = One1;
    n.isUnk1070Set = Zero1;
    n.findIncomingBlast = Minus2;
    n.armorBreakLevel = Zero1;
    n.canTransform = One1;
    n.transformCost = [](int) { return 1000; };
    n.isChangingForm = Zero1;
    n.canFuse = One1;
    n.canSwitch = One1;
    n.isAnimFlag2800 = Zero1;
    n.hasBlastLimit = Zero1;
    n.testPoseBit80 = Zero2;
    n.isMoveSlotActive = Zero2;
    n.isMoveFlag100 = Zero2;
    n.oppSkillClass = Minus1;
    return n;
}
const BtlAiNeighbours kN = MakeNeighbours();

// The sums are 64-bit so that an address near the top cannot wrap: 0xFFFFFFF0 + 0x20 stays
// 0x100000010 instead of becoming 0x10. An empty range exactly at the pack's end counts as inside,
// which a rule list of count 0 may need.
bool Inside(GAddr a, u64 n) { return a >= sPack && static_cast<u64>(a) + n <= static_cast<u64>(sPack) + sPackSize; }

// Bytes past the input read as 0, so short and even empty inputs still run every step.
u8 Byte(const u8 *data, size_t size, size_t i) { return i < size ? data[i] : 0; }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    BtlAi_SetNeighboursForTest(&kN);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > kWindowSize - kFuzzWindowGuard) return 0;
    // Seven input bytes give a pack of 4, and fewer than four give an empty pack; the situation
    // bytes below still come from the untrimmed input.
    sPackSize = static_cast<u32>(size & ~size_t{3});  // packs load as whole words
    sPack = FuzzWindow_Place(kWindow, kWindowSize, data, sPackSize);
    const std::vector<u8> before(data, data + sPackSize);
    std::memset(&sAi, 0, sizeof sAi);
    gBtlAi.set(&sAi);
    for (int s = 0; s < 2; ++s) {
        // The signed cast lets negative types and levels through: byte 0xFF becomes -1.
        sType[s] = static_cast<s8>(Byte(data, size, s));
        sLevel[s] = static_cast<s8>(Byte(data, size, 2 + s));
        // Ten bits, 0..1023: low byte 0x34 with high byte 0x06 gives 0x34 | 2 << 8 = 0x234.
        sState[s] = Byte(data, size, 4 + s) | (Byte(data, size, 6 + s) & 3) << 8;
    }
    for (size_t i = 0; i < sizeof sParam; ++i) sParam[i] = static_cast<s8>(Byte(data, size, i));
    // The reset binds the pack through the neighbours, so the pack, its size and the parameters
    // must already be in place.
    BtlAiMgr_Reset();
    FuzzWindow_CheckGuard(sPack, "AI data pack");

    const AiThData *d = AiThink_Data();
    if (!d) {
        // The size test comes first because an empty vector's data() may be null, which memcmp
        // must not be given.
        FUZZ_CHECK(sPackSize == 0 || std::memcmp(before.data(), Port_Ptr<u8>(sPack), sPackSize) == 0,
                   "a refused pack is untouched");
    } else {
        FUZZ_CHECK(Inside(d->act, sizeof(AiThActTable)), "state-class block inside");
        for (int i = 0; i < kAiThLists; ++i) {
            const AiThRuleList *l = AiThink_RuleList(i);
            FUZZ_CHECK(l && Inside(Port_Addr(l), sizeof *l), "list %d inside", i);
            // The sign is tested before the cast, which would turn a count of -1 into a huge
            // unsigned number.
            FUZZ_CHECK(l->count >= 0 && Inside(l->rules, static_cast<u64>(l->count) * sizeof(AiThRule)),
                       "rules of list %d inside", i);
        }
        for (int k = 0; k < kAiThProfiles; ++k)
            FUZZ_CHECK(d->profile[k] == 0 || Inside(d->profile[k], sizeof(AiThProfile)), "profile %d inside", k);
        // The copy is taken after the first bind, so a second bind that adjusted an already
        // adjusted offset would show as a difference.
        std::vector<u8> bound(Port_Ptr<u8>(sPack), Port_Ptr<u8>(sPack) + sPackSize);
        AiThink_BindData(0);
        FUZZ_CHECK(std::memcmp(bound.data(), Port_Ptr<u8>(sPack), sPackSize) == 0, "binding twice changes nothing");
    }
    // This runs for a refused pack too, so sensing and the column lookup are also exercised with
    // nothing bound.
    for (int s = 0; s < 2; ++s) {
        BtlAiWork *w = BtlAi_ActorWork(s);
        BtlAiSense_Update(w);
        // Each pass takes its own bytes: class 0..15, sub 0..23 and an unreduced condition. A byte
        // of 42 would give class 10 or sub 18.
        for (int next = 0; next < 7; ++next) {
            w->plan.next = next;
            w->plan.cls = Byte(data, size, 8 + next) % 16;
            w->plan.sub = Byte(data, size, 16 + next) % 24;
            w->plan.cond = Byte(data, size, 24 + next);
            const int col = AiThink_FindWeightColumn(&w->plan);
            FUZZ_CHECK(col >= -1 && col < 8, "weight column %d", col);
        }
        // The added 20 pushes levels past the upper limit: 127 becomes 147 and must come back as
        // at most 29.
        BtlAiMgr_SetLevel(s, sLevel[s] + 20);
        FUZZ_CHECK(w->level <= 29, "level clamped");
    }
    gBtlAi.addr = 0;
    return 0;
}
