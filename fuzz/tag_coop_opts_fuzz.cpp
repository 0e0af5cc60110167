// The cooperative tag features on outside values: the room's options (another machine's data
// online), and assist slots and relay chains holding any actor numbers (as a bad snapshot or a
// stale record would). Options must land in their ranges; no actor read back from a slot or a
// chain may index a table, and the HUD's answers name real actors or none.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "battle/tag/tag_coop.h"
#include "fuzz_support.h"
#include "port/core/settings.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// The position of a key here is its position in `sOptions`. Each key takes four bytes off the
// front of the input, so adding one shifts what the later bytes of a saved input mean.
constexpr const char *kKeys[] = {"tag_off_joint",      "tag_revive_team1",  "tag_revive_team2",
                                 "tag_revive_seconds", "tag_revive_charge", "tag_revive_health",
                                 "tag_revive_radius",  "tag_revive_opacity", "tag_revive_cpu"};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

// The room's options while an input runs; other times the placeholder's answer.
bool sOn;
s32 sOptions[kKeyCount];

// Takes values off the front of the input and does not fail at its end: when fewer bytes remain
// than T needs, the rest of the value stays zero. With only 34 12 left, an s32 reads as 0x1234 on
// a little-endian machine.
struct Reader {
    const u8 *p;
    size_t left;
    template <class T>
    T Take() {
        T v{};
        const size_t n = left < sizeof(T) ? left : sizeof(T);
        std::memcpy(&v, p, n);
        p += n;
        left -= n;
        return v;
    }
};

int Yes() { return 1; }
int No() { return 0; }
void Nothing() {}
void NothingInt(int) {}
const BtlClock *NoClock() { return nullptr; }
const BtlSeqTestHooks kFighting{Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, No, Yes, No, No, No,
                                NothingInt, NoClock, NoClock};
int sFreeForAll;
int FreeForAll() { return sFreeForAll; }
s32 sTargets[10];
int Target(int a) { return a >= 0 && a < 10 ? sTargets[a] : -1; }

// `n` is the number of actors in this battle, not the ten the tables hold: with n = 4, actor 7
// fails.
bool ActorOrNone(int a, int n) { return a == -1 || (a >= 0 && a < n); }
}  // namespace

namespace {
// The room's options, from the input while it runs: the session's stand-in.
int Option(const char *key, int fallback) {
    if (sOn)
        for (int k = 0; k < kKeyCount; k++)
            if (std::strcmp(key, kKeys[k]) == 0) return sOptions[k];
    return Port_Setting(key, fallback);
}
const TagSessionStandIn kStandIn = [] {
    TagSessionStandIn r{};
    r.Option = Option;
    return r;
}();
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    TagSession_StandInForTest(&kStandIn);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    Reader in{data, size};
    for (s32 &o : sOptions) o = in.Take<s32>();
    // Gives 2..10 actors: byte 0 gives 2, byte 8 gives 10 and byte 9 gives 2 again.
    const int n = 2 + in.Take<u8>() % 9;
    sFreeForAll = in.Take<u8>() & 1;
    for (s32 &t : sTargets) t = in.Take<s8>();
    // Raised only once `sOptions` is full, and before the options are read below; until then
    // `Option` would answer from the settings instead of the input.
    sOn = true;
    TagBattleTestHooks tag{};
    tag.active = Yes;
    tag.local = Yes;
    tag.freeForAll = FreeForAll;
    tag.target = Target;
    TagBattle_SetHooksForTest(&tag);
    BtlSeq_SetHooksForTest(&kFighting);
    TagBattle_SetCountForSetup(n);
    TagAssist_Reset();
    TagRelay_Reset();
    TagRevive_Reset();

    const TagReviveOptions &o = TagRevive_Options();
    // Whole steps of 120 from 600 to 2400: 720 passes, 660 does not.
    FUZZ_CHECK(o.ticks >= 600 && o.ticks <= 2400 && o.ticks % 120 == 0, "revival of %d ticks", o.ticks);
    FUZZ_CHECK(o.percent >= 1 && o.percent <= 100, "revival health %d %%", o.percent);
    FUZZ_CHECK(o.range >= f32::fromInt(20) && o.range <= f32::fromInt(100), "revival radius out of range");
    FUZZ_CHECK(o.alpha >= 10 && o.alpha <= 80, "revival opacity %d", o.alpha);
    for (int t = 0; t < 2; t++) FUZZ_CHECK(o.team[t] == 0 || o.team[t] == 1, "team %d revival %d", t, o.team[t]);
    FUZZ_CHECK(o.charge == 0 || o.charge == 1, "charge %d", o.charge);
    FUZZ_CHECK(o.cpu == 0 || o.cpu == 1, "cpu %d", o.cpu);

    // Records as a stale state would hold them.
    for (int a = 0; a < 10; a++) *TagAssist_Slot(a) = in.Take<TagAssistSlot>();
    // These records are written after the resets, which would otherwise wipe them. Targets and
    // strikes may be any number from -128 to 127, while `travel` is held to 0..49 and, further
    // down, `ready` to 0..3.
    TagRelayState &r = *TagRelay_State();
    for (TagRelayChain &c : r.chain) c = in.Take<TagRelayChain>();
    for (int a = 0; a < 10; a++) {
        r.target[a] = in.Take<s8>();
        r.travel[a] = in.Take<u8>() % 50;
        r.strike[a] = in.Take<s8>();
    }
    for (int a = 0; a < 10; a++) {
        TagReviveSlot &s = *TagRevive_Slot(a);
        s.target = in.Take<s8>();
        s.ready = in.Take<u8>() % 4;
        s.helpers = in.Take<u8>();
    }

    // Steps and queries on any actor numbers the rest of the input names.
    while (in.left) {
        // Each pass takes at least this one byte, so the loop ends. If the input runs out here,
        // the step still runs, with actors 0 and 0.
        const int op = in.Take<u8>() % 8;
        const int a = in.Take<s8>(), b = in.Take<s8>();
        int x = 0, y = 0, z = 0, kind = 0;
        switch (op) {
        case 0:
            TagAssist_PrepareInput();
            TagAssist_Update();
            break;
        case 1:
            TagRelay_Update();
            TagRevive_PrepareInput();
            TagRevive_Update();
            break;
        case 2:
            kind = TagAssist_Hud(a, &x, &y);
            // `x` counts as an answer only when the kind is not 0. The camera partner has no such
            // flag, so it must name an actor or -1 for whatever `a` is.
            FUZZ_CHECK(kind == 0 || ActorOrNone(x, n), "assist HUD partner %d", x);
            FUZZ_CHECK(ActorOrNone(TagAssist_CameraPartner(a), n), "camera partner out of range");
            break;
        case 3:
            kind = TagRelay_Hud(a, &x, &y, &z);
            FUZZ_CHECK(kind == 0 || ActorOrNone(x, n), "relay HUD partner %d", x);
            break;
        case 4:
            TagRelay_Hit(a, b, in.Take<u8>(), in.Take<u8>());
            break;
        case 5:
            TagRelay_TakeAction(a);
            TagAssist_TakeTechnique(a);
            TagRelay_IgnoreBodyStop(a);
            TagRelay_RushScale(a);
            break;
        case 6:
            TagAssist_Start(a, b);
            TagAssist_Cancel(a);
            TagAssist_CandidateFor(a, b & 1);
            break;
        default:
            // The answers here go unchecked: these calls only have to take an `a` from -128 to 127
            // without reaching outside their tables.
            TagRevive_Hud(a, &x, &y, &z);
            TagRelay_Engaged(a);
            TagRelay_Eligible(a, b);
            break;
        }
        // The limit is the table's ten, not `n`: actor 7 may have a slot in a battle of four, but
        // a number outside 0..9 must give null.
        FUZZ_CHECK(TagAssist_Slot(a) == nullptr || (a >= 0 && a < 10), "slot of actor %d", a);
    }
    TagAssist_Reset();
    TagRelay_Reset();
    TagRevive_Reset();
    // `tag` is a local of this function, so its hooks come off before the return. The count goes
    // back to 2, so this input's roster size does not carry over to the next.
    BtlSeq_SetHooksForTest(nullptr);
    TagBattle_SetHooksForTest(nullptr);
    TagBattle_SetCountForSetup(2);
    sOn = false;
    return 0;
}
