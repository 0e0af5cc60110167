// Online tag input: each seat's received record of the frame becomes that actor's command pad,
// the buttons the tag features read on top of the fighter's own input. A feature that takes a
// press marks it consumed, so the fighter's input does not act on the same press this frame.
#include <cstring>

#include "battle/flow/battle_work.h"
#include "battle/flow/tag_online.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "tag_state.h"
#include "maths/rand.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "port/overlay/overlay_input.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"

namespace {
// Offsets into a seat's record. The word in bytes 0 to 3 holds its buttons and is read through
// Word().
constexpr int kStatusByte = 7, kIntroByte = 8, kCameraByte = 10, kFlagsByte = 17;
constexpr u8 kCameraCode = 0x80, kStatusMax = 2;
constexpr int kCameraSteps = 3;

// Byte 17's command flags, in bit order, as raw and game buttons.
struct FlagButton {
    u32 raw, game;
};
constexpr FlagButton kFlagButtons[5] = {
    {kPadR3, kGameR3}, {kPadL2, kGameL2}, {kPadSelect, kGameSelect}, {kPadCross, kGameCross}, {kPadL3, kGameL3},
};

// Cleared by TagOnline_Reset; rebuilt whenever a frame's records are accepted.
Pad sTagCommandPads[kMaxActors];
// The source arrays keep the record's full button word; the command arrays below hold just the raw
// buttons decoded from byte 17.
u32 sTagSourceHeld[kMaxActors], sTagSourcePressed[kMaxActors];
u32 sTagCommandHeld[kMaxActors], sTagConsumed[kMaxActors];
// One buffer per actor, so actors that share an input seat still get separate copies from
// TagBattle_NetPad.
u8 sSampled[kMaxActors][kTagPacketBytes];

bool Slot(int a) { return a >= 0 && a < kMaxActors; }
// During a fusion another actor's seat may drive this one. An index out of range falls back to
// seat 0, so callers can index the arrays without a check.
int InputActor(int actor) {
    const int in = TagFusion_InputActor(actor);
    return Slot(in) ? in : 0;
}
const u8 *Record(int a) { return TagOnline_Pads() + a * kTagPacketBytes; }
// Builds the word byte by byte, lowest byte first, so the result does not depend on the host's
// byte order or alignment.
u32 Word(const u8 *r) { return r[0] | u32(r[1]) << 8 | u32(r[2]) << 16 | u32(r[3]) << 24; }
void PutWord(u8 *r, u32 w) {
    for (int i = 0; i < 4; i++) r[i] = static_cast<u8>(w >> (8 * i));
}
// A side whose pad is neither 0 nor 1 reads pad 0.
GAddr LocalPad(int actor) {
    const int p = BattleSide_GetPad(actor);
    return Port_Addr(&gPad[p == 0 || p == 1 ? p : 0]);
}
}  // namespace

int TagBattle_Network() {
    if (TagBattle_HooksInUse().network) return TagBattle_HooksInUse().network();
    return TagBattle_Active() && Port_TagNetwork() ? 1 : 0;
}

// Run this once per accepted frame: presses are found against the previous call, so a second call
// on the same records would turn them all into holds.
void TagOnline_CommandPads() {
    for (int i = 0; i < kMaxActors; i++) {
        const u8 *rec = Record(i);
        const u32 w = Word(rec);
        const u8 f = rec[kFlagsByte];
        // Must come before the held word is replaced. With 0x1 held before and 0x3 now, the press
        // is 0x2.
        sTagSourcePressed[i] = w & ~sTagSourceHeld[i];
        sTagSourceHeld[i] = w;
        u32 raw = 0, game = 0, freshGame = 0;
        for (int b = 0; b < 5; b++) {
            if (!(f & (1 << b))) continue;
            const FlagButton &fb = kFlagButtons[b];
            raw |= fb.raw;
            game |= fb.game;
            // The raw bit decides freshness for the game button too, since sTagCommandHeld stores
            // raw buttons.
            if (!(sTagCommandHeld[i] & fb.raw)) freshGame |= fb.game;
        }
        // Flags 0b01001 give R3 and Cross; if R3 was already held last frame, only Cross is fresh.
        const u32 fresh = raw & ~sTagCommandHeld[i];
        Pad &p = sTagCommandPads[i];
        std::memset(&p, 0, sizeof p);
        p.held = raw;
        p.pressed = p.repeat = fresh;
        p.gameHeld = game;
        p.gamePressed = p.gameRepeat = freshGame;
        sTagCommandHeld[i] = raw;
        // Consumed marks last until the next accepted records.
        sTagConsumed[i] = 0;
    }
}

GAddr TagBattle_CommandPad(int actor) {
    if (!TagBattle_Network()) return LocalPad(actor);
    return Port_Addr(&sTagCommandPads[InputActor(actor)]);
}

// Reads the actor's own seat, without the fusion mapping that TagBattle_CommandPad applies.
GAddr TagBattle_SourceCommandPad(int actor) {
    if (!TagBattle_Network()) return LocalPad(actor);
    return Port_Addr(&sTagCommandPads[Slot(actor) ? actor : 0]);
}

u32 TagBattle_SourcePressed(int actor) { return Slot(actor) ? sTagSourcePressed[actor] : 0; }

// Expects an input actor that is already resolved; TagBattle_ConsumeCommand does that mapping
// itself.
void TagBattle_MarkConsumed(int inputActor, TagCommandBits bits) {
    PENDING_NOTE(2, inputActor, static_cast<int>(bits));
    if (Slot(inputActor)) sTagConsumed[inputActor] |= static_cast<u32>(bits);
}

void TagBattle_ConsumeCommand(int actor, u32 rawMask) {
    if (!TagBattle_Network() || !Slot(actor)) return;
    const int in = InputActor(actor);
    if (rawMask & kPadR3) sTagConsumed[in] |= static_cast<u32>(TagCommandBits::FromR3);
    if (rawMask & kPadSelect) sTagConsumed[in] |= static_cast<u32>(TagCommandBits::FromSelect);
    if (rawMask & kPadCross) sTagConsumed[in] |= static_cast<u32>(TagCommandBits::FromCross);
}

// The result points into the actor's buffer and is overwritten by the next call for the same
// actor.
const u8 *TagBattle_NetPad(int actor) {
    if (TagBattle_HooksInUse().netPad) return TagBattle_HooksInUse().netPad(actor);
    const int in = InputActor(actor);
    u8 *copy = sSampled[Slot(actor) ? actor : 0];
    std::memcpy(copy, Record(in), kTagPacketBytes);
    // Clears the consumed presses in the copy alone, so the exchange's record stays whole. A word
    // of 0x30 with 0x10 consumed reads as 0x20.
    PutWord(copy, Word(copy) & ~sTagConsumed[in]);
    // The status comes from a peer: the fighter's input knows 0..2 only.
    if (copy[kStatusByte] > kStatusMax) copy[kStatusByte] = kStatusMax;
    return copy;
}

int TagBattle_NetCameraDistance(int actor) {
    if (!Slot(actor)) return 0;
    // The subtraction is done in int and can go negative: 0x82 gives step 2, while 0x83 and 0x00
    // fall outside the range and give 0.
    const int step = Record(actor)[kCameraByte] - kCameraCode;
    return step >= 0 && step < kCameraSteps ? step : 0;
}

int TagBattle_NetIntroSkip() {
    const int n = TagBattle_Count() < kMaxActors ? TagBattle_Count() : kMaxActors;
    // One seat asking is enough to skip the intro for the whole battle.
    for (int a = 0; a < n; a++)
        if (Record(a)[kIntroByte] & 1) return 1;
    return 0;
}

void TagOnline_Reset() {
    PENDING_NOTE();
    TagOnline_ExchangeReset();
    std::memset(sTagCommandPads, 0, sizeof sTagCommandPads);
    std::memset(sTagSourceHeld, 0, sizeof sTagSourceHeld);
    std::memset(sTagSourcePressed, 0, sizeof sTagSourcePressed);
    std::memset(sTagCommandHeld, 0, sizeof sTagCommandHeld);
    std::memset(sTagConsumed, 0, sizeof sTagConsumed);
    std::memset(sSampled, 0, sizeof sSampled);
    Port_TagMenuSet(0, 0);
    // The state above is cleared for local battles too; the replay or rollback reset and the
    // shared seed concern network battles.
    if (!TagBattle_Network()) return;
    const bool audit = Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagLocalTest) && Port_EnvOn(Sw::TagReplayAudit);
    if (audit) Port_TagReplayAuditReset();
    else Port_TagRollbackReset();
    // Every peer holds the room's seed, so every peer's battle draws the same numbers.
    Port_Srand(Port_TagSeed());
    // These draws must follow Port_Srand and keep their number and order, or peers would build
    // different keys and their battles would drift apart.
    s32 key[4];
    for (s32 &k : key) k = static_cast<s32>(Port_Rand());
    Rand_SeedByArray(key, 4);
}
