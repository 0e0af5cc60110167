// Battle-state reporters for the online, overlay and spectator code, and the state digest peers
// compare each tick to find a desynchronisation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/menu_phase.h"

namespace {
// Answers questions about the running battle through sSrc, a replaceable table of reader functions
// that starts out as the real battle calls in kReal. The state, outcome and roster functions and
// the battle part of the digest read through it, so a test can swap the battle under all of them
// at once. Port_NetDigest copies the current state into a zeroed fixed record and hashes that to
// one number. The song line and the spec line switch keep cached state of their own instead.
constexpr int kEndStates[] = {4, 5, 6};

// Digest records: little-endian and hashed byte for byte, so their layouts are fixed.
struct TagActorDigest {
    s32 hp, ki, chara, costume, action, target, team;
    s32 pos[3];
};
// Seven words and three position words, 4 bytes each. The check stops a changed field or padding
// from silently altering the hashed bytes.
static_assert(sizeof(TagActorDigest) == 40);
struct TagDigest {
    s32 mode, first, seq, clock, count;
    TagActorDigest actors[10];
};
// Five leading words and ten actors: 20 + 10 x 40 = 420.
static_assert(sizeof(TagDigest) == 420);
struct PlainDigest {
    u32 word[14];
};
static_assert(sizeof(PlainDigest) == 56);

int Reported() { return MenuPhase_BattleReported(); }
u32 Ticks() { return BtlSeq_GetClock()->ticks; }
// Hands out the raw float bits, so the caller decides whether to hash them exactly or round them
// first.
void Pos(int actor, u32 xyz[3]) {
    Vec4 p;
    BtlCharApi_GetPos(actor, &p);
    xyz[0] = p.x.bits;
    xyz[1] = p.y.bits;
    xyz[2] = p.z.bits;
}
// -1 stands for "no battle"; the functions below test for a negative state before asking for
// anything else.
int SeqState() { return Battle_IsRunning() ? BtlSeq_GetState() : -1; }
int Winner() { return Battle_GetResult()->winner; }
constexpr DigestSource kReal = {SeqState,
                                TagBattle_Network,
                                Reported,
                                Ticks,
                                TagBattle_Count,
                                BtlCharApi_GetHp,
                                BtlSide_GetKi,
                                BtlCharApi_GetChara,
                                BtlCharApi_GetCostume,
                                BtlCharApi_GetAction,
                                TagBattle_Target,
                                TagBattle_Team,
                                Pos,
                                BattleSide_GetMemberCount,
                                BattleSide_GetMemberChara,
                                Winner};
DigestSource sSrc = kReal;

int sSpecLine = -1;  // process lifetime: cached on the first call
int sSongLast[6];
bool sSongSeen;

// c x 16 rounded half away from zero, with the console's float operations.
s32 Sixteenths(u32 bits) {
    const f32 v = F32(bits) * F32(0x41800000);
    // Minus zero counts as positive here. For example 0.09375 gives 1.5, then 2.0 and so 2, while
    // -0.09375 gives -2.
    const bool negative = (v.bits & 0x80000000u) && (v.bits & 0x7FFFFFFFu);
    return (negative ? v - F32(0x3F000000) : v + F32(0x3F000000)).toInt();
}

void ProgressWords(s32 *mode, s32 *first) {
    *mode = gProgress ? gProgress->mode : 0;
    *first = gProgress && (gProgress->flags & kProgressFirstRun) ? 1 : 0;
}
}  // namespace

u64 Port_Fnv1a64(const void *bytes, u32 size) {
    u64 h = 0xCBF29CE484222325ull;
    const u8 *p = static_cast<const u8 *>(bytes);
    for (u32 i = 0; i < size; i++) {
        // The xor has to come before the multiply: that order is what makes this FNV-1a. An empty
        // input returns the starting value.
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

int Port_BattleSeqState() { return sSrc.seqState(); }

// Returns the battle state, or -1 without a battle. The winner is filled in only in states 4, 5
// and 6; in state 3 it stays 0, so read it together with the returned state.
int Port_BattleOutcome(int *winner) {
    if (winner) *winner = 0;
    const int seq = Port_BattleSeqState();
    if (seq < 0) return -1;
    for (int s : kEndStates)
        if (seq == s && winner) *winner = sSrc.winner();
    return seq;
}

int Port_BattleRoster(int side, int *ids, int capacity) {
    if (!ids || (side != 0 && side != 1) || sSrc.seqState() < 0) return 0;
    const int n = sSrc.members(side);
    // A roster that doesn't fit is refused whole, not cut short: three members with a capacity of
    // 2 write nothing and return 0.
    if (n <= 0 || n > capacity) return 0;
    for (int i = 0; i < n; i++) ids[i] = sSrc.memberChara(side, i);
    return n;
}

int Port_SpecLineShown() {
    if (sSpecLine < 0) {
        const char *v = Port_GetEnv(Sw::SpecLine);
        // An unset switch means shown; a value that parses as 0 hides the line.
        sSpecLine = !v || std::strtol(v, nullptr, 10) != 0;
    }
    return sSpecLine;
}

void Port_SongDebug(int state, int idx, int px, int py, int cx, int cy) {
    if (!Port_EnvOn(Sw::SongDebug)) return;
    const int now[6] = {state, idx, px, py, cx, cy};
    // Logs only on a change. sSongSeen is needed because a first call with six zeros would
    // otherwise match the zeroed sSongLast and go unlogged.
    if (sSongSeen && std::memcmp(now, sSongLast, sizeof now) == 0) return;
    sSongSeen = true;
    std::memcpy(sSongLast, now, sizeof now);
    Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Err,
             "song name: menu state %d, added song %d, parent at %d,%d, clip offset %d,%d -> drawn at %d,%d\n", state,
             idx, px, py, cx, cy, px + cx, py + cy);
}

u64 Port_NetDigest() {
    const int seq = sSrc.seqState();
    if (sSrc.tagNetwork() && seq >= 2) {
        TagDigest d;
        // Rows past the actor count are hashed too, so they must be zero and not leftover stack
        // bytes.
        std::memset(&d, 0, sizeof d);
        ProgressWords(&d.mode, &d.first);
        d.seq = seq;
        d.clock = static_cast<s32>(sSrc.clockTicks());
        const int n = sSrc.actorCount();
        // Clamped to the ten rows of the record: -1 becomes 0 and 12 becomes 10.
        d.count = n < 0 ? 0 : n > 10 ? 10 : n;
        for (int i = 0; i < d.count; i++) {
            TagActorDigest &a = d.actors[i];
            a.hp = sSrc.hp(i);
            a.ki = sSrc.ki(i);
            a.chara = sSrc.chara(i);
            a.costume = sSrc.costume(i);
            a.action = sSrc.action(i);
            a.target = sSrc.target(i);
            a.team = sSrc.team(i);
            u32 xyz[3];
            sSrc.pos(i, xyz);
            // Rounding hides tiny differences: 1.02 and 1.03 both become 16.
            for (int k = 0; k < 3; k++) a.pos[k] = Sixteenths(xyz[k]);
        }
        return Port_Fnv1a64(&d, sizeof d);
    }
    PlainDigest d;
    std::memset(&d, 0, sizeof d);
    s32 mode, first;
    ProgressWords(&mode, &first);
    d.word[0] = PortTrace_NetArrivedAt();
    d.word[1] = static_cast<u32>(mode);
    d.word[2] = static_cast<u32>(first);
    // Without a reported battle in state 2 or later, words 3 to 13 stay zero; word 3 tells the two
    // cases apart.
    if (sSrc.reported() && seq >= 2) {
        d.word[3] = 1;
        d.word[4] = static_cast<u32>(seq);
        d.word[5] = sSrc.clockTicks();
        d.word[6] = static_cast<u32>(sSrc.hp(0));
        d.word[7] = static_cast<u32>(sSrc.hp(1));
        // Each call writes three words, 8 to 10 and then 11 to 13, which fills the record exactly.
        sSrc.pos(0, &d.word[8]);
        sSrc.pos(1, &d.word[11]);
    }
    return Port_Fnv1a64(&d, sizeof d);
}

// The table is copied, so the caller's own may go away afterwards; null brings back the real
// battle calls.
void PortDigest_SetSourceForTest(const DigestSource *s) { sSrc = s ? *s : kReal; }

void PortReport_ResetForTest() {
    sSpecLine = -1;
    sSongSeen = false;
}
