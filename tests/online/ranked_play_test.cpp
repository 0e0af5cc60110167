// The ranked match as the session reports it, against recorded commands and replies put straight
// into the inboxes: the observation's waits, confirmations, draws, aborts and re-runs (a table);
// the report's digest, its reply and its repeats; the shared replay record; the rock event.
#include <sodium.h>

#include "ranked_support.h"

namespace {

using namespace rankedtest;

// ---- observation ----

struct Obs {
    // In these scripts state 3 is the running fight, and 4 or 5 follows its end. Bits 1 and 2 name
    // side 0 or side 1 as winner; bit 8 marks an abort.
    int state, bits;
    // `confirmed` is the newest tick that can no longer change; a decision seen at a later tick
    // has to wait for it.
    u32 tick, confirmed;
    // `resim` 1 marks a tick being run again. `concession` says who quit: 1 this copy, 0 the
    // other, -1 unknown.
    int resim, concession;
};
// `confirmed` trails each tick by `lag`, so the default 0 confirms every tick as it is observed.
// The subtraction is unsigned: a `lag` above `from` would wrap to a huge confirmed tick.
std::vector<Obs> Run(int state, int bits, u32 from, u32 to, int lag = 0, int resim = 0, int concession = -1) {
    std::vector<Obs> out;
    for (u32 t = from; t <= to; t++) out.push_back({state, bits, t, t - static_cast<u32>(lag), resim, concession});
    return out;
}
// The ticks stop at `to` with `confirmed` held at one value (the peer has not caught up).
std::vector<Obs> Held(int state, int bits, u32 from, u32 to, u32 confirmed) {
    std::vector<Obs> out;
    for (u32 t = from; t <= to; t++) out.push_back({state, bits, t, confirmed, 0, -1});
    return out;
}
// Takes `a` by value, so the shared kFight can open many scripts without being changed. Nothing
// renumbers the ticks: `b` has to start where `a` stopped.
std::vector<Obs> Then(std::vector<Obs> a, const std::vector<Obs> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Missing means no watch was ever opened, Open a watch whose `until` is still 0, Closing one whose
// `until` has been set.
enum class WatchIs { Missing, Open, Closing };

// One row of the table: the script goes in, the other fields are what must have been sent, queued
// or left on the watch after its last tick.
struct ObservationCase {
    const char *name;
    std::vector<Obs> script;
    // Recorded input frames of side 0 and side 1; both counts decide whether the replay may be
    // shared.
    s32 frames[2];
    int reports;  // "ranked_report" commands sent
    // 0 when side 0 won, 1 when side 1 won, 2 for a draw.
    int outcome;  // of the report (when one was sent)
    int uploads;  // shared replays queued
    WatchIs watch;
    // Set when the watch is to give the match up; not looked at when the watch is Missing.
    bool concede;
};

class Observation : public RankedTest, public ::testing::WithParamInterface<ObservationCase> {};

// Plays the script without putting any reply into the inboxes and without moving the clock, so a
// second report could not come from a retry.
TEST_P(Observation, SendsWhatTheBattleDecided) {
    const ObservationCase &c = GetParam();
    gBattle.SetCounts(c.frames[0], c.frames[1]);
    Meet();
    for (const Obs &o : c.script) Port_RankedObserve(o.state, o.bits, o.tick, o.confirmed, o.resim, o.concession);
    // Has to be an ASSERT: Last() below needs a sent report to look at.
    ASSERT_EQ(static_cast<int>(SentCount("ranked_report")), c.reports);
    if (c.reports) {
        EXPECT_EQ(Last("ranked_report").args["outcome"], c.outcome);
    }
    EXPECT_EQ(static_cast<int>(Uploads().size()), c.uploads);
    std::vector<krvonline::RankedWatch> w = Watches();
    if (c.watch == WatchIs::Missing) {
        EXPECT_TRUE(w.empty());
        // Leaves here because there is no w[0] to examine.
        return;
    }
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].match, room);
    EXPECT_EQ(w[0].until != 0, c.watch == WatchIs::Closing);
    EXPECT_EQ(w[0].concede, c.concede);
}

// Ticks 1 to 10 of a confirmed fight, so the scripts joined to it start at 11. The fight is what
// opens the watch: the row that starts straight at a result ends with none.
const std::vector<Obs> kFight = Run(3, 0, 1, 10);

// The rows pin the limits from both sides. A result first seen at tick 11 needs twenty steady
// ticks and also confirmation two ticks past its start: held at 12 it is not sent even by tick 90,
// held at 13 it goes out at 31. An abort needs the same confirmation but no report. A replay is
// queued only for a decisive result, and only if each side's frame count lies within 30 to 9000,
// both ends included.
INSTANTIATE_TEST_SUITE_P(
    Table, Observation,
    ::testing::Values(
        // Bits 1 from tick 11 would report at 31; bits 2 from 21 wait until 41.
        ObservationCase{"BitsThatChangeRestartTheWait",
                        Then(Then(kFight, Run(4, 1, 11, 20)), Run(4, 2, 21, 40)),
                        {600, 600},
                        0,
                        0,
                        0,
                        WatchIs::Open,
                        false},
        ObservationCase{"TheNewBitsReportTwentyTicksOn",
                        Then(Then(kFight, Run(4, 1, 11, 20)), Run(4, 2, 21, 41)),
                        {600, 600},
                        1,
                        1,
                        1,
                        WatchIs::Closing,
                        false},
        ObservationCase{"StableButUnconfirmedSendsNothing",
                        Then(kFight, Held(4, 1, 11, 90, 12)),
                        {600, 600},
                        0,
                        0,
                        0,
                        WatchIs::Open,
                        false},
        ObservationCase{"ConfirmedTwoTicksOnSends",
                        Then(kFight, Held(4, 1, 11, 31, 13)),
                        {600, 600},
                        1,
                        0,
                        1,
                        WatchIs::Closing,
                        false},
        ObservationCase{
            "BothBitsAreADraw", Then(kFight, Run(4, 3, 11, 40)), {600, 600}, 1, 2, 0, WatchIs::Closing, false},
        ObservationCase{
            "NeitherBitIsADraw", Then(kFight, Run(5, 4, 11, 40)), {600, 600}, 1, 2, 0, WatchIs::Closing, false},
        ObservationCase{"AbortWithOwnQuitConcedes",
                        Then(kFight, Run(4, 8 | 1, 11, 20, 0, 0, 1)),
                        {600, 600},
                        0,
                        0,
                        0,
                        WatchIs::Closing,
                        true},
        ObservationCase{"AbortByTheOtherClosesWithoutConcession",
                        Then(kFight, Run(4, 8, 11, 20, 0, 0, 0)),
                        {600, 600},
                        0,
                        0,
                        0,
                        WatchIs::Closing,
                        false},
        ObservationCase{"AbortUnknownClosesNothing",
                        Then(kFight, Run(4, 8, 11, 40, 0, 0, -1)),
                        {600, 600},
                        0,
                        0,
                        0,
                        WatchIs::Open,
                        false},
        ObservationCase{"AbortUnconfirmedClosesNothing",
                        Then(kFight, Held(4, 8, 11, 40, 12)),
                        {600, 600},
                        0,
                        0,
                        0,
                        WatchIs::Open,
                        false},
        ObservationCase{"ReRunsAreNoOps",
                        Then(Run(3, 0, 1, 10, 0, 1), Run(4, 1, 11, 60, 0, 1)),
                        {600, 600},
                        0,
                        0,
                        0,
                        WatchIs::Missing,
                        false},
        ObservationCase{
            "ResultBeforeAnyFightIsIgnored", Run(4, 1, 11, 60), {600, 600}, 0, 0, 0, WatchIs::Missing, false},
        ObservationCase{"ThirtyAndNineThousandFramesUpload",
                        Then(kFight, Run(4, 1, 11, 40)),
                        {30, 9000},
                        1,
                        0,
                        1,
                        WatchIs::Closing,
                        false},
        ObservationCase{
            "TwentyNineFramesNoUpload", Then(kFight, Run(4, 2, 11, 40)), {29, 600}, 1, 1, 0, WatchIs::Closing, false},
        ObservationCase{"NineThousandAndOneFramesNoUpload",
                        Then(kFight, Run(4, 1, 11, 40)),
                        {600, 9001},
                        1,
                        0,
                        0,
                        WatchIs::Closing,
                        false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RankedTest, ReRunningTicksNeitherReportNorRetry) {
    Meet();
    Ticks(3, 0, 1, 10);
    Ticks(4, 1, 11, 40);
    ASSERT_EQ(SentCount("ranked_report"), 1u);
    // A minute is far beyond the 15 s after which an unanswered report is repeated, so a retry is
    // due at tick 41 and just the re-run flag holds it back.
    gRoomsNow += 60000;
    // The last argument marks the tick as a re-run.
    Tick(4, 1, 41, 41, 1);
    EXPECT_EQ(SentCount("ranked_report"), 1u) << "no retry while re-running";
    // Same clock, but an ordinary tick: the overdue retry goes out at once.
    Tick(4, 1, 42, 42);
    EXPECT_EQ(SentCount("ranked_report"), 2u);
}

// ---- the report ----

std::string Sha256Hex(const std::string &text) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char *>(text.data()), text.size());
    // Two hex digits for each of the 32 hash bytes and the terminating zero that sodium_bin2hex
    // writes: 65 characters.
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

TEST_F(RankedTest, DigestIsTheSha256OfTheCanonicalText) {
    // sodium_init returns 0 the first time, 1 when it had already been initialised and -1 on
    // failure, so both 0 and 1 pass.
    ASSERT_EQ(sodium_init() >= 0, true);
    // The winner is derived from the bits: 1 gives 0, 2 gives 1, and both together give 2, the
    // draw.
    const struct { int bits, winner; } kCases[] = {{1, 0}, {2, 1}, {3, 2}};
    for (const auto &c : kCases) {
        // Each round needs a new match, since a match that has reported does not report a second
        // result. The expected text is built after this call so that it uses the current room.
        Meet();
        Ticks(3, 0, 1, 10);
        Ticks(4, c.bits, 11, 40);
        const SentCommand r = Last("ranked_report");
        // Reports use consumer 0, the inbox into which the other tests put their replies; the
        // watch's commands use kWatcher.
        ASSERT_EQ(r.consumer, 0);
        // The two copies must hash identical bytes, so the text holds facts of the match and
        // nothing about which copy is reporting. For bits 2 it ends in "|solo|1".
        const std::string text = "KRV-RANKED-V1|" + room + "|" + kContentText + "|solo|" + std::to_string(c.winner);
        EXPECT_EQ(r.args["digest"], Sha256Hex(text)) << text;
        EXPECT_EQ(r.args["match"], room);
        EXPECT_EQ(r.args["outcome"], c.winner);
        // The fighters of the match ride with the report.
        EXPECT_EQ(r.args["char_a"], 12);
        EXPECT_EQ(r.args["char_b"], 34);
    }
}

// A reply body and what Port_RankedResult must then give: 1 still waiting, 2 applied, 3 applied
// with the under_review flag, -1 refused for good.
struct ReplyCase {
    const char *name;
    Sj body;
    int state, rating, delta;
};

class ReportReply : public RankedTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReportReply, SetsTheResult) {
    const ReplyCase &c = GetParam();
    Meet();
    Ticks(3, 0, 1, 10);
    Ticks(4, 1, 11, 40);
    ASSERT_EQ(SentCount("ranked_report"), 1u);
    // The reply is matched to its report by serial and lies in the inbox until the next tick reads
    // it.
    Reply(0, Last("ranked_report").serial, c.body);
    Tick(4, 1, 41, 41);
    // Starting from -7 shows that the call writes 0 itself when there is no rating or delta to
    // give.
    int rating = -7, delta = -7;
    EXPECT_EQ(Port_RankedResult(&rating, &delta), c.state);
    EXPECT_EQ(rating, c.rating);
    EXPECT_EQ(delta, c.delta);
    // Either pointer may be null; the state is returned all the same.
    EXPECT_EQ(Port_RankedResult(nullptr, nullptr), c.state);
    // Only an unsettled answer is asked again, 3 s after the reply.
    gRoomsNow += 2999;
    Tick(4, 1, 42, 42);
    EXPECT_EQ(SentCount("ranked_report"), 1u);
    gRoomsNow += 1;
    Tick(4, 1, 43, 43);
    // The clock now stands exactly 3000 ms after the reply was read. State 1 asks again; 2, 3 and
    // -1 are final.
    EXPECT_EQ(SentCount("ranked_report"), c.state == 1 ? 2u : 1u);
}

// Numbers from the backend are clamped, ratings to 0..100000 and deltas to 100000 either way: -5
// becomes 0 and -250000 becomes -100000. A delta that is no integer, such as 3.5, counts as 0.
// under_review has to be a real boolean, so the text "true" leaves the state at 2. Passing errors,
// unknown states and bodies that are not objects keep the report waiting.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportReply,
    ::testing::Values(
        ReplyCase{"Applied", Sj{{"state", "applied"}, {"rating", 1512}, {"delta", 12}}, 2, 1512, 12},
        ReplyCase{"AlreadyAppliedUnderReview",
                  Sj{{"state", "already_applied"}, {"under_review", true}, {"rating", 1500}, {"delta", -250000}}, 3,
                  1500, -100000},
        ReplyCase{"NegativeRatingFractionalDelta", Sj{{"state", "applied"}, {"rating", -5}, {"delta", 3.5}}, 2, 0, 0},
        ReplyCase{"HugeNumbers", Sj{{"state", "applied"}, {"rating", 250000}, {"delta", 18446744073709551615ull}}, 2,
                  100000, 100000},
        ReplyCase{"ReviewGivenAsText", Sj{{"state", "applied"}, {"under_review", "true"}, {"rating", 7}, {"delta", -3}},
                  2, 7, -3},
        ReplyCase{"Disputed", Sj{{"state", "disputed"}}, -1, 0, 0},
        ReplyCase{"Refused", Sj{{"error", "NOT_A_PARTICIPANT"}}, -1, 0, 0},
        ReplyCase{"RateLimited", Sj{{"error", "RATE_LIMITED"}}, 1, 0, 0},
        ReplyCase{"Unavailable", Sj{{"error", "SIGNALING_UNAVAILABLE"}}, 1, 0, 0},
        ReplyCase{"OtherState", Sj{{"state", "pending"}}, 1, 0, 0},
        ReplyCase{"NotAnObject", Sj::array({1, 2}), 1, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RankedTest, UnansweredReportIsSentAgainFifteenSecondsAfterItsSend) {
    Meet();
    Ticks(3, 0, 1, 10);
    Ticks(4, 1, 11, 40);
    const unsigned first = Last("ranked_report").serial;
    // One millisecond short of the 15 s, counted from the send because no reply has come.
    gRoomsNow += 14999;
    Tick(4, 1, 41, 41);
    EXPECT_EQ(SentCount("ranked_report"), 1u);
    gRoomsNow += 1;
    Tick(4, 1, 42, 42);
    ASSERT_EQ(SentCount("ranked_report"), 2u);
    const SentCommand again = Last("ranked_report");
    // The repeat gets a serial of its own, which is how a late answer to the first send is told
    // apart below.
    EXPECT_GT(again.serial, first);
    EXPECT_EQ(again.args, Sent("ranked_report")[0].args) << "the kept report goes out again";
    EXPECT_EQ(Port_RankedResult(nullptr, nullptr), 1);
    // The answer to the first send no longer counts; the second's does.
    Reply(0, first, Sj{{"state", "applied"}, {"rating", 1}, {"delta", 1}});
    Tick(4, 1, 43, 43);
    EXPECT_EQ(Port_RankedResult(nullptr, nullptr), 1);
    Reply(0, again.serial, Sj{{"state", "applied"}, {"rating", 1512}, {"delta", 12}});
    Tick(4, 1, 44, 44);
    int rating = 0;
    EXPECT_EQ(Port_RankedResult(&rating, nullptr), 2);
    EXPECT_EQ(rating, 1512);
}

TEST_F(RankedTest, RefusedReportIsSentAgainThreeSecondsLater) {
    // The command is turned away before it is sent, so it has no serial and no answer can arrive
    // for it.
    Refuse("ranked_report");
    Meet();
    Ticks(3, 0, 1, 10);
    Ticks(4, 1, 11, 40);
    // A report that could not be sent still counts as waiting, not as failed.
    EXPECT_EQ(Port_RankedResult(nullptr, nullptr), 1);
    // Sending works again from here, so the next 2999 ms are quiet because of the wait alone.
    Refuse("ranked_report", false);
    gRoomsNow += 2999;
    Tick(4, 1, 41, 41);
    EXPECT_EQ(SentCount("ranked_report"), 0u);
    gRoomsNow += 1;
    Tick(4, 1, 42, 42);
    EXPECT_EQ(SentCount("ranked_report"), 1u);
}

TEST_F(RankedTest, ABeginForgetsTheLastMatchsResult) {
    Meet();
    Ticks(3, 0, 1, 10);
    Ticks(4, 1, 11, 40);
    Reply(0, Last("ranked_report").serial, Sj{{"state", "applied"}, {"rating", 1512}, {"delta", 12}});
    Tick(4, 1, 41, 41);
    ASSERT_EQ(Port_RankedResult(nullptr, nullptr), 2);
    // A second match begins; its result must not show the 1512 of the first.
    Meet();
    // Values other than 0, so the checks below prove that both are written even in state 0.
    int rating = -1, delta = -1;
    EXPECT_EQ(Port_RankedResult(&rating, &delta), 0);
    EXPECT_EQ(rating, 0);
    EXPECT_EQ(delta, 0);
}

// ---- the shared replay record ----

TEST_F(RankedTest, ReplayRecordCarriesBothTracksPaddedToTheLongerOne) {
    gBattle.SetCounts(30, 32);
    // Both tracks lie in one buffer, side 1's kTrackBytes after side 0's.
    u8 *t0 = gBattle.tracks.data(), *t1 = t0 + krvonline::kTrackBytes;
    // Fills 32 frames in both tracks although side 0 counts just 30: its last two hold
    // real-looking data that must not reach the record.
    for (int f = 0; f < 32; f++) {
        t0[2 * f] = static_cast<u8>(f), t0[2 * f + 1] = static_cast<u8>(100 + f);
        t1[2 * f] = static_cast<u8>(200 - f), t1[2 * f + 1] = 9;
        const u32 a = 0x01020300u + f, b = 0xA0B0C000u + f;
        // Within a track the buttons start at kTrackButtonsAt, four bytes a frame; the record
        // instead packs them right behind the sticks.
        memcpy(t0 + krvonline::kTrackButtonsAt + 4 * f, &a, 4);
        memcpy(t1 + krvonline::kTrackButtonsAt + 4 * f, &b, 4);
    }
    for (int i = 0; i < krvonline::kRandomWords; i++) gBattle.random[i] = 0x11223344u + static_cast<u32>(i);
    Sj r;
    {
        // ReplayRecord is called with the discovery lock held; the inner scope lets go of it
        // before the checks.
        krvonline::DiscoveryGuard guard;
        // This test meets nobody, so the room may be empty and a fixed id stands in. The 42 comes
        // back as the ping.
        r = krvonline::ReplayRecord(room.empty() ? "match" : room, 42);
    }
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["build"], "0.1.39.6-R3.7");
    EXPECT_EQ(r["frames"], 32);
    EXPECT_EQ(r["tracks"], Sj::array({30, 32}));
    EXPECT_EQ(r["stage"], 1);
    EXPECT_EQ(r["fighters"], Sj::parse("[[11,21],[31,41]]"));
    EXPECT_EQ(r["time"], 51);
    EXPECT_EQ(r["ping"], 42);
    EXPECT_EQ(r["stats"], Sj::parse(R"({"hits":5,"swiftCounters":2,"longestCombo":3})"));
    std::string text = r["inputs"];
    // Base64 text is longer than the bytes it encodes, so its length is enough room.
    std::vector<u8> in(text.size());
    size_t n = 0;
    ASSERT_EQ(sodium_base642bin(in.data(), in.size(), text.data(), text.size(), nullptr, &n, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    // Each frame takes 2 stick bytes and 4 button bytes per side, 12 in all. With 32 frames side 0
    // fills bytes 0 to 191, its buttons starting at 64, and side 1 begins at 192.
    ASSERT_EQ(n, 12u * 32);
    // Track 0: sticks, 127 past its 30 frames; then its buttons, 0 past them. Then track 1.
    EXPECT_EQ(in[2 * 29], 29);
    // 127 is the stick at rest; the source track holds 30 here, so padding and a plain copy cannot
    // be confused.
    EXPECT_EQ(in[2 * 30], 127);
    EXPECT_EQ(in[2 * 31 + 1], 127);
    u32 w;
    memcpy(&w, &in[64 + 4 * 29], 4);
    EXPECT_EQ(w, 0x01020300u + 29);
    memcpy(&w, &in[64 + 4 * 30], 4);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(in[192 + 2 * 31], 200 - 31);
    memcpy(&w, &in[192 + 64 + 4 * 31], 4);
    EXPECT_EQ(w, 0xA0B0C000u + 31);
    std::string random = r["random"];
    std::vector<u8> words(random.size());
    ASSERT_EQ(sodium_base642bin(words.data(), words.size(), random.data(), random.size(), nullptr, &n, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    // 627 words of four bytes.
    ASSERT_EQ(n, 2508u);
    // The words are stored low byte first: 0x11223344 begins with 0x44 and has 0x11 as its fourth
    // byte.
    EXPECT_EQ(words[0], 0x44);
    EXPECT_EQ(words[3], 0x11);
    // The last word is 0x112235B6, so its first byte is 0xB6.
    EXPECT_EQ(words[4 * 626], static_cast<u8>(0x11223344u + 626));
    // Without recorded tracks there is nothing to share, and the record is null instead of an
    // object with empty inputs.
    gBattle.hasTracks = false;
    krvonline::DiscoveryGuard guard;
    EXPECT_TRUE(krvonline::ReplayRecord("match", 42).is_null());
}

TEST_F(RankedTest, WinnersReplayIsQueuedForTheCurrentProjectWithoutAClip) {
    // The second argument makes this instance peer 2, that is side 1, which the bits 2 below
    // declare the winner.
    Meet(true, 2);
    Ticks(3, 0, 1, 10);
    Ticks(4, 2, 11, 40);
    std::vector<krvonline::QuelmUpload> u = Uploads();
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].project, gRoomsProject);
    EXPECT_EQ(u[0].replay["id"], room);
    EXPECT_EQ(u[0].replay["ping"], 77) << "side 1's round trip: this instance is peer 2";
    EXPECT_TRUE(u[0].clip.is_null()) << "no clip is captured yet";
    // The clock has not moved since the upload was queued: the first try is due after 2 s, and the
    // upload is given up after 120 s.
    EXPECT_EQ(u[0].next, gRoomsNow + 2000);
    EXPECT_EQ(u[0].until, gRoomsNow + 120000);
}

TEST_F(RankedTest, AnotherBackendSharesNoReplay) {
    // Both settings are in place before the match begins. The backend still gets the result; just
    // the replay is held back.
    Port_SettingTextSave("online_worker_host", "https://worker.elsewhere.test");
    Port_SettingTextSave("clip_worker_label", "worker");
    Meet();
    Ticks(3, 0, 1, 10);
    Ticks(4, 1, 11, 40);
    EXPECT_EQ(SentCount("ranked_report"), 1u);
    EXPECT_TRUE(Uploads().empty());
}

// ---- the rock event ----

TEST_F(RankedTest, RockEventIsQueuedOnceConfirmedAndOnlyOnce) {
    // An unranked match whose extra field carries the rock seed.
    Meet(false, 1, Sj{{"quick_rock_seed", 77}});
    ASSERT_EQ(Port_RankedRockSeed(), 77);
    // Event 0 means that nothing has happened yet.
    Port_RankedObserveRock(3, 0, 90, 90);
    Port_RankedObserveRock(3, 5, 100, 99);
    EXPECT_TRUE(Proofs().empty()) << "tick 100 is not confirmed yet";
    // Confirmation has now reached tick 100, where event 5 was first seen; it need not reach the
    // current tick 101.
    Port_RankedObserveRock(3, 5, 101, 100);
    std::vector<krvonline::RankedRockProof> p = Proofs();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].event, 5u);
    EXPECT_FALSE(p[0].ranked);
    EXPECT_EQ(p[0].match, room);
    Port_RankedObserveRock(3, 6, 102, 102);
    EXPECT_EQ(Proofs().size(), 1u) << "a second event is ignored";
    // Observing just queues the proof; this step sends it, as quick_rock because the match is not
    // ranked.
    Step();
    ASSERT_EQ(SentCount("quick_rock"), 1u);
    EXPECT_EQ(Last("quick_rock").args, Sj::parse(R"({"event":5,"match":")" + room + "\"}"));
    EXPECT_EQ(Last("quick_rock").consumer, kWatcher);
    // The battle ends; the next round has no rock seed.
    Port_RankedObserveRock(5, 0, 200, 200);
    EXPECT_EQ(Port_RankedRockSeed(), 77);
    // State 5 above left the seed alone; state 2, the next round, clears it.
    Port_RankedObserveRock(2, 0, 300, 300);
    EXPECT_EQ(Port_RankedRockSeed(), 0);
    Port_RankedObserveRock(3, 9, 301, 301);
    EXPECT_EQ(Proofs().size(), 1u) << "nothing once the seed is gone";
}

TEST_F(RankedTest, RankedRockGoesOutAsRankedRock) {
    Meet(true, 1, Sj{{"ranked_rock_seed", 8388608}});
    ASSERT_EQ(Port_RankedRockSeed(), 8388608);
    // Seen and confirmed in the same tick, so one observation is enough to queue the proof.
    Port_RankedObserveRock(3, 3, 10, 10);
    Step();
    EXPECT_EQ(SentCount("ranked_rock"), 1u);
    EXPECT_EQ(SentCount("quick_rock"), 0u);
}

}  // namespace
