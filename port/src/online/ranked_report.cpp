// Ranked match observation and its result report: the netplay session hands the battle's state to
// these observers every tick. At the fight's start they open the match's watch and start the clip;
// once the result is stable and confirmed by both sides they send "ranked_report" with its digest,
// queue the shared replay record and its clip, and repeat the report until the backend answers. An
// abort from the pause menu or the end of the session closes the watch; a confirmed rock event
// becomes a rock proof. All of it under `lock`, on the game thread.
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "online/ranked_private.h"
#include "online/replay_clip.h"
#include "port/core/memory.h"
#include "port/core/menu_phase.h"
#include "port/netplay/net_session.h"
#include "port/online/ranked.h"
#include "port/online/ranked_battle.h"
#include "port/online/replay_clip.h"

namespace krvonline {
namespace {

// Used twice: SendReport plans the next try this long after a send, and RankedReportReply this
// long after a reply that settles nothing.
constexpr uint64_t kReportRetryMs = 3000;
// A report whose command went out but was never answered is sent again this long after its send
// (the watcher's heartbeats alone would leave the report state at "sent" for good).
constexpr uint64_t kReportUnansweredMs = 15000;
constexpr size_t kUploadsMax = 4;
// Compared with a strict "greater than": a result first seen at tick 100 is reported at tick 120
// at the earliest.
constexpr int kStableTicks = 19;
constexpr int kPingMax = 4999;
constexpr int kRatingMax = 100000;
constexpr int kDeltaMax = 100000;
constexpr int kTrackFramesMin = 30;
constexpr const char *kReplayBuild = "0.1.39.6-R3.7";

const uint8_t *RealTracks() {
    GAddr at = BattleReplay_RankedInputs();
    return at ? Port_Ptr<const uint8_t>(at) : nullptr;
}
void RealStats(int32_t out[3]) { BattleReplay_RankedStats(out); }
const uint32_t *RealRandom() { return BattleReplay_QuelmRandom(); }
// Filled by position, so the order must follow the members of RankedBattle: tracks, field, stats,
// random, roster, latency.
constexpr RankedBattle kRealBattle = {RealTracks, BattleReplay_RankedField, RealStats,
                                      RealRandom, Port_BattleRoster,        Port_NetHudLatency};
const RankedBattle *sBattle = &kRealBattle;

Discovery &D() { return DiscoveryRecord(); }

// sodium's encoded length counts the closing NUL, which a std::string must not keep: 3 bytes ask
// for 5 characters and are cut to 4.
std::string Base64(const uint8_t *bytes, size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(strlen(out.c_str()));
    return out;
}

// A track holds 9,000 x 2 stick bytes, 9,000 x 4 button bytes from 18,000 on, then its frame count
// at 54,000. memcpy reads the count without relying on the alignment of `tracks`.
int32_t TrackCount(const uint8_t *tracks, int side) {
    int32_t count;
    memcpy(&count, tracks + side * kTrackBytes + kTrackCountAt, sizeof count);
    return count;
}

// Winner of the result bits: 0 the first side, 1 the second, 2 a draw.
int Winner(int bits) { return (bits & 3) == 1 ? 0 : (bits & 3) == 2 ? 1 : 2; }

// Every send, repeats included, takes a new serial. When DuelCommand does not return 1 the report
// is not pending, so Retry uses the short wait in reportAt instead of the long one.
void SendReport(uint64_t now) {
    Discovery &d = D();
    d.reportSerial = NextDuelSerial();
    d.reportAt = now + kReportRetryMs;
    d.reportSentAt = now;
    d.reportPending = DuelCommand("ranked_report", d.report, d.reportSerial) == 1;
}

// The replay record comes first: without one nothing is uploaded and the clip is not finished
// here. An empty GIF leaves `clip` null, and the replay is queued alone.
void ShareReplay(uint64_t now) {
    Discovery &d = D();
    Sj replay = ReplayRecord(d.room, d.replayPing);
    if (replay.is_null()) return;
    std::vector<u8> gif = krvonline::finishClip();
    Sj clip;
    if (!gif.empty()) clip = Sj{{"id", d.room}, {"gif", Base64(gif.data(), gif.size())}};
    QueueUpload(std::move(replay), std::move(clip), now);
    EnsureMatchWatcher("KRV Ranked liveness");
}

void Report(int bits, uint64_t now) {
    Discovery &d = D();
    const int winner = Winner(bits);
    char canonical[256];
    // The digest covers this exact text, so field order and separators must stay as they are. A
    // draw ends in "|2", a win of the first side in "|0".
    snprintf(canonical, sizeof canonical, "KRV-RANKED-V1|%s|%s|%s|%d", d.room.c_str(), d.content.c_str(),
             Text(d.profile, "ruleset").c_str(), winner);
    d.report = Sj{{"match", d.room}, {"outcome", winner}, {"digest", Digest(canonical)}};
    // Draws are not shared, nor is anything while four uploads wait. It has to stay ahead of
    // ClipStop, because ShareReplay finishes the clip.
    if (winner != 2 && krvonline::quelmTubeRecording() && UploadCount() < kUploadsMax) ShareReplay(now);
    krvonline::ClipStop();
    // Merged into the stored report rather than at sending, so each repeat carries the same
    // characters.
    if (d.characters.is_object())
        for (auto it = d.characters.begin(); it != d.characters.end(); ++it) d.report[it.key()] = it.value();
    d.reportState = 1;
    WatchFinish(false, false, false, now);
    SendReport(now);
}

// Only state 1 repeats. A report sent at 10,000 ms goes again at 25,000 if no reply comes, at
// 13,000 if the command did not go out, and at 13,400 if a reply at 10,400 left it open.
void Retry(uint64_t now) {
    Discovery &d = D();
    if (d.reportState != 1) return;
    const bool due = d.reportPending ? now >= d.reportSentAt + kReportUnansweredMs : now >= d.reportAt;
    if (due) SendReport(now);
}

}  // namespace

const RankedBattle &Battle() { return *sBattle; }
// Only the pointer is kept, so a test's battle must outlive its use.
void SetRankedBattleForTest(const RankedBattle *battle) { sBattle = battle ? battle : &kRealBattle; }

// Clearing reportSerial is what lets Port_RankedObserve follow a battle again; while it is set,
// that function only repeats the report. Clearing rockEnded keeps the last match's end from
// dropping the rock seed as the new one starts.
void RankedBeginMatch() {
    Discovery &d = D();
    d.sawFight = false;
    d.reportPending = false;
    d.abortClosed = false;
    d.outcomeTick = 0;
    d.reportSerial = 0;
    d.outcomeBits = 0;
    d.reportState = 0;
    d.resultRating = 0;
    d.resultDelta = 0;
    d.replayPing = -1;
    d.reportAt = 0;
    d.reportSentAt = 0;
    d.report = Sj();
    d.characters = Sj();
    d.rockCandidate = 0;
    d.rockCandidateTick = 0;
    d.rockSubmitted = false;
    d.rockEnded = false;
}

Sj ReplayRecord(const std::string &match, int ping) {
    const RankedBattle &b = Battle();
    const uint8_t *tracks = b.tracks ? b.tracks() : nullptr;
    if (!tracks) return Sj();
    const int32_t count[2] = {TrackCount(tracks, 0), TrackCount(tracks, 1)};
    // These bounds also guard the copies below: a negative count is refused before its cast to
    // size_t, and none above 9,000 can read past its part of the track.
    if (std::min(count[0], count[1]) < kTrackFramesMin || std::max(count[0], count[1]) > kTrackFrames) return Sj();
    const size_t n = static_cast<size_t>(std::max(count[0], count[1]));
    // Per track: 2n stick bytes (127 past its count), then 4n bytes of button words (0 past it).
    std::vector<uint8_t> inputs(12 * n, 0);
    // With counts 1,200 and 1,198, n is 1,200 and each side takes 7,200 bytes. Side 1 starts at
    // 7,200 with 2,396 stick bytes and four of 127; its buttons start at 9,600, the last 8 bytes
    // staying 0.
    for (int side = 0; side < 2; side++) {
        const uint8_t *track = tracks + side * kTrackBytes;
        uint8_t *stick = inputs.data() + side * 6 * n;
        uint8_t *buttons = stick + 2 * n;
        const size_t have = static_cast<size_t>(count[side]);
        memcpy(stick, track, 2 * have);
        memset(stick + 2 * have, 127, 2 * (n - have));
        memcpy(buttons, track + kTrackButtonsAt, 4 * have);
    }
    uint8_t random[4 * kRandomWords] = {};
    // Shifts write each word low byte first whatever the host's order: 0x11223344 becomes 44 33 22
    // 11. Without a source the block stays zero at its full 2,508 bytes.
    if (const uint32_t *words = b.random ? b.random() : nullptr)
        for (int i = 0; i < kRandomWords; i++)
            for (int k = 0; k < 4; k++) random[4 * i + k] = static_cast<uint8_t>(words[i] >> (8 * k));
    int32_t stats[3] = {};
    if (b.stats) b.stats(stats);
    auto field = [&](int f) { return b.field ? b.field(f) : -1; };
    // "frames" is the padded length and "tracks" the real counts, which tell recorded frames from
    // padding.
    return Sj{{"id", match},
              {"build", kReplayBuild},
              {"stage", field(0)},
              {"fighters", {{field(1), field(2)}, {field(3), field(4)}}},
              {"frames", n},
              {"tracks", {count[0], count[1]}},
              {"inputs", Base64(inputs.data(), inputs.size())},
              {"time", field(5)},
              {"random", Base64(random, sizeof random)},
              {"ping", ping},
              {"stats", {{"hits", stats[0]}, {"swiftCounters", stats[1]}, {"longestCombo", stats[2]}}}};
}

// Ends in state 2 (applied), 3 (applied, under review) or -1 (refused). Any other reply leaves the
// state at 1, and Retry sends again three seconds later.
void RankedReportReply(const Sj &body, uint64_t now) {
    Discovery &d = D();
    d.reportPending = false;
    d.reportAt = now + kReportRetryMs;
    const std::string state = Text(body, "state");
    const std::string error = Text(body, "error");
    if (state == "applied" || state == "already_applied") {
        d.reportState = Flag(body, "under_review") ? 3 : 2;
        d.resultRating = static_cast<int>(std::min<uint32_t>(Number(body, "rating"), kRatingMax));
        d.resultDelta = 0;
        auto delta = body.find("delta");
        // Unsigned is tested first because is_number_integer is true for it as well, and a huge
        // value would turn negative as int64. So 250,000 becomes 100,000 and -12 stays; a missing
        // or fractional delta counts as 0.
        if (delta != body.end() && delta->is_number_unsigned())
            d.resultDelta = static_cast<int>(std::min<uint64_t>(delta->get<uint64_t>(), kDeltaMax));
        else if (delta != body.end() && delta->is_number_integer())
            d.resultDelta = static_cast<int>(std::clamp<int64_t>(delta->get<int64_t>(), -kDeltaMax, kDeltaMax));
    } else if (state == "disputed" || (!error.empty() && error != "SIGNALING_UNAVAILABLE" && error != "RATE_LIMITED")) {
        d.reportState = -1;
    }
}

}  // namespace krvonline

using krvonline::Discovery;
using krvonline::DiscoveryGuard;

// Resimulated ticks are skipped, so a rollback's replayed ticks do not count as new ones. The pump
// runs before Retry, so a reply it delivers can settle the report before another send.
void Port_RankedObserve(int battleState, int bits, u32 tick, u32 confirmed, int resimulating, int localConcession) {
    if (resimulating) return;
    DiscoveryGuard guard;
    Discovery &d = krvonline::DiscoveryRecord();
    if (!d.on || !d.ranked || !d.descriptor.is_object()) return;
    krvonline::DuelPump();
    const uint64_t now = krvonline::Ticks();
    if (d.reportSerial) {
        krvonline::Retry(now);
        return;
    }
    if (battleState == 3) {
        int latency[2] = {-1, -1};
        if (krvonline::Battle().latency) krvonline::Battle().latency(latency);
        const uint32_t self = krvonline::Number(d.descriptor, "self");
        // `self` counts from 1, the latency array from 0. An unknown (-1) or too large value is
        // passed over, so the last good ping of the fight stays.
        if (self == 1 || self == 2) {
            const int ms = latency[self - 1];
            if (ms >= 0 && ms <= krvonline::kPingMax) d.replayPing = ms;
        }
        if (!d.sawFight) {
            if (!d.room.empty()) krvonline::WatchFight();
            if (krvonline::quelmTubeRecording()) krvonline::ClipBegin();
        }
        d.sawFight = true;
        // A return to the fight forgets the result seen so far, and its stable time starts over.
        d.outcomeBits = 0;
        return;
    }
    if (!d.sawFight || battleState < 4 || battleState > 6 || !(bits & 0xF)) {
        d.outcomeBits = 0;
        return;
    }
    // An abort wins over any result bits set with it. Seen first at tick 500, it closes the watch
    // once `confirmed` reaches 502: concession 1 means this side gave up, 0 the peer left, and
    // other values close nothing.
    if (bits & 8) {
        if (d.outcomeBits != 8) {
            d.outcomeBits = 8;
            d.outcomeTick = tick;
            return;
        }
        krvonline::ClipStop();
        // Closed once: every later tick would make the watch's heartbeat due at once again.
        if ((localConcession == 0 || localConcession == 1) && confirmed >= d.outcomeTick + 2 && !d.abortClosed) {
            d.abortClosed = true;
            krvonline::WatchFinish(localConcession == 1, true, localConcession == 0, now);
        }
        return;
    }
    // Any change of the result bits restarts the wait, the first sight included, since outcomeBits
    // is 0 until then.
    if ((bits & 7) != d.outcomeBits) {
        d.outcomeBits = bits & 7;
        d.outcomeTick = tick;
        return;
    }
    if (tick - d.outcomeTick > static_cast<u32>(krvonline::kStableTicks) && confirmed >= d.outcomeTick + 2)
        krvonline::Report(bits, now);
}

// A state below 4 after an end state means another battle has begun: the seed is cleared, and the
// first line then turns later calls away.
void Port_RankedObserveRock(int state, u32 event, u32 tick, u32 confirmed) {
    if (krvonline::RockSeed() == 0) return;
    DiscoveryGuard guard;
    Discovery &d = krvonline::DiscoveryRecord();
    if (!d.on || !(d.ranked || d.quick)) return;
    if (state >= 4 && state <= 6) {
        d.rockEnded = true;
    } else if (state < 4 && d.rockEnded) {
        krvonline::SetRockSeed(0);
        return;
    }
    if (state < 3 || state > 6 || d.rockSubmitted) return;
    // A changed event restarts the wait, so a proof is queued only for a value still present when
    // the tick that first showed it is confirmed.
    if (event != d.rockCandidate) {
        d.rockCandidate = event;
        d.rockCandidateTick = tick;
    }
    // When the queue refuses the proof, rockSubmitted stays false and the next call tries again.
    if (event != 0 && confirmed >= d.rockCandidateTick)
        d.rockSubmitted = krvonline::QueueRockProof(d.room, event, d.ranked, krvonline::Ticks());
}

void Port_RankedDisconnected(int peerGone) {
    DiscoveryGuard guard;
    Discovery &d = krvonline::DiscoveryRecord();
    // Before the fight there is no watch to close, as WatchFight runs only when sawFight is about
    // to be set.
    if (d.ranked && d.sawFight) krvonline::WatchFinish(false, true, peerGone != 0, krvonline::Ticks());
}

// Either pointer may be null. Rating and delta stay 0 until an applied reply, so read them
// together with the returned state: 0 no report yet, 1 waiting for an answer.
int Port_RankedResult(int *rating, int *delta) {
    DiscoveryGuard guard;
    const Discovery &d = krvonline::DiscoveryRecord();
    if (rating) *rating = d.resultRating;
    if (delta) *delta = d.resultDelta;
    return d.reportState;
}
