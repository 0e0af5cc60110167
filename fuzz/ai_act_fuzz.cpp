// The computer opponent's acting half over data from the input: bytes 0..495 are the fighter's AI
// parameter block (placed at the end of a mapped window, so a read past it faults), 496..559 the
// state classes of states 0..63, then 48 bytes of situation (level, two own states alternating
// by frame, the target's state, action, the fighter's charge-row bytes, shots and room, state
// word, situation bits, distance, seed, positions, the entry and its argument, sight and flag
// bits, trace pattern, path size, frames, yaw, radius and speed, a tag actor and the target's
// combo kind); the rest are navigation points.
// A movement, combo, follow-up or action-36 entry runs for up to 32 frames, then the rescue and
// assist steering. Properties: the stack stays 0..8 deep, the phase 0..3, the movement type 0..4,
// the option choice -1..11, the stick within [-1, 1], and the button word is either the kept
// bits or one replacing value.
#include <cstring>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_atk.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_move.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_pad.h"
#include "battle/ai/btl_ai_tag.h"
#include "fuzz_support.h"
#include "maths/rand.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00010000;
constexpr size_t kParamBytes = kAiParamBytes, kClassBytes = 64, kWorldBytes = 48;
constexpr size_t kHead = kParamBytes + kClassBytes + kWorldBytes;
constexpr u32 kEntries[4] = {kSeqIdMove, kSeqIdCombo, kSeqIdFollow, kSeqIdAct36};

alignas(32) BtlAi sAi;
alignas(16) AiThData sData;
alignas(16) AiThActTable sTable;
BtlAiNeighbours sNb;
GAddr sParamAt;
const u8 *sWorld;
const u8 *sPoints;
size_t sPointCount;
int sFrame;
u32 sTraces;

f32 Coord(const u8 *b) { return f32::fromInt(static_cast<s8>(*b) * 8); }
void Pos(int obj, Vec4 *out) {
    *out = Vec4{};
    const u8 *b = sWorld + (obj == 0 ? 28 : 34);
    out->x = Coord(b);
    out->y = Coord(b + 1);
    out->z = Coord(b + 2);
}
int State(int obj) {
    if (obj != 0) return sWorld[3];
    return sWorld[1 + (sFrame & 1)];
}
u64 Word(int) {
    u64 v;
    std::memcpy(&v, sWorld + 10, 8);
    return v;
}
int Trace(const StgColSeg *) { return (sWorld[41] >> (sTraces++ & 7)) & 1; }
void Path(const Vec4 *, const Vec4 *, StgNavPath *path) {
    path->count = 0;
    const size_t n = sWorld[42] % 24 < sPointCount ? sWorld[42] % 24 : sPointCount;
    for (size_t i = 0; i < n && path->count < kStgNavPathPoints; ++i) {
        const u8 *b = sPoints + 3 * i;
        path->pts[path->count++] = {Coord(b), Coord(b + 1), Coord(b + 2), kZero};
    }
}
void Inject(int, u32, f32 x, f32 y) {
    FUZZ_CHECK(x >= kMinusOne && x <= kOne && y >= kMinusOne && y <= kOne, "injected stick out of range");
}
f32 Const(int) { return F32(0x41200000); }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kWindow, kWindowSize);
    sNb = BtlAi_RealNeighbours();
    sNb.target = [](int a) { return a ^ 1; };
    sNb.stage4Or27 = [] { return static_cast<int>(sWorld[40] >> 1 & 1); };
    sNb.traceSegment = Trace;
    sNb.hitObj = [] { return sWorld[41] & 0x80 ? 3 : -1; };
    sNb.getPos = Pos;
    sNb.getBasePos = Pos;
    sNb.getVelocity = Pos;
    sNb.getRadius = [](int) { return f32::fromInt(sWorld[45] % 16); };
    sNb.getHeight = Const;
    sNb.getSpeed = [](int) { return f32::fromInt(sWorld[45] >> 4); };
    sNb.getYaw = [](int) { return f32::fromInt(static_cast<s8>(sWorld[44])) * F32(0x3DCCCCCD); };
    sNb.getGroundY = Const;
    sNb.getAltitude = Const;
    sNb.chargeRate = [](int) { return f32::fromInt(sFrame) * F32(0x3DCCCCCD); };
    sNb.stateNo = State;
    sNb.stateWord = Word;
    sNb.currentAction = [](int) { return static_cast<int>(sWorld[4]); };
    sNb.isClose = [](int) { return sWorld[40] >> 2 & 1; };
    sNb.testFlag0F = [](int o) { return sWorld[40] >> (3 + (o & 1)) & 1; };
    sNb.getKi = [](int) { return sWorld[40] * 100; };
    sNb.sideObjId = [](int s) { return s; };
    sNb.paramByte84 = [](int, int) { return static_cast<int>(static_cast<s8>(sWorld[5])); };
    sNb.paramByte8A = [](int) { return static_cast<int>(static_cast<s8>(sWorld[6])); };
    sNb.paramByte8D = [](int) { return static_cast<int>(static_cast<s8>(sWorld[7])); };
    sNb.blastShots = [](int) { return static_cast<int>(static_cast<s8>(sWorld[8])); };
    sNb.blastRoom = [](int) { return sWorld[9] & 1; };
    sNb.blastRoomB = [](int) { return sWorld[9] >> 1 & 1; };
    sNb.stageTop = [] { return F32(0xC47A0000); };  // -1000
    sNb.stageRadius = [] { return F32(0x43FA0000); };  // 500
    sNb.stageInnerRadius = [] { return F32(0x43C80000); };  // 400
    sNb.startPlace = [](int, Vec4 *pos) {
        *pos = Vec4{};
        return 0;
    };
    sNb.findPath = Path;
    sNb.setInjectedInput = Inject;
    sNb.oppSkillKind = [](int) { return -1; };
    sNb.isInClashA = [](int) { return 0; };
    sNb.anyHasFlag128 = [] { return 0; };
    BtlAi_SetNeighboursForTest(&sNb);
    sData.act = Port_Addr(&sTable);
    gBtlAi.set(&sAi);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHead || size > kHead + 3 * 64) return 0;
    sParamAt = FuzzWindow_Place(kWindow, kWindowSize, data, kParamBytes);
    std::memset(&sTable, 0, sizeof sTable);
    for (size_t s = 0; s < kClassBytes; ++s) sTable.stateClass[s] = static_cast<s8>(data[kParamBytes + s]);
    sWorld = data + kParamBytes + kClassBytes;
    sPoints = data + kHead;
    sPointCount = (size - kHead) / 3;
    sFrame = 0;
    sTraces = 0;

    std::memset(&sAi, 0, sizeof sAi);
    sAi.data = Port_Addr(&sData);
    sAi.sight = sWorld[40] & 1;
    sAi.distance = f32::fromInt(sWorld[26]);
    Rand_Seed(sWorld[27]);
    for (int side = 0; side < 2; ++side) {
        BtlAiWork *w = &sAi.work[side];
        w->objId = side;
        w->level = static_cast<s8>(sWorld[0]);
        w->param = sParamAt;
        for (int i = 0; i < 5; ++i) w->move.dist[i] = f32::fromInt(10 + 30 * i);
        w->move.mode = 1;
    }
    sAi.work[1].atk.oppKind = sWorld[47] % 3;
    BtlAiWork *w = &sAi.work[0];
    std::memcpy(&w->status.flags, sWorld + 18, 8);
    w->seq.stack[0].id = kEntries[sWorld[37] & 3];
    w->seq.stack[0].arg = static_cast<s8>(sWorld[38]);
    w->seq.depth = 1;
    const int frames = 1 + sWorld[43] % 32;
    for (sFrame = 0; sFrame < frames && w->seq.depth > 0; ++sFrame) {
        BtlAiPad_Clear(&w->pad, 1);
        switch (w->seq.stack[w->seq.depth - 1].id) {
        case kSeqIdMove: BtlAiMove_Dispatch(w); break;
        case kSeqIdCombo: BtlAiCombo_Dispatch(w); break;
        case kSeqIdFollow: BtlAiFollow_Dispatch(w); break;
        case kSeqIdAct36: BtlAiAct36_Dispatch(w); break;
        default: w->seq.depth = 0; break;
        }
        FUZZ_CHECK(w->seq.depth >= 0 && w->seq.depth <= 8, "depth %d", w->seq.depth);
        FUZZ_CHECK(w->seq.phase >= 0 && w->seq.phase <= 3, "phase %d", w->seq.phase);
        FUZZ_CHECK(w->move.type >= 0 && w->move.type <= 4, "movement type %d", w->move.type);
        FUZZ_CHECK(w->atk.choice >= -1 && w->atk.choice <= 11, "choice %d", w->atk.choice);
        FUZZ_CHECK(w->move.path.count >= 0 && w->move.path.count <= kStgNavPathPoints, "path %d", w->move.path.count);
        const f32 x = w->pad.stickX, y = w->pad.stickY;
        FUZZ_CHECK(x >= kMinusOne && x <= kOne && y >= kMinusOne && y <= kOne, "stick out of range");
        const s32 b = w->pad.buttons;
        FUZZ_CHECK(!(b & ~0x7AFF) || b == kAiPadCombined || b == kAiPadSpecialA || b == kAiPadSpecialB ||
                       b == kAiPadSpecialC,
                   "button word %x", static_cast<unsigned>(b));
        BtlAiPad_EndFrame(&w->pad);
    }

    const int actor = static_cast<s8>(sWorld[46]) % 12;
    Vec4 goal{};
    Pos(1, &goal);
    BtlAi_TagRescueReset();
    for (int f = 0; f < 4; ++f) BtlAi_TagRescueInput(actor, &goal, 0, f & 1);
    BtlAi_TagRescueInput(actor, nullptr, 0, 0);
    BtlAi_TagAssistInput(actor, (sWorld[40] & 0x20) ? &goal : nullptr);
    FuzzWindow_CheckGuard(sParamAt, "AI parameter block");
    return 0;
}
