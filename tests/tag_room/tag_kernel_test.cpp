// The room authority kernel: refusals that change nothing, paced and unpaced late input, deadline
// fills, a fighter leaving mid-round, the round result, synchronisation reports and the import of
// an armed room.
#include <memory>

#include "tag_room/tag_room_fixture.h"
#include "test_support.h"

namespace {

using namespace tagroom_test;

// Returns a kernel of its own that has been through TagKernel_Reset. The tables below call this
// inside their loops, so no case inherits a room, frame ring or sync state from the case before
// it.
std::unique_ptr<TagKernel> NewKernel() {
    auto k = std::make_unique<TagKernel>();
    TagKernel_Reset(k.get());
    return k;
}

// The room and ring, which every refused request must leave alone.
bool Same(const TagKernel &a, const TagKernel &b) {
    // The comparison is bytewise over room, frames and sync, plus the inactive mask. The input and
    // output buffers and paced_input are not compared, so a refused request may still have filled
    // the input buffer or left a reply.
    return std::memcmp(&a.room, &b.room, sizeof a.room) == 0 && std::memcmp(&a.frames, &b.frames, sizeof a.frames) == 0 &&
           std::memcmp(&a.sync, &b.sync, sizeof a.sync) == 0 && a.inactive_mask == b.inactive_mask;
}

// Both humans send `frame`; the deadline passes and the frame is taken.
void Step(TagKernel *k, std::uint32_t frame) {
    // The two humans send different pad values, 1 and 2, so a test can later tell whose pad it
    // finds in the output. A failing ASSERT here leaves Step but not the calling test, which runs
    // on.
    ASSERT_EQ(Input(k, kHost, frame, 1, k->room.epoch), TT_OK);
    ASSERT_EQ(Input(k, 2, frame, 2, k->room.epoch), TT_OK);
    TagKernel_DeadlineFrame(k);
    ASSERT_EQ(TagKernel_TakeFrame(k), 1);
}

// Sends one sync report for `frame` as member m and returns the command's result code. The
// optional detail words come in groups of ten per actor, so pass a multiple of ten: 30 words
// announce 3 actors.
int Hash(TagKernel *k, TtMember m, std::uint32_t frame, std::uint32_t hash, const std::vector<std::uint32_t> &words = {}) {
    Req(k, TTW_HASH, k->room.epoch);
    Word(k, ttw::kArg0, frame);
    Word(k, ttw::kArg1, hash);
    // Without details the count word is 0xFFFFFFFF instead of 0, and the detail tag below is not
    // written.
    Word(k, ttw::kArg2, words.empty() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(words.size() / 10));
    if (!words.empty()) {
        Word(k, ttw::kHashDetailTag, kTtwPacedTag);
        for (std::size_t i = 0; i < words.size(); i++) Word(k, ttw::kHashDetails + 4 * static_cast<int>(i), words[i]);
    }
    return TagKernel_Command(k, m);
}

TEST(TagKernel, RefusedRequestsChangeNothing) {
    const struct {
        const char *name;
        bool fight;  // else an open lobby
        // Builds the request and also sends it, returning the kernel's code. It gets the kernel
        // already set up as `fight` says.
        std::function<int(TagKernel *)> request;
        int expected;
    } cases[] = {
        {"wrong magic", false, [](TagKernel *k) { Req(k, TTW_PING, 1); k->input[0] = 8; return TagKernel_Command(k, kHost); }, TT_MISMATCH},
        {"second open", false, [](TagKernel *k) { return Open(k, 5, 2, 0); }, TT_BAD_PHASE},
        {"unknown kind", false, [](TagKernel *k) { return Simple(k, kHost, 27); }, TT_BAD_CHOICE},
        {"voice ticket is the coordinator's", false, [](TagKernel *k) { return Simple(k, kHost, TTW_VOICE_TICKET); }, TT_BAD_CHOICE},
        {"join without option support", false, [](TagKernel *k) {
             TtOptions o;
             Tt_OptionsDefault(&o);
             Tt_SetOptions(&k->room, kHost, k->room.epoch, &o);
             Req(k, TTW_JOIN, k->room.epoch);
             Ttw_Write64(k->input + ttw::kWide, kContent);
             Word(k, ttw::kJoinCaps, 1);
             return TagKernel_Command(k, 9);
         }, TT_MISMATCH},
        {"options that do not validate", false, [](TagKernel *k) {
             Req(k, TTW_OPTIONS, k->room.epoch);
             Word(k, ttw::kWide, 1);
             return TagKernel_Command(k, kHost);
         }, TT_BAD_CHOICE},
        {"input outside the fight", false, [](TagKernel *k) { return Input(k, kHost, 0, 1, k->room.epoch); }, TT_BAD_PHASE},
        {"input of a stranger", true, [](TagKernel *k) { return Input(k, 9, 0, 1, k->room.epoch); }, TT_BAD_MEMBER},
        {"input of another epoch", true, [](TagKernel *k) { return Input(k, 2, 0, 1, k->room.epoch + 1); }, TT_STALE},
        {"sync report for frame 45", true, [](TagKernel *k) { return Hash(k, kHost, 45, 1); }, TT_BAD_CHOICE},
        {"sync report with a wrong actor count", true, [](TagKernel *k) { return Hash(k, kHost, 30, 1, std::vector<std::uint32_t>(20)); }, TT_BAD_CHOICE},
        {"round result before the round ended", true, [](TagKernel *k) { return Simple(k, kHost, TTW_RESULT); }, TT_NOT_READY},
        {"round result by a guest", true, [](TagKernel *k) { return Simple(k, 2, TTW_RESULT); }, TT_NOT_OWNER},
        {"round result choice 3", true, [](TagKernel *k) {
             Req(k, TTW_RESULT, k->room.epoch);
             Word(k, ttw::kArg0, 3);
             return TagKernel_Command(k, kHost);
         }, TT_BAD_CHOICE},
        {"round end of another epoch", true, [](TagKernel *k) {
             Req(k, TTW_RESULT_ENDED, k->room.epoch + 1);
             return TagKernel_Command(k, 2);
         }, TT_BAD_PHASE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto k = NewKernel();
        if (c.fight) {
            ASSERT_TRUE(Fight(k.get()));
        } else {
            ASSERT_EQ(Open(k.get(), kHost, 2, 0), TT_OK);
        }
        // The copy is taken after the lobby or fight has been set up, so a difference found below
        // comes from the request and not from the preparation.
        auto before = std::make_unique<TagKernel>(*k);
        EXPECT_EQ(c.request(k.get()), c.expected);
        // This case is exempt because its lambda calls Tt_SetOptions on the room before sending
        // the join. The copy in `before` therefore no longer describes the room that the refused
        // command met.
        if (std::string(c.name) != "join without option support") {
            EXPECT_TRUE(Same(*before, *k));
        }
    }
}

TEST(TagKernel, OpenChecksQuickRoomsAndFillsComputers) {
    const struct {
        std::uint32_t rules;
        int quick, fill, expected;
    } cases[] = {{3, 1, 0, TT_BAD_CHOICE}, {0, 1, 0, TT_OK}, {64, 0, 0, TT_BAD_CHOICE}, {5, 0, 1, TT_OK}};
    // Rules 0 pass in a quick room while rules 3 do not. Rules 64 are refused even without the
    // quick flag, and rules 5 pass there.
    for (const auto &c : cases) {
        auto k = NewKernel();
        EXPECT_EQ(Open(k.get(), kHost, 3, c.fill, c.rules, c.quick), c.expected) << c.rules << " " << c.quick;
        if (c.expected != TT_OK) {
            EXPECT_EQ(k->room.phase, TT_CLOSED);
            continue;
        }
        EXPECT_EQ(k->room.battle_rules, c.rules);
        // With fill the room counts 6 players, twice the 3 passed to Open; without it the host is
        // alone.
        EXPECT_EQ(Tt_Count(&k->room), c.fill ? 6 : 1);
    }
    // A quick room's options must be the defaults with custom presets off.
    auto k = NewKernel();
    TtOptions o;
    Tt_OptionsDefault(&o);
    Req(k.get(), TTW_OPEN, 0);
    Word(k.get(), ttw::kArg0, 2);
    k->input[ttw::kArg2] = 2;  // the delay is one byte over the default seat word
    Word(k.get(), ttw::kOpenQuick, 1);
    Ttw_PutOptions(k->input + ttw::kOpenOptions, &o);
    EXPECT_EQ(TagKernel_Command(k.get(), kHost), TT_BAD_CHOICE);
    // The request built above is still in k->input after the refusal. Only the options are
    // rewritten, so the presets value alone decides between refusal and acceptance.
    o.value[TT_OPT_PRESETS] = 0;
    Ttw_PutOptions(k->input + ttw::kOpenOptions, &o);
    EXPECT_EQ(TagKernel_Command(k.get(), kHost), TT_OK);
    EXPECT_NE(k->room.options_hash, 0u);
}

TEST(TagKernel, LateInputIsDroppedWhenPacedAndStaleOtherwise) {
    for (int paced : {1, 0}) {
        SCOPED_TRACE(paced);
        auto k = NewKernel();
        ASSERT_TRUE(Fight(k.get()));
        // The mode is set before Step so that the frame taken there already runs under it.
        k->paced_input = paced;
        Step(k.get(), 0);
        auto before = std::make_unique<TagKernel>(*k);
        // Step has already taken frame 0, which makes this input late. Its pad value 9 differs
        // from the 2 sent in time, so overwriting the stored pad would show up in Same. Both modes
        // must leave the ring alone and differ just in the code returned.
        EXPECT_EQ(Input(k.get(), 2, 0, 9, k->room.epoch), paced ? TT_OK : TT_STALE);
        EXPECT_TRUE(Same(*before, *k));
        EXPECT_EQ(Ttw_Read(k->output + ttw::kFramePaced), paced ? kTtwPacedTag : 0u);
    }
}

TEST(TagKernel, DeadlineFillsWithTheLastPadForThreeFrames) {
    auto k = NewKernel();
    ASSERT_TRUE(Fight(k.get()));
    // Frame 0 gives the guest a real pad with value 2, which the fills below can repeat.
    Step(k.get(), 0);
    std::uint8_t neutral[kTtPadBytes];
    Tt_NeutralPad(neutral);
    for (std::uint32_t f = 1; f <= 4; f++) {
        SCOPED_TRACE(f);
        ASSERT_EQ(Input(k.get(), kHost, f, 1, k->room.epoch), TT_OK);
        EXPECT_EQ(TagKernel_TakeFrame(k.get()), 0);  // the guest is missing
        // The returned mask has one bit per filled seat: 1 << 1 is the guest in seat 1. The host
        // has sent its pad and the computers' seats are not reported as late.
        EXPECT_EQ(TagKernel_DeadlineFrame(k.get()), 1u << 1);
        ASSERT_EQ(TagKernel_TakeFrame(k.get()), 1);
        EXPECT_EQ(Ttw_Read(k->output + ttw::kArg0), f);
        EXPECT_EQ(Ttw_Read(k->output + ttw::kFrameLate), 1u << 1);
        // Pads lie in seat order, kTtPadBytes each, so seat 1 starts one pad in and seat 2, a
        // computer, two pads in.
        const std::uint8_t *guest = k->output + ttw::kFramePads + kTtPadBytes;
        // The guest last sent frame 0. Frames 1, 2 and 3 repeat that pad, and frame 4, the fourth
        // missing in a row, falls back to neutral.
        if (f <= 3) {
            EXPECT_EQ(guest[0], 2);  // the last pad, without the presses of bytes 6 and 8
            EXPECT_EQ(guest[6], 0);
            EXPECT_EQ(guest[8], 0);
        } else {
            EXPECT_EQ(std::memcmp(guest, neutral, kTtPadBytes), 0);
        }
        EXPECT_EQ(std::memcmp(k->output + ttw::kFramePads + 2 * kTtPadBytes, neutral, kTtPadBytes), 0);  // computer
    }
}

TEST(TagKernel, FighterLeavingMidRoundBecomesAComputerSeat) {
    auto k = NewKernel();
    ASSERT_TRUE(Fight(k.get()));
    Step(k.get(), 0);
    std::uint32_t epoch = k->room.epoch;
    // This pad for frame 1 is already in the ring when the guest leaves, so the loop below covers
    // a frame with the leaver's input as well as frames 2 to 5 without it.
    ASSERT_EQ(Input(k.get(), 2, 1, 2, epoch), TT_OK);  // sent, then gone
    TagKernel_Leave(k.get(), 2);
    // Leaving during the fight must not change the epoch, or the host's following inputs, sent
    // with the old one, would be refused as stale.
    EXPECT_EQ(k->room.epoch, epoch);
    EXPECT_EQ(k->room.phase, TT_FIGHT);
    EXPECT_EQ(Input(k.get(), 2, 2, 2, epoch), TT_BAD_MEMBER);
    for (std::uint32_t f = 1; f < 6; f++) {
        ASSERT_EQ(Input(k.get(), kHost, f, 1, epoch), TT_OK);
        ASSERT_EQ(TagKernel_TakeFrame(k.get()), 1) << f;  // complete without a deadline
    }
    EXPECT_EQ(TagKernel_RoundEnded(k.get()), 0);
    // With the guest gone, the host's report is enough to end the round; until it arrives
    // TagKernel_RoundEnded answers 0.
    ASSERT_EQ(Simple(k.get(), kHost, TTW_RESULT_ENDED), TT_OK);
    EXPECT_EQ(TagKernel_RoundEnded(k.get()), 1);
    ASSERT_EQ(Simple(k.get(), kHost, TTW_RESULT), TT_OK);  // choice 0: rematch
    EXPECT_EQ(k->room.epoch, epoch + 1);
    EXPECT_EQ(k->room.phase, TT_LOADING);
    // The stored digest must match one computed afresh from the room, including the seat that is
    // now a computer's.
    EXPECT_EQ(k->room.load_digest, Tt_LoadDigest(&k->room));
    const TtPlayer &left = k->room.players[1];
    EXPECT_EQ(left.cpu, 1);
    EXPECT_EQ(left.difficulty, 2);
    EXPECT_EQ(left.member & kTtCpuBit, kTtCpuBit);
    // The new computer seat needs a member id that no other seat has.
    for (int i = 0; i < kTtSeats; i++) {
        if (i != 1) {
            EXPECT_NE(k->room.players[i].member, left.member) << i;
        }
    }
    EXPECT_EQ(k->inactive_mask, 0u);
    // The ring must move to the new epoch together with the room, since inputs are matched against
    // the epoch.
    EXPECT_EQ(k->frames.epoch, epoch + 1);
    std::uint8_t rec[kTtwRecordBytes];
    // Encoding and decoding the room shows that a room with a converted seat still passes the
    // checks of Ttw_Decode.
    Ttw_Snapshot(rec, &k->room, kHost, 0, nullptr);
    TtRoom d;
    EXPECT_EQ(Ttw_Decode(rec, &d, nullptr, nullptr, nullptr), 1);
}

TEST(TagKernel, HostLeavingMidRoundHandsTheRoomOn) {
    auto k = NewKernel();
    ASSERT_TRUE(Fight(k.get()));
    TagKernel_Leave(k.get(), kHost);
    EXPECT_EQ(k->room.host, 2u);
    EXPECT_EQ(k->room.phase, TT_FIGHT);
    // The guest, host since the first departure, was the last human, so the fight is aborted
    // instead of being handed on again.
    TagKernel_Leave(k.get(), 2);
    EXPECT_EQ(k->room.phase, TT_ABORTED);
}

TEST(TagKernel, SyncReportsCompareAndAbortAfterSixDifferences) {
    const struct {
        std::vector<std::uint32_t> frames;
        int last, streak, phase;
    } cases[] = {
        {{30, 60, 90, 120, 150}, TT_OK, 5, TT_FIGHT},
        {{30, 60, 90, 120, 150, 180}, TT_DESYNC, 6, TT_ABORTED},
        {{30, 60, 120}, TT_OK, 1, TT_FIGHT},  // a gap of 60 restarts the streak
    };
    for (const auto &c : cases) {
        auto k = NewKernel();
        ASSERT_TRUE(Fight(k.get()));
        int rc = TT_OK;
        for (std::uint32_t f : c.frames) {
            // The first report for a frame has nothing to compare with and returns TT_OK. The
            // second one triggers the comparison, so `rc` ends up with the verdict on the last
            // frame.
            ASSERT_EQ(Hash(k.get(), kHost, f, 100), TT_OK);
            rc = Hash(k.get(), 2, f, 200);
        }
        EXPECT_EQ(rc, c.last);
        // Frames 30 apart extend the streak, and the sixth difference aborts the room. For 30, 60,
        // 120 it runs 1, 2 and then 1 again.
        EXPECT_EQ(k->sync.streak, c.streak);
        EXPECT_EQ(k->room.phase, c.phase);
        EXPECT_EQ(k->sync.kind, TT_SYNC_DIFFERENT);
        // The serial counts comparisons, one per frame here, whether or not the streak was
        // restarted.
        EXPECT_EQ(k->sync.serial, c.frames.size());
        EXPECT_EQ(k->sync.value_a, 100u);
        EXPECT_EQ(k->sync.value_b, 200u);
    }
    // One seat twice for one frame; an old frame is ignored.
    auto k = NewKernel();
    ASSERT_TRUE(Fight(k.get()));
    EXPECT_EQ(Hash(k.get(), kHost, 30, 5), TT_OK);
    EXPECT_EQ(Hash(k.get(), kHost, 30, 5), TT_OK);
    // Repeating the same hash is harmless, but a seat may not change its report for a frame that
    // is still waiting for the other side.
    EXPECT_EQ(Hash(k.get(), kHost, 30, 6), TT_BAD_CHOICE);
    EXPECT_EQ(Hash(k.get(), 2, 30, 5), TT_OK);
    EXPECT_EQ(k->sync.kind, TT_SYNC_EQUAL);
    EXPECT_EQ(Hash(k.get(), 2, 30, 9), TT_OK);  // compared already
    // The late hash 9 was accepted without a second comparison, so the serial stays at 1 and the
    // equal verdict stands.
    EXPECT_EQ(k->sync.serial, 1u);
}

TEST(TagKernel, PositionsWithinTwoCompareAsRounding) {
    const struct {
        // Index into the detail words, actor * 10 + field: word 13 is field 3 of actor 1, and word
        // 22 is field 2 of actor 2. A delta of 0xFFFFFFFE wraps to minus 2, turning 1000 into 998.
        // Fields 0 and 2 tolerate a difference of 2, while field 3 does not tolerate even 1.
        int word;
        std::uint32_t delta;
        int kind, field, actor;
    } cases[] = {
        {0, 2, TT_SYNC_ROUNDING, -1, -1},   {2, 0xFFFFFFFEu, TT_SYNC_ROUNDING, -1, -1},
        {0, 3, TT_SYNC_DIFFERENT, 0, 0},   {13, 1, TT_SYNC_DIFFERENT, 3, 1},
        {22, 2, TT_SYNC_ROUNDING, -1, -1}, {0, 0, TT_SYNC_EQUAL, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        auto k = NewKernel();
        ASSERT_TRUE(Fight(k.get()));
        std::vector<std::uint32_t> a(30, 1000), b(30, 1000);
        b[c.word] += c.delta;
        // The two hashes, 1 and 2, differ in all cases, so the verdict comes from the detail
        // words: with delta 0 the result is TT_SYNC_EQUAL despite the unequal hashes.
        ASSERT_EQ(Hash(k.get(), kHost, 30, 1, a), TT_OK);
        ASSERT_EQ(Hash(k.get(), 2, 30, 2, b), TT_OK);
        EXPECT_EQ(k->sync.kind, c.kind);
        EXPECT_EQ(k->sync.field, c.field);
        EXPECT_EQ(k->sync.actor, c.actor);
    }
}

TEST(TagKernel, ImportsOnlyArmedRoomsWithoutDelay) {
    auto host = NewKernel();
    ASSERT_TRUE(Fight(host.get(), false, true));
    ASSERT_EQ(host->room.phase, TT_ARMED);
    TagKernel_Snapshot(host.get(), kHost, 0, "ABCDEF");
    std::uint8_t good[kTtwRecordBytes];
    std::memcpy(good, host->output, sizeof good);
    const struct {
        const char *name;
        // Byte offset in the record of the one word that the case overwrites. The first case
        // writes the magic over itself and so leaves a valid record.
        int at;
        std::uint32_t value;
        int imported;
    } cases[] = {{"as armed", 0, kTtwMagic, 1},
                 {"delay 1", 40, 1, 0},
                 {"a result", ttw::kStateResult, TT_NOT_READY, 0},
                 {"loading", 28, TT_LOADING, 0},
                 {"another digest", 56, 7, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t rec[kTtwRecordBytes];
        // Starting from the good record again keeps the cases independent, so a refusal is due to
        // the single word changed.
        std::memcpy(rec, good, sizeof rec);
        Ttw_Write(rec + c.at, c.value);
        auto k = NewKernel();
        auto before = std::make_unique<TagKernel>(*k);
        EXPECT_EQ(TagKernel_ImportArmed(k.get(), rec), c.imported);
        if (!c.imported) {
            EXPECT_TRUE(Same(*before, *k));
            continue;
        }
        EXPECT_EQ(k->paced_input, 1);
        EXPECT_EQ(k->frames.seats, 2);
        EXPECT_EQ(k->room.phase, TT_ARMED);
        // The imported room has to be usable and not merely stored: the host can start it straight
        // away.
        EXPECT_EQ(Simple(k.get(), kHost, TTW_START), TT_OK);
    }
}

TEST(TagKernel, ProcessInstanceAnswersThroughKernelCalls) {
    // The Kernel_ calls share one instance for the whole process, unlike the kernels above. The
    // test resets it first and again at the end, so that no room is carried in or left behind.
    Kernel_Reset();
    Kernel_Abort();  // nothing opened: nothing to abort
    EXPECT_EQ(Kernel_Phase(), TT_CLOSED);
    Ttw_Request(Kernel_Input(), TTW_OPEN, 0);
    Ttw_Write(Kernel_Input() + ttw::kArg0, 2);
    Kernel_Input()[ttw::kArg2] = 2;
    EXPECT_EQ(Kernel_Command(kHost), TT_OK);
    EXPECT_EQ(Kernel_Phase(), TT_LOBBY);
    EXPECT_EQ(Kernel_Host(), kHost);
    EXPECT_EQ(Kernel_Seat(kHost), 0);
    EXPECT_EQ(Kernel_Humans(), 1);
    // The member given here is written into the record, not taken from the room, and must come
    // back from the decoder as 7.
    Kernel_Snapshot(7, TT_FULL, "ZZZZZZ");
    TtRoom d;
    TtMember member = 0;
    ASSERT_EQ(Ttw_Decode(Kernel_Output(), &d, &member, nullptr, nullptr), 1);
    EXPECT_EQ(member, 7u);
    EXPECT_EQ(std::memcmp(&d, &Kernel_State()->room, sizeof d), 0);
    Kernel_Abort();
    // Aborting an open room leaves it in TT_ABORTED; it takes a reset to get back to TT_CLOSED.
    EXPECT_EQ(Kernel_Phase(), TT_ABORTED);
    Kernel_Reset();
    EXPECT_EQ(Kernel_Phase(), TT_CLOSED);
}

}  // namespace
