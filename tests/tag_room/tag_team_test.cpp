// The tag room model: operations and their refusals (a refused operation leaves the room byte
// for byte as it was), the options hash and load digest against FNV-1a written out here, the
// input ring and target cycling.
#include <functional>
#include <string>

#include "tag_room/tag_room_fixture.h"
#include "test_support.h"

namespace {

using namespace tagroom_test;

// Each row owns a builder rather than a finished room, so no row sees what another changed.
// Lambdas without captures are enough because op gets the room by reference, and check takes it as
// const so that looking at the result can't alter it.
struct OpCase {
    const char *name;
    std::function<TtRoom()> room;
    std::function<int(TtRoom &)> op;
    int expected;
    std::function<void(const TtRoom &)> check;  // after success; may be empty
};

// The loop at the end builds a room, copies it, runs op once and compares. The setup steps inside
// room drop their return codes, so a setup call that starts being refused shows up only as an
// unexpected code or state later in its row. When an operation gains a new precondition, look at
// the setup first.
TEST(TagTeam, OperationsAndRefusals) {
    const OpCase cases[] = {
        {"join takes the first computer seat and keeps its team",
         [] {
             TtRoom r = Lobby(2, 1);
             Tt_FillCPU(&r, kHost, r.epoch, 2);
             return r;
         },
         [](TtRoom &r) { return Tt_Join(&r, 9, "Late", kContent); }, TT_OK,
         [](const TtRoom &r) {
             // Host and guest 2 hold seats 0 and 1, so the fill puts computers in seats 2 and 3.
             // The late human takes over seat 2 with its team 0, and seat 3 must still carry a
             // computer id, which shows that one computer was replaced and not both.
             EXPECT_EQ(r.players[2].member, 9u);
             EXPECT_EQ(r.players[2].team, 0);
             EXPECT_EQ(r.players[2].cpu, 0);
             EXPECT_EQ(r.players[3].member & kTtCpuBit, kTtCpuBit);
         }},
        {"join with another content", [] { return Lobby(2, 0); },
         [](TtRoom &r) { return Tt_Join(&r, 9, "X", kContent + 1); }, TT_MISMATCH, nullptr},
        {"join into a room of humans", [] { return Lobby(2, 3); },
         [](TtRoom &r) { return Tt_Join(&r, 9, "X", kContent); }, TT_FULL, nullptr},
        {"join of a seated member", [] { return Lobby(2, 1); },
         [](TtRoom &r) { return Tt_Join(&r, 2, "X", kContent); }, TT_BAD_MEMBER, nullptr},
        {"join with a computer id", [] { return Lobby(2, 1); },
         [](TtRoom &r) { return Tt_Join(&r, kTtFirstCpu, "X", kContent); }, TT_BAD_MEMBER, nullptr},
        {"version 1: a team's second seat before its first", [] { return Select(1); },
         [](TtRoom &r) { return Tt_ChooseSeat(&r, kHost, r.epoch, 2, 5, 0); }, TT_NOT_TURN, nullptr},
        {"no options: a team's second seat before its first", [] { return Select(0); },
         [](TtRoom &r) { return Tt_ChooseSeat(&r, kHost, r.epoch, 2, 5, 0); }, TT_NOT_TURN, nullptr},
        {"version 2: any order", [] { return Select(2); },
         [](TtRoom &r) { return Tt_ChooseSeat(&r, kHost, r.epoch, 2, 5, 0); }, TT_OK,
         [](const TtRoom &r) { EXPECT_EQ(r.players[2].confirmed, 1); }},
        {"version 2: a confirmed seat again",
         [] {
             // Version 2 accepts seat 2 straight away, so the first choice confirms it. The second
             // asks for character 6 instead of 5 and is still refused: a confirmed seat can't be
             // changed by simply choosing again.
             TtRoom r = Select(2);
             Tt_ChooseSeat(&r, kHost, r.epoch, 2, 5, 0);
             return r;
         },
         [](TtRoom &r) { return Tt_ChooseSeat(&r, kHost, r.epoch, 2, 6, 0); }, TT_NOT_TURN, nullptr},
        {"withdrawing an unconfirmed seat", [] { return Select(1); },
         [](TtRoom &r) { return Tt_ChooseSeat(&r, kHost, r.epoch, 0, -1, 0); }, TT_NOT_READY, nullptr},
        {"a guest choosing for a computer seat", [] { return Select(2); },
         [](TtRoom &r) { return Tt_ChooseSeat(&r, 2, r.epoch, 2, 5, 0); }, TT_NOT_OWNER, nullptr},
        {"character out of range", [] { return Select(1); },
         [](TtRoom &r) { return Tt_ChooseSeat(&r, kHost, r.epoch, 0, kTtCharaMax + 1, 0); }, TT_BAD_CHOICE, nullptr},
        {"items above the limit", [] { return Select(1); },
         [](TtRoom &r) {
             // Only the first entry is given and the others become zero, so the refusal can come
             // from nothing but that one item.
             const std::uint16_t items[kTtItems] = {kTtItemMax + 1};
             return Tt_ChooseItems(&r, kHost, r.epoch, 0, 5, 0, items);
         },
         TT_BAD_CHOICE, nullptr},
        {"items stored and hashed",
         [] { return Select(1); },
         [](TtRoom &r) {
             // The limit itself is a legal item, one less than the value refused in the row above.
             // The zero between two set entries checks that a gap does not move later items
             // forward: index 2 has to read back as kTtItemMax.
             const std::uint16_t items[kTtItems] = {7, 0, kTtItemMax};
             return Tt_ChooseItems(&r, kHost, r.epoch, 0, 5, 0, items);
         },
         TT_OK,
         [](const TtRoom &r) {
             EXPECT_EQ(r.players[0].items[2], kTtItemMax);
             // The stored hash is compared with a fresh computation, so the choice must have
             // renewed options_hash after writing the items. A hash left from before the choice
             // would fail here.
             EXPECT_EQ(r.options_hash, Tt_OptionsHash(&r));
         }},
        {"stale epoch", [] { return Lobby(2, 1); },
         [](TtRoom &r) { return Tt_SetTeams(&r, kHost, r.epoch + 1, 2, 2); }, TT_STALE, nullptr},
        {"teams by a guest", [] { return Lobby(2, 1); },
         [](TtRoom &r) { return Tt_SetTeams(&r, 2, r.epoch, 2, 2); }, TT_NOT_OWNER, nullptr},
        {"shrinking under a human", [] { return Lobby(2, 3); },
         [](TtRoom &r) { return Tt_SetTeams(&r, kHost, r.epoch, 1, 1); }, TT_NOT_READY, nullptr},
        {"teams 3 and 2 with computers dropped",
         [] {
             // Five a side gives ten seats. Two are human and the fill turns the rest into
             // computers, so going down to 3 and 2 has to drop five computers while both humans
             // stay.
             TtRoom r = Lobby(5, 1);
             Tt_FillCPU(&r, kHost, r.epoch, 0);
             return r;
         },
         [](TtRoom &r) { return Tt_SetTeams(&r, kHost, r.epoch, 3, 2); }, TT_OK,
         [](const TtRoom &r) {
             // This is not plain alternation. The humans keep seats 0 and 1 on teams 0 and 1; of
             // the three computers left, seats 2 and 3 bring team 0 to its three members and seat
             // 4 gives team 1 its second.
             const int teams[] = {0, 1, 0, 0, 1};
             for (int i = 0; i < 5; i++) EXPECT_EQ(r.players[i].team, teams[i]) << i;
             // Seats past the new count have to be emptied, not merely left outside slot_count.
             for (int i = 5; i < kTtSeats; i++) EXPECT_EQ(r.players[i].member, 0u) << i;
             EXPECT_EQ(r.slot_count, 5);
         }},
        {"select with one team empty", [] { return Lobby(2, 0); },
         [](TtRoom &r) { return Tt_BeginSelect(&r, kHost, r.epoch); }, TT_NOT_READY, nullptr},
        {"arena before everyone chose", [] { return Select(0); },
         [](TtRoom &r) { return Tt_SetArena(&r, kHost, r.epoch, 1, 1, 0); }, TT_NOT_READY, nullptr},
        {"host's load acknowledgement marks computers loaded",
         [] {
             // Loading needs a confirmed choice for the seats in play. The host chooses for the
             // computers and each human for their own seat, since a choice by anybody else is
             // refused with TT_NOT_OWNER.
             TtRoom r = Select(2);
             for (int i = 0; i < Tt_Count(&r); i++)
                 Tt_ChooseSeat(&r, r.players[i].cpu ? kHost : r.players[i].member, r.epoch, i, 3, 0);
             // The digest here is just a number to repeat: 55 is announced, and the
             // acknowledgement has to name 55 as well.
             Tt_BeginLoad(&r, kHost, r.epoch, 55);
             return r;
         },
         [](TtRoom &r) { return Tt_Loaded(&r, kHost, r.epoch, 55); }, TT_OK,
         [](const TtRoom &r) {
             // Guest 2 must stay unloaded while the host and both computers become loaded, so one
             // acknowledgement from the host covers the computers but never another human. Empty
             // seats have member 0 and are skipped.
             for (const TtPlayer &p : r.players) {
                 if (p.member) {
                     EXPECT_EQ(p.loaded, (p.cpu || p.member == kHost) ? 1 : 0) << p.member;
                 }
             }
         }},
        {"load acknowledged with another digest",
         [] {
             // The same path to loading as above. Guest 2 is seated and uses the current epoch, so
             // 56 against the announced 55 is the only thing wrong with the acknowledgement.
             TtRoom r = Select(2);
             for (int i = 0; i < Tt_Count(&r); i++)
                 Tt_ChooseSeat(&r, r.players[i].cpu ? kHost : r.players[i].member, r.epoch, i, 3, 0);
             Tt_BeginLoad(&r, kHost, r.epoch, 55);
             return r;
         },
         [](TtRoom &r) { return Tt_Loaded(&r, 2, r.epoch, 56); }, TT_MISMATCH, nullptr},
        {"options of another version",
         [] {
             // The room first takes the default options, which are version 1. From then on its
             // version is fixed, and the row checks that a later set can't switch it to 2.
             TtRoom r = Lobby(2, 1);
             TtOptions o;
             Tt_OptionsDefault(&o);
             Tt_SetOptions(&r, kHost, r.epoch, &o);
             return r;
         },
         [](TtRoom &r) {
             TtOptions o;
             Tt_OptionsDefault(&o);
             o.version = 2;
             // Version 2 also checks the combat words, so they get neutral values here. Without
             // them the options could be refused for their contents, and the row would no longer
             // test the change of version.
             for (int j = 0; j < kTtSeats; j++) o.value[kTtCombatFirst + j] = static_cast<std::int32_t>(kTtNeutralCombat);
             return Tt_SetOptions(&r, kHost, r.epoch, &o);
         },
         TT_MISMATCH, nullptr},
        {"move from a computer seat",
         [] {
             // With humans in seats 0 and 1, the fill puts a computer in seat 2, the seat the move
             // starts from.
             TtRoom r = Lobby(2, 1);
             Tt_FillCPU(&r, kHost, r.epoch, 0);
             return r;
         },
         [](TtRoom &r) { return Tt_MovePlayer(&r, kHost, r.epoch, 2, 0); }, TT_BAD_CHOICE, nullptr},
        {"a guest leaving character select returns to the lobby", [] { return Select(0); },
         [](TtRoom &r) { return Tt_Leave(&r, 2); }, TT_OK,
         [](const TtRoom &r) {
             // During character select a guest's departure costs only the phase: the room goes
             // back to the lobby and the seat lookup gives -1. The next rows show the harder
             // outcome, where the host leaves or loading has already begun and the room is
             // aborted.
             EXPECT_EQ(r.phase, TT_LOBBY);
             EXPECT_EQ(Tt_Seat(&r, 2), -1);
         }},
        {"the host leaving aborts", [] { return Lobby(2, 1); }, [](TtRoom &r) { return Tt_Leave(&r, kHost); },
         TT_OK, [](const TtRoom &r) { EXPECT_EQ(r.phase, TT_ABORTED); }},
        {"a leave after packing keeps the lobby slots apart",
         [] {
             TtRoom r = Lobby(2, 1);
             Tt_SetSlot(&r, kHost, r.epoch, 3, 1, 0);  // seat 2 stays empty: packing moves the computer
             // Packing closes the gap at seat 2, so the computer placed in slot 3 now sits at
             // index 2. From here on a seat's index and its lobby_slot may differ, and that
             // difference is what the leave below has to cope with.
             Tt_BeginSelect(&r, kHost, r.epoch);
             for (int i = 0; i < Tt_Count(&r); i++)
                 Tt_ChooseSeat(&r, r.players[i].cpu ? kHost : r.players[i].member, r.epoch, i, 3, 0);
             // Once loading has begun a departure aborts the room instead of reopening the lobby,
             // so the seats stay packed when the computer at index 2 leaves.
             Tt_BeginLoad(&r, kHost, r.epoch, 1);
             return r;
         },
         [](TtRoom &r) { return Tt_Leave(&r, r.players[2].member); }, TT_OK,
         [](const TtRoom &r) {
             EXPECT_EQ(r.phase, TT_ABORTED);
             // The inner loop stops below i, so each pair is compared once and no seat is compared
             // with itself.
             for (int i = 0; i < r.slot_count; i++)
                 for (int j = 0; j < i; j++) EXPECT_NE(r.players[i].lobby_slot, r.players[j].lobby_slot) << i << j;
             // The decoder refuses a record in which two seats within the count share a lobby
             // slot. Sending the aborted room through the codec therefore checks the same rule
             // from the receiving side: a clash would leave peers unable to read the final state.
             std::uint8_t rec[kTtwRecordBytes];
             Ttw_Snapshot(rec, &r, kHost, 0, nullptr);
             TtRoom d;
             EXPECT_EQ(Ttw_Decode(rec, &d, nullptr, nullptr, nullptr), 1);
         }},
        {"leave of nobody", [] { return Lobby(2, 1); }, [](TtRoom &r) { return Tt_Leave(&r, 0); }, TT_BAD_MEMBER,
         nullptr},
    };
    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        TtRoom r = c.room();
        // The copy is taken after the setup and before op, so the comparisons below measure this
        // one operation alone.
        TtRoom before = r;
        // ASSERT ends the whole test at the first wrong code, because the checks below would make
        // no sense on a room in an unexpected state. Rows after it do not run.
        ASSERT_EQ(c.op(r), c.expected);
        if (c.expected != TT_OK) {
            // Comparing the whole struct also covers fields that no row mentions, such as a
            // revision raised too early or a seat half written before the refusal.
            EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
        } else {
            // A success has to raise revision even if little else changes, because an options
            // snapshot is matched to its room by epoch and revision.
            EXPECT_GT(r.revision, before.revision);
            if (c.check) c.check(r);
        }
    }
}

// Opening is the exception to the rule that a refusal leaves the room alone: a refused open wipes
// the room to zero, which is also the closed state.
TEST(TagTeam, OpenRefusesBadSizesAndHosts) {
    const struct {
        TtMember host;
        // Sizes 1 and 6 lie just outside the accepted 2 to 5. The bad hosts are 0, which marks an
        // empty seat, and an id with the top bit set, which belongs to computers.
        int size;
    } cases[] = {{kHost, 1}, {kHost, 6}, {0, 3}, {0x80000005u, 3}};
    TtRoom zero;
    std::memset(&zero, 0, sizeof zero);
    for (const auto &c : cases) {
        TtRoom r;
        // The room starts as junk, so zeroes afterwards can only come from Tt_Open itself.
        std::memset(&r, 0xAB, sizeof r);
        Tt_Open(&r, c.host, "H", c.size, kContent);
        EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0) << c.size;
        EXPECT_EQ(r.phase, TT_CLOSED);
    }
}

// Null and empty both fall back to "Player". Tab and 0x7f each turn into one question mark, so the
// length is kept, and 25 letters are cut to 19 to leave room for the terminator.
TEST(TagTeam, NamesAreSanitised) {
    const struct {
        const char *given;
        const char *stored;
    } cases[] = {{nullptr, "Player"},
                 {"", "Player"},
                 {"Ann\tB\x7f", "Ann?B?"},
                 {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRS"}};
    for (const auto &c : cases) {
        // The buffer is left unset, so the string comparison also depends on Tt_NameCopy writing
        // the terminator.
        char out[kTtNameBytes];
        Tt_NameCopy(out, c.given);
        EXPECT_STREQ(out, c.stored);
    }
}

TEST(TagTeam, InputRing) {
    // The two pads differ in byte 0 alone, so one differing byte is enough to count as another
    // pad.
    std::uint8_t a[kTtPadBytes] = {1}, b[kTtPadBytes] = {2};
    TtInputs q;
    // The queue is set up for epoch 4 with two seats and starts at frame 0. The puts below name
    // epoch, seat, frame and pad in that order.
    Tt_InputsReset(&q, 4, 2);
    EXPECT_EQ(Tt_InputPut(&q, 4, 0, 0, a), TT_OK);
    EXPECT_EQ(Tt_InputPut(&q, 4, 0, 0, a), TT_OK);        // the same pad again
    EXPECT_EQ(Tt_InputPut(&q, 4, 0, 0, b), TT_MISMATCH);  // another pad: the first stays
    EXPECT_EQ(q.ring[0].pad[0][0], 1);
    // Seat 1 and frame 0 would be fine, but epoch 5 is not the queue's. Even a later epoch counts
    // as stale until the queue is reset to it.
    EXPECT_EQ(Tt_InputPut(&q, 5, 1, 0, a), TT_STALE);
    // Frame kTtRingFrames lies a full ring ahead of next, which is 0. It is refused with the same
    // code as a frame that is already past.
    EXPECT_EQ(Tt_InputPut(&q, 4, 1, kTtRingFrames, a), TT_STALE);
    EXPECT_EQ(Tt_InputPut(&q, 4, 2, 0, a), TT_BAD_MEMBER);
    EXPECT_EQ(Tt_InputPut(&q, 4, -1, 0, a), TT_BAD_MEMBER);
    EXPECT_EQ(Tt_InputPut(&q, 4, 1, 0, nullptr), TT_BAD_MEMBER);
    std::uint8_t out[kTtSeats * kTtPadBytes];
    // Taking is all or nothing. With seat 1 missing, next stays at 0, so the same frame can be
    // tried again once the pad arrives.
    EXPECT_EQ(Tt_InputTake(&q, out), TT_NOT_READY);  // seat 1 missing
    EXPECT_EQ(q.next, 0u);
    EXPECT_EQ(Tt_InputPut(&q, 4, 1, 0, b), TT_OK);
    EXPECT_EQ(Tt_InputTake(&q, out), TT_OK);
    EXPECT_EQ(q.next, 1u);
    // Pads come out side by side in seat order: seat 0 starts at byte 0 and seat 1 at kTtPadBytes.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[kTtPadBytes], 2);
    // The same pad for the same frame was welcome before the take. Now next is 1, and frame 0 is
    // refused as stale without counting as a repeat.
    EXPECT_EQ(Tt_InputPut(&q, 4, 0, 0, a), TT_STALE);  // taken
    // Eleven seats is one more than a room can hold, and a queue reset with that count gives out
    // no frame.
    Tt_InputsReset(&q, 4, 11);
    EXPECT_EQ(Tt_InputTake(&q, out), TT_NOT_READY);
}

// Seats alternate between the teams, so an actor's opponents are the living seats of the other
// parity. The search steps in the given direction, wraps at count and returns -1 if it finds
// nobody. From seat 1 with actor 0 and four seats, forward passes teammate 2 and stops at 3;
// backward passes 0, wraps and also stops at 3.
TEST(TagTeam, TargetCycling) {
    const struct {
        int actor, current, direction, count;
        // Bit i stands for seat i. 0xe is seats 1 to 3 without actor 0, 0x5 is seats 0 and 2,
        // which leaves no opponent, and 0xb is seats 0, 1 and 3.
        std::uint32_t alive;
        int expected;
    } cases[] = {
        {0, -1, 1, 3, 0x7, -1},   // too few seats
        {0, -1, 1, 11, 0x7ff, -1},
        {0, -1, 1, 4, 0xe, -1},   // actor dead
        {0, -1, 1, 4, 0xf, 1},
        {0, 1, 1, 4, 0xf, 3},
        {0, 1, -1, 4, 0xf, 3},
        {0, 3, -1, 4, 0xf, 1},
        {1, -1, 1, 6, 0x3f, 2},
        {0, -1, 1, 4, 0x5, -1},   // opponents all dead
        {0, 7, 1, 4, 0xb, 1},     // current out of range starts at the actor
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tt_Target(c.actor, c.current, c.direction, c.count, c.alive), c.expected)
            << c.actor << " " << c.current << " " << c.direction << " " << c.count;
}

TEST(TagTeam, OptionKeysAndRanges) {
    // The indices show the layout: hp11_scale to hp15_freeze fill words 13 to 37, 25 words or five
    // for each key prefix, and hp21 starts straight after at 38. The refused keys are near misses:
    // a group or a number one too high, and a name one letter short.
    const struct {
        const char *key;
        int index;
    } cases[] = {{"tag_off_custom", 0}, {"tag_revive_opacity", 12}, {"tag_hp11_scale", 13}, {"tag_hp15_freeze", 37},
                 {"tag_hp21_scale", 38}, {"tag_hp25_freeze", 62}, {"tag_hp31_scale", -1}, {"tag_hp16_scale", -1},
                 {"tag_hp11_scal", -1},  {"nothing", -1},          {nullptr, -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(Tt_OptionIndex(c.key), c.index) << (c.key ? c.key : "null");
        char key[32];
        // Only a known key can make the way back from index to text.
        if (c.index >= 0) {
            ASSERT_EQ(Tt_OptionKey(c.index, key, sizeof key), 1);
            EXPECT_STREQ(key, c.key);
        }
    }
    TtOptions o;
    Tt_OptionsDefault(&o);
    // The table below starts from these defaults. If they were invalid, its refused rows would
    // pass for the wrong reason.
    EXPECT_EQ(Tt_OptionsValid(&o), 1);
    // Fusion time is accepted from 10 to 600. A combat word holds two 9-bit fields of 25 to 400,
    // at bits 0 and 9, and may have bit 18 set: 25 | 400 << 9 | 1 << 18 is 466969 and valid. Bit
    // 19 is outside the layout, so the same kind of word with that bit set is refused.
    const struct {
        int word;
        std::int32_t value;
        std::uint32_t version;
        int valid;
    } edits[] = {{TT_OPT_FUSION_TIME, 9, 1, 0},    {TT_OPT_FUSION_TIME, 600, 1, 1},
                 {TT_OPT_HERBS, -1, 1, 0},          {kTtHealthFirst, 0, 1, 0},
                 {kTtHealthFirst + 1, 9999999, 1, 1}, {kTtHealthFirst + 4, 2, 1, 0},
                 {kTtCombatFirst, 24, 2, 0},        {kTtCombatFirst, 25 | 400 << 9 | 1 << 18, 2, 1},
                 {kTtCombatFirst, 100 | 100 << 9 | 1 << 19, 2, 0}, {kTtCombatFirst, 0, 3, 0}};
    for (const auto &e : edits) {
        TtOptions t = o;
        t.version = e.version;
        if (e.version == 2)
            for (int j = 0; j < kTtSeats; j++) t.value[kTtCombatFirst + j] = static_cast<std::int32_t>(kTtNeutralCombat);
        // The edit comes after the neutral fill, which would otherwise overwrite the rows that
        // change a combat word.
        t.value[e.word] = e.value;
        EXPECT_EQ(Tt_OptionsValid(&t), e.valid) << e.word << " " << e.value;
    }
}

// A room of `seats` seats with random choices, options of `version` and rules as given.
TtRoom RandomRoom(Lcg &g, int seats, std::uint32_t version, std::uint32_t rules) {
    // Fields are written directly instead of through operations, so the hashes meet combinations
    // that no sequence of calls needs to reach. The options need not be valid, because only their
    // bytes matter here.
    TtRoom r;
    std::memset(&r, 0, sizeof r);
    r.slot_count = seats;
    // An odd count rounds up: five seats give a team size of 3.
    r.team_size = (seats + 1) / 2;
    r.time = g.Below(5);
    r.delay = g.Below(13);
    r.free_for_all = g.Below(2);
    r.content = (static_cast<std::uint64_t>(g.Next()) << 32) | g.Next();
    r.stage = g.Below(99);
    r.battle_rules = rules;
    r.options_hash = version == 0 ? g.Next() % 3 : 0;  // a stored hash without options is kept
    r.options.version = version;
    for (int i = 0; i < kTtOptionWords; i++) r.options.value[i] = static_cast<std::int32_t>(g.Next());
    // Seats above the count are filled as well. The options hash covers the items of every seat
    // while the load digest stops at the count, so leftovers there would expose a mix-up between
    // the two.
    for (int i = 0; i < kTtSeats; i++) {
        TtPlayer &p = r.players[i];
        p.team = g.Below(2);
        // The range is -1 to 511, where -1 is a seat without a character. It enters the digest as
        // four 0xFF bytes.
        p.chara = g.Below(513) - 1;
        p.costume = g.Below(10);
        p.cpu = g.Below(2);
        p.difficulty = g.Below(5);
        p.confirmed = g.Below(2);
        if (version != 0)
            for (std::uint16_t &item : p.items) item = static_cast<std::uint16_t>(g.Below(kTtItemMax + 1));
    }
    return r;
}

TEST(TagTeam, OptionsHashAndLoadDigestFollowTheByteOrder) {
    // One generator runs through all the combinations, so each gets different values and a failing
    // one repeats on the next run. Adding or removing a draw changes every later room.
    Lcg g{7};
    for (std::uint32_t version : {0u, 1u, 2u})
        for (std::uint32_t rules : {0u, 37u})
            for (int seats = 2; seats <= kTtSeats; seats++) {
                SCOPED_TRACE(::testing::Message() << "version " << version << " rules " << rules << " seats " << seats);
                TtRoom r = RandomRoom(g, seats, version, rules);
                std::uint32_t hash = r.options_hash;
                if (version != 0) {
                    std::vector<std::uint8_t> bytes;
                    // Version 1 stops before the combat words and hashes 63 words, or 252 bytes.
                    // Version 2 takes all 73, or 292 bytes. The items follow in both.
                    int words = version == 2 ? kTtOptionWords : kTtCombatFirst;
                    for (int i = 0; i < words; i++) PutLe(bytes, static_cast<std::uint32_t>(r.options.value[i]), 4);
                    for (const TtPlayer &p : r.players)
                        for (std::uint16_t item : p.items) PutLe(bytes, item, 2);
                    hash = Fnv32(version, bytes);
                    // Zero is kept for a room without options, so a computed hash of 0 is replaced
                    // by 1.
                    EXPECT_NE(Tt_OptionsHash(&r), 0u);
                }
                EXPECT_EQ(Tt_OptionsHash(&r), hash);
                // The digest includes the stored hash, so it has to be brought up to date before
                // the bytes below are gathered.
                r.options_hash = Tt_OptionsHash(&r);

                std::vector<std::uint8_t> bytes;
                PutLe(bytes, kTtwMagic, 4);
                PutLe(bytes, static_cast<std::uint32_t>(r.free_for_all), 4);
                PutLe(bytes, r.content, 8);
                for (int v : {r.team_size, r.time, r.delay, r.slot_count}) PutLe(bytes, static_cast<std::uint32_t>(v), 4);
                // An absent hash or absent rules add no bytes at all, not a zero word. With
                // neither, two seats give 32 bytes of header and 28 for each seat, 88 in total.
                if (r.options_hash != 0) PutLe(bytes, r.options_hash, 4);
                // The stage counts only together with battle rules. Without them two rooms on
                // different stages share a digest.
                if (rules != 0) {
                    PutLe(bytes, rules, 4);
                    PutLe(bytes, static_cast<std::uint32_t>(r.stage), 4);
                }
                for (int i = 0; i < seats; i++) {
                    const TtPlayer &p = r.players[i];
                    for (int v : {i, p.team, p.chara, p.costume, p.cpu, p.difficulty, p.confirmed})
                        PutLe(bytes, static_cast<std::uint32_t>(v), 4);
                }
                EXPECT_EQ(Tt_LoadDigest(&r), Fnv64(bytes));
            }
}

}  // namespace
