// The match watcher: one low-priority thread that every 250 ms reads consumer 5's replies and
// sends what is due there: ranked heartbeats and the forfeit of a player who quit, the settlement
// of a match that ended by a quit or disconnect (handed to the game as a notice), rock proofs, the
// shared replay record and its clip, and the match reports. Every item carries the backend project
// it was made for and goes out only while that project is current. A step runs wholly under
// `lock`; commands are only queued there, nothing waits on the network.
#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "online/ranked_private.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/online/ranked.h"
#include "port/overlay/overlay_input.h"

namespace krvonline {
namespace {

constexpr uint32_t kSerialBase = 900000;
constexpr size_t kWatchesMax = 4;
constexpr size_t kProofsMax = 4;
constexpr size_t kUploadsMax = 4;
constexpr size_t kSettlementsMax = 4;
constexpr uint64_t kStepMs = 250;
constexpr uint64_t kClosingMs = 120000;
constexpr uint64_t kHeartbeatMs = 25000;
constexpr uint64_t kHeartbeatRefusedMs = 5000;
constexpr uint64_t kWatchReplyMs = 5000;
constexpr uint64_t kProofMs = 20000;
constexpr uint64_t kProofRetryMs = 3000;
constexpr uint64_t kProofLifeMs = 120000;
constexpr uint64_t kUploadMs = 45000;
constexpr uint64_t kUploadRetryMs = 3000;
constexpr uint64_t kUploadFirstMs = 2000;
constexpr uint64_t kUploadLifeMs = 120000;
constexpr uint64_t kSettlementGapMs = 2000;
// A value of `until`. For a watch, 0 means the match is still open, 1 means done and a larger
// value is the closing deadline. Uploads differ: there 0 already means done.
constexpr uint64_t kFinished = 1;
constexpr int kRatingMax = 100000;
constexpr int kDeltaMax = 100000;
constexpr uint32_t kStarsMax = 7;
constexpr size_t kFinderMax = 19;
// Replies longer than this are not the watcher's: read (to get them out of the inbox) and dropped.
constexpr size_t kReplyMax = 2048;
constexpr int kReadsMax = 256;
constexpr int kConsumer = static_cast<int>(SignalConsumer::RankedWatcher);

// Copied out of the watch, because the watch is erased soon after it settles while the game may
// collect the result much later.
struct RankedSettlement {
    int rating = 0;
    int delta = 0;
    bool review = false;
};

// Under `lock`.
std::vector<RankedWatch> sWatches;
std::deque<RankedRockProof> sProofs;
std::deque<QuelmUpload> sUploads;
std::deque<RankedSettlement> sSettlements;
// Earliest time at which the game may take the next settlement, so that two queued notices do not
// come out back to back.
uint64_t sNextSettlement = 0;
uint32_t sSerial = kSerialBase;
// Null until a start succeeds, so a failed creation is tried again by the next EnsureMatchWatcher
// call.
SDL_Thread *sThread = nullptr;
bool sThreadsAllowed = true;
std::vector<std::string> sStarts;
char sInbox[kSignalMessageMax + 1];
void (*sNotice)(const char *, unsigned) = nullptr;

// Read without the lock.
std::atomic<bool> sSettlementReady{false};
// Once set, it also keeps EnsureMatchWatcher from starting a new thread.
std::atomic<bool> sQuit{false};
std::mutex sSleepLock;
std::condition_variable sSleep;

// With no project set nothing is current, so items stay queued unsent until their project is back
// or their time runs out.
bool Current(const std::string &project) {
    const char *now = Project();
    return now && project == now;
}

void Notify(const RankedWatch &w) {
    if (sSettlements.size() >= kSettlementsMax) sSettlements.pop_front();
    sSettlements.push_back({w.rating, w.delta, w.review});
    // Set after the push, under the lock, so that Port_RankedTakeSettlement can skip the lock
    // while there is nothing to take.
    sSettlementReady = true;
}

// Out-of-range numbers are clamped, not refused: a rating of 250000 becomes 100000. A missing or
// fractional value returns false and leaves `out` alone. The unsigned branch applies just the
// upper bound, which is enough while `min` is zero or negative.
bool Integer(const Sj &body, const char *key, int64_t min, int64_t max, int &out) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) return false;
    if (it->is_number_unsigned()) out = static_cast<int>(std::min<uint64_t>(it->get<uint64_t>(), max));
    else out = static_cast<int>(std::clamp<int64_t>(it->get<int64_t>(), min, max));
    return true;
}

void ZorvaneNotice(const char *finder, unsigned stars) {
    if (sNotice) sNotice(finder, stars);
    else Port_UiZorvaneFound(finder, stars);
}

// An upload has two stages under one entry: the replay goes first, and once it is accepted the
// clip follows. A non-null `replay` marks the first stage. An answer that names no known state
// leaves the entry to be resent 45 s after its last send.
bool UploadReply(uint32_t serial, const Sj &body, uint64_t now) {
    auto it = std::find_if(sUploads.begin(), sUploads.end(), [&](const QuelmUpload &u) { return u.request == serial; });
    if (it == sUploads.end()) return false;
    it->request = 0;
    if (!body.is_object()) return true;
    const std::string state = Text(body, "state"), error = Text(body, "error");
    const bool replay = !it->replay.is_null();
    if (Port_GetEnv(Sw::SignalDiagnostics))
        Port_Log(LogArea::Platform, LogLevel::Info, LogStream::Err, "krv: Quelm Tube %s result=%s %s\n",
                 replay ? "replay" : "clip", Clean(state).c_str(), Clean(error).c_str());
    if (state == "mismatch" || error == "BAD_REPLAY_RECORD") {
        it->until = 0;
    } else if (state == "waiting" || state == "ready") {
        // Dropping the replay moves the entry on to its clip, which is due at once and goes out in
        // this same step. An accepted clip ends the entry.
        if (replay) it->replay = Sj();
        else it->until = 0;
        it->next = now;
    }
    return true;
}

bool ProofReply(uint32_t serial, const Sj &body, uint64_t now) {
    auto it =
        std::find_if(sProofs.begin(), sProofs.end(), [&](const RankedRockProof &p) { return p.request == serial; });
    if (it == sProofs.end()) return false;
    it->request = 0;
    // Holds for answers that settle nothing: the proof is sent again in 3 s until a final answer
    // comes or its 120 s are over.
    it->next = now + kProofRetryMs;
    if (!body.is_object()) return true;
    const std::string state = Text(body, "state"), error = Text(body, "error");
    if (state == "applied") {
        const Discovery &d = DiscoveryRecord();
        uint32_t stars = 0;
        const bool counted = NumberIf(body, "stars", stars) && stars >= 1 && stars <= kStarsMax;
        const std::string finder = Text(body, "finder");
        // The notice is shown only while the player is still in the room the proof came from, with
        // a rock seed set, 1 to 7 stars and a finder name of 1 to 19 bytes. Otherwise the proof is
        // closed without one.
        if (d.on && d.room == it->match && RockSeed() != 0 && counted && !finder.empty() &&
            finder.size() <= kFinderMax) {
            char name[kFinderMax + 1];
            CopyText(name, sizeof name, finder);
            ZorvaneNotice(name, stars);
        }
    }
    if (state == "applied" || state == "disputed" || state == "unavailable" || state == "expired" ||
        error == "NOT_A_PARTICIPANT" || error == "BAD_ROCK_EVENT")
        it->until = kFinished;
    return true;
}

// The last handler in line, so it reports nothing back. A reply counts only for a pending watch
// whose latest serial it carries.
void WatchReply(uint32_t serial, const Sj &body, uint64_t now) {
    for (RankedWatch &w : sWatches) {
        if (!w.pending || w.request != serial) continue;
        w.pending = false;
        // An answered heartbeat is followed by the next after 5 s; an unanswered one is repeated
        // 25 s after it was sent.
        w.next = now + kWatchReplyMs;
        if (!body.is_object()) continue;
        const std::string state = Text(body, "state"), error = Text(body, "error");
        // Only a 'waiting' that answers a heartbeat counts, which is why the kind of the last send
        // is kept in `sentConcede`. Heartbeats holds a forfeit back until this acknowledgement.
        if (state == "waiting" && !w.sentConcede) {
            w.heartbeatAcknowledged = true;
            if (w.concede) w.next = now;  // the forfeit goes out in this step
        }
        int rating = 0, delta = 0;
        // Both numbers must be present. An applied result without them still closes the watch
        // below, but with no settlement to hand over.
        if ((state == "applied" || state == "already_applied") && Integer(body, "rating", 0, kRatingMax, rating) &&
            Integer(body, "delta", -kDeltaMax, kDeltaMax, delta)) {
            // A settled watch sends nothing more; Heartbeats skips it.
            w.settled = true;
            w.rating = rating;
            w.delta = delta;
            w.review = Flag(body, "under_review");
            if (w.until == 0) continue;  // still open: the match's end hands it over
            if (w.notify) Notify(w);
        }
        if (state == "applied" || state == "already_applied" || state == "not_started" || state == "expired" ||
            error == "NOT_A_PARTICIPANT")
            w.until = kFinished;
    }
}

void ReadReplies(uint64_t now) {
    // The cap ends the step, and with it the hold on the lock, even if messages keep arriving. The
    // rest is read 250 ms later.
    for (int i = 0; i < kReadsMax; i++) {
        // The buffer holds the longest message any inbox but consumer 4's keeps, so a read never
        // leaves a message at the head (a smaller one would be refused on it for ever).
        const int got = KrvSignal_Read(kConsumer, sInbox, sizeof sInbox);
        if (got <= 0) return;
        if (strlen(sInbox) > kReplyMax) continue;  // not a reply of ours: out of the inbox, unread
        const Sj message = krvsignal::parse(sInbox);
        if (!message.is_object()) continue;
        if (CharacterReply(message, now)) continue;
        const uint32_t serial = Number(message, "serial");
        // Idle uploads and proofs hold request 0, so a reply without a serial would match one of
        // them if it went further.
        if (serial == 0) continue;
        // A missing body is passed on as null, so the handler still frees the request it answers.
        // It is static because `reply` refers to it.
        static const Sj kNone;
        auto body = message.find("body");
        const Sj &reply = body != message.end() ? *body : kNone;
        if (UploadReply(serial, reply, now)) continue;
        if (ProofReply(serial, reply, now)) continue;
        WatchReply(serial, reply, now);
    }
}

void Heartbeats(uint64_t now) {
    for (RankedWatch &w : sWatches) {
        // An open watch has `until` 0 and keeps sending; a closing one sends until its deadline.
        if (w.settled || (w.until != 0 && now >= w.until) || !Current(w.project) || now < w.next) continue;
        w.request = ++sSerial;
        Sj args = w.characters.is_object() ? w.characters : Sj::object();
        args["match"] = w.match;
        const char *op;
        // The acknowledgement is kept, so an unanswered or unsettled forfeit is repeated as a
        // forfeit and does not fall back to heartbeats.
        if (w.concede && w.heartbeatAcknowledged) {
            w.sentConcede = true;
            args["reason"] = "local_quit";
            op = "ranked_forfeit";
        } else {
            w.sentConcede = false;
            args["peer_gone"] = w.peerGone;
            op = "ranked_heartbeat";
        }
        w.pending = Command(kConsumer, w.request, op, args) == 1;
        w.next = now + (w.pending ? kHeartbeatMs : kHeartbeatRefusedMs);
    }
}

void Proofs(uint64_t now) {
    for (RankedRockProof &p : sProofs) {
        if (now >= p.until || now < p.next || !Current(p.project)) continue;
        const uint32_t serial = ++sSerial;
        const Sj args{{"match", p.match}, {"event", p.event}};
        if (Command(kConsumer, serial, p.ranked ? "ranked_rock" : "quick_rock", args) == 1) {
            // Stored only when the command was queued. A resend after 20 s replaces it, and a late
            // answer to the first send is then ignored.
            p.request = serial;
            p.next = now + kProofMs;
        } else {
            p.next = now + kProofRetryMs;
        }
    }
    std::erase_if(sProofs, [&](const RankedRockProof &p) { return now >= p.until; });
}

void Uploads(uint64_t now) {
    for (QuelmUpload &u : sUploads) {
        if (now >= u.until || now < u.next || !Current(u.project)) continue;
        const bool replay = !u.replay.is_null();
        // The replay was accepted and there is no clip to follow, so the entry is done; the erase
        // below removes it.
        if (!replay && u.clip.is_null()) {
            u.until = 0;
            continue;
        }
        const uint32_t serial = ++sSerial;
        if (Command(kConsumer, serial, replay ? "quelm_tube_submit" : "quelm_tube_preview_save",
                    replay ? u.replay : u.clip) == 1) {
            u.request = serial;
            u.next = now + kUploadMs;
        } else {
            u.next = now + kUploadRetryMs;
        }
    }
    std::erase_if(sUploads, [&](const QuelmUpload &u) { return now >= u.until; });
}

int WatchThread(void *) {
    SDL_SetCurrentThreadPriority(SDL_THREAD_PRIORITY_LOW);
    while (!sQuit) {
        {
            // This lock serves only the sleep and is released at the end of the block, before the
            // discovery lock is taken. The predicate ends the wait at once when shutdown has
            // already been requested.
            std::unique_lock<std::mutex> sleep(sSleepLock);
            sSleep.wait_for(sleep, std::chrono::milliseconds(kStepMs), [] { return sQuit.load(); });
        }
        if (sQuit) break;
        // Scoped to one pass of the loop, so the game thread can take the lock while the watcher
        // sleeps.
        DiscoveryGuard guard;
        WatchStep(Ticks());
    }
    return 0;
}

void ShutdownAtExit() { Port_RankedShutdown(); }

}  // namespace

// Call under `lock`, since `sThread` is checked and set here. One thread serves all callers and
// carries the name given by whichever came first.
void EnsureMatchWatcher(const char *name) {
    if (sThread || sQuit) return;
    if (!sThreadsAllowed) {
        sStarts.push_back(name);
        return;
    }
    sThread = SDL_CreateThread(WatchThread, name, nullptr);
    if (!sThread) return;
    // Registered after the static containers were built, so at exit it runs before they are
    // destroyed and the thread is joined while they still exist.
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { atexit(ShutdownAtExit); });
}

// Replies come first so that whatever they make due, such as a forfeit or a clip, goes out in the
// same step. Watches are erased last, after the replies have had their chance to settle or close
// them.
void WatchStep(uint64_t now) {
    ReadReplies(now);
    Heartbeats(now);
    Proofs(now);
    Uploads(now);
    CharacterStep(now);
    std::erase_if(sWatches, [&](const RankedWatch &w) { return w.until != 0 && now >= w.until; });
}

void WatchFight() {
    const Discovery &d = DiscoveryRecord();
    auto it = std::find_if(sWatches.begin(), sWatches.end(), [&](const RankedWatch &w) { return w.match == d.room; });
    // For a known room the condition asks whether its watch is already closing or finished, for a
    // new one whether all four places are taken. An open watch is kept as it is.
    if (it != sWatches.end() ? it->until != 0 : sWatches.size() >= kWatchesMax) return;
    if (it == sWatches.end()) {
        RankedWatch w;
        w.match = d.room;
        w.project = Project() ? Project() : "";
        // Copied once, so the selection must be recorded before this call; a later change does not
        // reach the watch.
        w.characters = d.characters;
        sWatches.push_back(std::move(w));
    }
    EnsureMatchWatcher("KRV Ranked liveness");
}

// Closes the watch of the current room. It stays for up to 120 s to send the forfeit or collect
// the settlement, unless the result is already in. A disconnect may still arrive after an ordinary
// finish and restart that time.
void WatchFinish(bool concede, bool disconnected, bool peerGone, uint64_t now) {
    const Discovery &d = DiscoveryRecord();
    for (RankedWatch &w : sWatches) {
        if (w.match != d.room || d.room.empty()) continue;
        // A finished watch stays finished; one already closing only takes a disconnect.
        if (w.until == kFinished) continue;
        if (w.until != 0 && (!disconnected || w.settled)) continue;
        w.until = now + kClosingMs;
        if (concede && !w.concede && d.reportSerial == 0) w.concede = true;
        if (peerGone) w.peerGone = true;
        if (!w.notify) {
            // A settlement notice is wanted only after a disconnect with the report in neither
            // state 2 nor 3. Without one, a watch that has already settled has nothing left to do.
            if (disconnected && d.reportState != 2 && d.reportState != 3) {
                w.notify = true;
            } else if (w.settled) {
                w.until = kFinished;
                continue;
            }
        }
        // The result arrived while the match was open, where WatchReply held it back; it is handed
        // over now.
        if (w.settled) {
            Notify(w);
            w.until = kFinished;
        } else if (!w.pending) {
            w.next = 0;
        }
    }
}

void WatchRoomEnded(uint64_t now) {
    const Discovery &d = DiscoveryRecord();
    for (RankedWatch &w : sWatches) {
        // A watch that WatchFinish already closed keeps its deadline and its flags.
        if (w.match != d.room || w.until != 0) continue;
        w.until = now + kClosingMs;
        w.next = 0;
    }
}

bool QueueRockProof(const std::string &match, uint32_t event, bool ranked, uint64_t now) {
    // When full, the new proof is refused and the caller told, unlike settlements, where the
    // oldest gives way.
    if (match.empty() || sProofs.size() >= kProofsMax) return false;
    RankedRockProof p;
    p.match = match;
    p.project = Project() ? Project() : "";
    p.event = event;
    p.ranked = ranked;
    p.next = now;
    p.until = now + kProofLifeMs;
    sProofs.push_back(std::move(p));
    EnsureMatchWatcher("KRV Ranked liveness");
    return true;
}

size_t UploadCount() { return sUploads.size(); }

void QueueUpload(Sj replay, Sj clip, uint64_t now) {
    if (sUploads.size() >= kUploadsMax) return;
    QuelmUpload u;
    u.project = Project() ? Project() : "";
    u.replay = std::move(replay);
    u.clip = std::move(clip);
    // `replay` or `clip` may be null: without a replay the clip goes first, and with neither the
    // entry is dropped when it falls due.
    u.next = now + kUploadFirstMs;
    u.until = now + kUploadLifeMs;
    sUploads.push_back(std::move(u));
}

void SetWatcherThreadForTest(bool allowed) { sThreadsAllowed = allowed; }
std::vector<std::string> WatcherStartsForTest() { return sStarts; }
void WatchStepForTest(uint64_t now) {
    DiscoveryGuard guard;
    WatchStep(now);
}
void SetZorvaneNoticeForTest(void (*notice)(const char *, unsigned)) { sNotice = notice; }
std::vector<RankedWatch> WatchesForTest() { return sWatches; }
std::vector<RankedRockProof> RockProofsForTest() { return {sProofs.begin(), sProofs.end()}; }
std::vector<QuelmUpload> UploadsForTest() { return {sUploads.begin(), sUploads.end()}; }
bool WatcherRunningForTest() { return sThread != nullptr; }

// The shutdown comes first and outside the lock because it joins the thread; it also clears
// watches and proofs. Clearing `sQuit` afterwards lets a thread start again. The notice hook and
// the thread permission keep their values.
void WatcherResetForTest() {
    Port_RankedShutdown();
    DiscoveryGuard guard;
    sQuit = false;
    sUploads.clear();
    sSettlements.clear();
    sSettlementReady = false;
    sNextSettlement = 0;
    sSerial = kSerialBase;
    sStarts.clear();
    CharacterReportsResetForTest();
}

}  // namespace krvonline

// Returns 0 when nothing is due, 1 for a settlement and 2 for one under review. Either pointer may
// be null.
int Port_RankedTakeSettlement(int *rating, int *delta) {
    if (!krvonline::sSettlementReady) return 0;
    krvonline::DiscoveryGuard guard;
    const uint64_t now = krvonline::Ticks();
    auto &queue = krvonline::sSettlements;
    if (queue.empty() || now < krvonline::sNextSettlement) return 0;
    const krvonline::RankedSettlement s = queue.front();
    queue.pop_front();
    krvonline::sSettlementReady = !queue.empty();
    // A settlement taken at 10000 ms holds the next one back until 12000 ms.
    krvonline::sNextSettlement = now + krvonline::kSettlementGapMs;
    if (rating) *rating = s.rating;
    if (delta) *delta = s.delta;
    return s.review ? 2 : 1;
}

void Port_RankedShutdown() {
    // Set before the join, so the thread leaves its loop and no new one can be started meanwhile.
    krvonline::sQuit = true;
    krvonline::sSleep.notify_all();
    // Taken once and joined without `lock`: the thread takes it for each step.
    SDL_Thread *thread = nullptr;
    {
        krvonline::DiscoveryGuard guard;
        // The swap leaves null behind, so a second call, such as the one at exit, does not wait on
        // a joined thread.
        std::swap(thread, krvonline::sThread);
    }
    if (thread) SDL_WaitThread(thread, nullptr);
    krvonline::DiscoveryGuard guard;
    // Cleared after the join, when no step of that thread can still be using them.
    krvonline::sWatches.clear();
    krvonline::sProofs.clear();
}
