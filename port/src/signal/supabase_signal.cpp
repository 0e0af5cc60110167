// The project pair's backend thread ("KRV_ONLINE_BACKEND" = supabase): each queued job becomes one
// remote call of the active project, or is answered here when the route rules forbid it; the
// signed route policy is fetched, cached and obeyed (project switch, searches moved across it);
// failures back off. Network, file and JSON work run outside `state.lock`.
#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "port/core/log.h"
#include "port/signal/backend_http.h"
#include "port/signal/identity.h"
#include "port/signal/supabase.h"
#include "port/update/update.h"
#include "signal/supabase_thread.h"

namespace krvsupa {
namespace {

using krvsignal::Job;
using krvsignal::str;

constexpr int kIdleWaitMs = 20;
constexpr uint64_t kRouteEveryMs = 60000;
constexpr uint64_t kUncertainMs = 3605000;  // an hour and five seconds
constexpr unsigned kBackoffSteps = 5;
constexpr uint64_t kBackoffBaseMs = 1000;
constexpr uint64_t kBackoffMaxMs = 32000;
constexpr long kStatusNotFound = 404;
constexpr long kStatusTooMany = 429;
constexpr long kStatusUnauthorised = 401;
constexpr const char *kApiPath = "/rest/v1/rpc/krv_api";
constexpr const char *kRankedPath = "/rest/v1/rpc/krv_ranked_api";
constexpr const char *kTurnPath = "/rest/v1/rpc/krv_turn_credentials";
constexpr const char *kRankedPrefix = "ranked_";
constexpr const char *kCacheName = "/online-route.json";
constexpr int kClientCapability = 1;
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::mutex viewLock;
krvsignal::SupabaseView view{};

Sj Error(const char *code) { return Sj{{"error", code}}; }

bool HasError(const Sj &body) { return body.is_object() && body.contains("error"); }

bool Search(const std::string &op) { return op == "queue" || op == "ranked_queue"; }

// Admissions whose outcome is unknown when no answer came.
bool RoomRequest(const std::string &op) { return op == "create" || op == "join" || Search(op); }

// Answered even when the consumer stopped listening: the backend must hear of them.
bool KeptWhenStopped(const std::string &op) {
    return op == "leave" || op == "cancel" || op == "ranked_report" || op == "match_report";
}

bool Current(const Job &job) { return job.session == krvsignal::Session(job.consumer); }

// Whether a job may be sent before the realtime channel is joined.
bool MayRun(const Job &job, bool joined) {
    static const char *const kWithoutChannel[] = {"presence",         "counts",       "list", "leave",
                                                  "cancel",           "lease",        "get",  "get_signals",
                                                  "turn_credentials", "ranked_report"};
    if (joined) return true;
    for (const char *op : kWithoutChannel)
        if (job.op == op) return true;
    // A UDP duel signal (hole punching) does not wait for the channel.
    if (job.consumer == 0 && job.op == "signal" && str(job.args, "channel") == "duel" && str(job.args, "kind") == "udp")
        return true;
    if (job.consumer == static_cast<int>(SignalConsumer::Profiles) ||
        job.consumer == static_cast<int>(SignalConsumer::RankedWatcher))
        return true;
    // The tag room's admissions wait: its room arrives over the channel.
    return RoomRequest(job.op) && job.consumer != static_cast<int>(SignalConsumer::TagRooms);
}

// The route cache file beside the identities.
std::string CachePath() {
    std::string folder = krvsignal::sessionFolder();
    return folder.empty() ? "" : folder + kCacheName;
}

std::string ReadCache() {
    std::string path = CachePath();
    if (path.empty()) return "";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return "";
    std::string text;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 1 && st.st_size <= kRouteEnvelopeMax) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done != text.size()) text.clear();
    }
    close(fd);
    return text;
}

// Replaces the cache file: a temporary file, private from its creation, renamed over the old
// one only after a complete write.
void WriteCache(const std::string &data) {
    std::string folder = krvsignal::sessionFolder();
    if (folder.empty()) return;
    if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return;
    std::string path = folder + kCacheName;
    std::string tmp = path + "." + std::to_string(SDL_GetTicksNS()) + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) return;
    bool ok = fchmod(fd, kFileMode) == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) unlink(tmp.c_str());
}

void SelectProject(Thread &t, int selected) {
    Disconnect(t);
    t.retryHttp = 0;
    t.httpFailures = 0;
    krvsignal::SetProjectIndex(selected);
    t.activeProject = selected == 1;
}

// One remote call of the active project with the identity's bearer token.
bool Call(const char *path, const Sj &body, bool optional, Sj &answer) {
    return krvsignal::http(path, body, true, answer, optional, nullptr, nullptr);
}

bool Confirmed(bool ok, const Sj &answer, const char *state) {
    return ok && str(answer, "state") == state && !HasError(answer);
}

// A route change while a search waits: the old project lets it go (unless the change moved to
// another project, which ends it there), and the search is queued again first.
void MoveSearch(Thread &t, int c, bool switched, uint64_t now) {
    bool acknowledged = switched;
    if (!switched && krvsignal::authenticate()) {
        Sj cancelled;
        bool ok = Call(kApiPath, Sj{{"p_op", "cancel"}, {"p_args", Sj::object()}}, false, cancelled);
        if (Confirmed(ok, cancelled, "cancelled")) {
            Sj left;
            ok = Call(kApiPath, Sj{{"p_op", "leave"}, {"p_args", Sj::object()}}, false, left);
            acknowledged = Confirmed(ok, left, "left");
        }
    }
    uint64_t &uncertain = t.uncertain[t.activeProject];
    if (!acknowledged) uncertain = std::max(uncertain, now + kUncertainMs);
    Job retry = t.queueJob[c];
    retry.project = -1;
    retry.generation.clear();
    retry.notBefore = acknowledged ? 0 : uncertain;
    krvsignal::ReplaceSearch(std::move(retry), true);
    t.queued[c] = false;
}

void RouteRefresh(Thread &t, uint64_t now) {
    t.nextPolicy = now + kRouteEveryMs;
    std::vector<char> buffer(kRouteEnvelopeMax + 1);
    if (!Update_FetchOnlineRoute(buffer.data(), buffer.size())) return;
    std::string text(buffer.data());
    krvroute::Policy next;
    if (!krvroute::decode(text, krvsignal::WallSeconds(), t.policy, next)) return;
    bool switched = next.epoch > t.policy.epoch && next.active != t.policy.active;
    bool changed = next.epoch == t.policy.epoch ? next.active != t.policy.active : true;
    t.policy = next;
    WriteCache(text);
    Update_SetOnlineRequired(t.policy.needsUpdate());
    if (!changed || !t.pinnedGeneration.empty()) return;
    if (switched) t.uncertain[t.activeProject] = 0;
    for (int c = 0; c < kSearchConsumers; c++)
        if (t.queued[c]) MoveSearch(t, c, switched, now);
}

// The checks before a call; true with `body` when this thread answers the job itself.
bool Refuse(Thread &t, Job &job, uint64_t now, Sj &body) {
    if (job.expires != 0 && job.expires <= now) {
        body = Error("TIMEOUT");
        return true;
    }
    bool otherProject = job.project >= 0 && job.project != t.activeProject;
    bool otherRoom = !job.generation.empty() && job.generation != t.pinnedGeneration && job.op != "leave" &&
                     job.op != "ranked_report" && job.op != "match_report" &&
                     job.consumer != static_cast<int>(SignalConsumer::RankedWatcher);
    if (otherProject || otherRoom) {
        body = Error("ROOM_ROUTE_EXPIRED");
        return true;
    }
    if (krvroute::admission(job.op)) {
        if (Update_OnlineRequired()) {
            body = Sj{{"error", "UPDATE_REQUIRED"}, {"minimum", t.policy.minimum}};
            return true;
        }
        if (!t.policy.fresh(krvsignal::WallSeconds())) {
            body = Error("ROUTE_REFRESH_REQUIRED");
            t.nextPolicy = 0;
            return true;
        }
        // Room codes tell their project for duel rooms only: tag codes never begin with "0",
        // and tag joins follow the active project.
        if (job.op == "join" && job.consumer == static_cast<int>(SignalConsumer::DuelRooms) &&
            krvroute::codeProject(str(job.args, "code")) != t.activeProject) {
            body = Error("ROOM_ROUTE_EXPIRED");
            return true;
        }
        if (t.pinnedGeneration.empty() && now < t.uncertain[1 - t.activeProject]) {
            body = Error("ROUTE_RECOVERING");
            return true;
        }
    }
    if (now < t.retryHttp) {
        body = Error("SIGNALING_UNAVAILABLE");
        return true;
    }
    if (krvroute::admission(job.op))
        job.args["_client"] =
            Sj{{"version", kUpdProgramVersion}, {"capability", kClientCapability}, {"epoch", t.policy.epoch}};
    return false;
}

struct Outcome {
    bool ok = false;
    bool sent = false;   // the last request was the call itself (not a sign-in)
    bool counts = true;  // a failure counts towards the back-off
    long status = 0;
    Sj answer;
};

Outcome Send(Thread &t, const Job &job) {
    const char *path = kApiPath;
    Sj body;
    bool turn = job.op == "turn_credentials";
    if (turn) {
        path = kTurnPath;
        body = Sj{{"p_generation", str(job.args, "generation")}};
    } else if (job.op.rfind(kRankedPrefix, 0) == 0) {
        path = kRankedPath;
        body = Sj{{"p_op", job.op.substr(strlen(kRankedPrefix))}, {"p_args", job.args}};
    } else {
        body = Sj{{"p_op", job.op}, {"p_args", job.args}};
    }
    Outcome o;
    krvsignal::lastHttpStatus = 0;
    if (krvsignal::authenticate()) {
        o.sent = true;
        o.ok = Call(path, body, turn, o.answer);
    }
    if (turn) {
        o.counts = false;
        // A project without relay credentials answers 404.
        if (!o.ok && o.sent && krvsignal::lastHttpStatus == kStatusNotFound) {
            o.ok = true;
            o.answer = Sj{{"state", "disabled"}};
        }
    } else if (!o.ok && krvsignal::lastHttpStatus == kStatusUnauthorised) {
        // The token was refused: renew it once and call again.
        krvsignal::Identity &id = krvsignal::identity(t.activeProject);
        id.access.clear();
        id.renewAt = 0;
        // The refused call took nothing; what counts now is whether the second one goes out.
        o.sent = false;
        if (krvsignal::authenticate()) {
            o.sent = true;
            o.answer = Sj();
            o.ok = Call(path, body, false, o.answer);
        }
    }
    o.status = krvsignal::lastHttpStatus;
    return o;
}

void Succeeded(Thread &t, const Job &job, const Sj &reply) {
    if (job.consumer != static_cast<int>(SignalConsumer::Profiles)) {
        t.httpFailures = 0;
        t.retryHttp = 0;
    }
    if (job.op == "presence") {
        auto active = job.args.find("active");
        t.onlineMenu = active != job.args.end() && active->is_boolean() && active->get<bool>();
    }
    if (job.consumer >= 0 && job.consumer < kSearchConsumers) {
        if (Search(job.op) && str(reply, "state") == "waiting") {
            t.queueJob[job.consumer] = job;
            t.queued[job.consumer] = true;
        }
        if (job.op == "cancel") t.queued[job.consumer] = false;
    }
    RememberRoom(t, job.consumer, reply);
    if (job.op == "leave" && !HasError(reply)) {
        std::string generation = str(job.args, "generation");
        if (generation.empty() || generation == t.pinnedGeneration) {
            SetPin(t, "");
            t.uncertain[t.activeProject] = 0;
        }
    }
}

Sj Failed(Thread &t, const Job &job, const Outcome &o, uint64_t now) {
    Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "krv: signaling: RPC %s failed (HTTP %ld)\n",
             job.op.c_str(), o.status);
    std::string error = str(o.answer, "error");
    Sj reply = o.status == kStatusTooMany                            ? Error("RATE_LIMITED")
               : error == "RATE_LIMITED" || error == "AUTH_REQUIRED" ? o.answer
                                                                     : Error("SIGNALING_UNAVAILABLE");
    if (o.counts && job.consumer != static_cast<int>(SignalConsumer::Profiles)) {
        t.retryHttp = now + Backoff(t.httpFailures);
        t.nextPolicy = std::min(t.nextPolicy, now + kRouteRecheckSoonMs);
    }
    // A room request that went out and got no answer may have been taken: the project's outcome
    // is unknown for a while. One that never left (the sign-in failed) changed nothing.
    if (o.status == 0 && o.sent && RoomRequest(job.op)) t.uncertain[t.activeProject] = now + kUncertainMs;
    return reply;
}

// The reply reaches a listening consumer; for one that stopped, what an admission may have
// started on the backend is undone.
void Deliver(Thread &t, const Job &job, const Sj &body) {
    std::string error = str(body, "error");
    if (error == "UPDATE_REQUIRED") Update_SetOnlineRequired(1);
    if (error == "ROUTE_CHANGED") t.nextPolicy = 0;
    if (Current(job)) {
        krvsignal::emit(job.consumer, Sj{{"event", "reply"},
                                         {"serial", job.serial},
                                         {"project", krvroute::endpoint(t.activeProject).url},
                                         {"body", body}});
        return;
    }
    if (!krvroute::admission(job.op)) return;
    Job undo;
    std::string generation = str(body, "generation");
    if (!generation.empty()) {
        undo.op = "leave";
        undo.args = Sj{{"generation", generation}};
        undo.generation = generation;
    } else if (str(body, "state") == "waiting") {
        undo.op = "cancel";
        undo.args = Sj::object();
    } else {
        return;
    }
    undo.consumer = job.consumer;
    undo.serial = ++t.cleanupSerial;
    undo.project = t.activeProject;
    undo.session = krvsignal::Session(job.consumer);
    krvsignal::PushCleanup(std::move(undo));
}

// One job per round; true when one was answered (the next round starts at once).
bool JobStep(Thread &t, uint64_t now) {
    Job job;
    bool joined = t.joined;
    if (!krvsignal::TakeJobIf(
            now, [joined](const Job &j) { return MayRun(j, joined); }, job))
        return false;
    if (!Current(job) && !KeptWhenStopped(job.op)) return false;
    uint64_t recovering = std::max(t.uncertain[0], t.uncertain[1]);
    if (Search(job.op) && t.pinnedGeneration.empty() && now < recovering) {
        // Searches wait until every project's outcome is known again.
        job.notBefore = recovering;
        krvsignal::ReplaceSearch(std::move(job), false);
        return false;
    }
    Sj body;
    if (!Refuse(t, job, now, body)) {
        Outcome o = Send(t, job);
        uint64_t after = krvsignal::Now();
        if (o.ok) {
            body = o.answer;
            Succeeded(t, job, body);
        } else {
            body = Failed(t, job, o, after);
        }
    }
    Deliver(t, job, body);
    return true;
}

void Publish(const Thread &t) {
    std::lock_guard<std::mutex> guard(viewLock);
    view = krvsignal::SupabaseView{t.ws != nullptr,
                                   t.joined,
                                   t.joinAt,
                                   t.reconnect,
                                   t.nextPolicy,
                                   t.retryHttp,
                                   t.failures,
                                   t.httpFailures,
                                   t.policy.epoch,
                                   t.policy.active,
                                   t.policy.trusted,
                                   t.activeProject,
                                   {t.queued[0], t.queued[1]},
                                   {t.uncertain[0], t.uncertain[1]},
                                   t.onlineMenu,
                                   view.rounds + 1};
}

// The cached document: in force when it still decodes; else, when the publisher signed it, the
// floor of what it raised (epoch, minimum, project), so a restart never falls back to the
// permissive built-in record.
void Start(Thread &t) {
    t.activeProject = krvsignal::projectIndex();
    std::string cached = ReadCache();
    krvroute::Policy p;
    if (cached.empty()) return;
    if (krvroute::decode(cached, krvsignal::WallSeconds(), t.policy, p) || krvroute::floor(cached, p)) {
        t.policy = p;
        Update_SetOnlineRequired(t.policy.needsUpdate());
    }
}

}  // namespace

uint64_t Backoff(uint32_t &counter) {
    counter = std::min(counter + 1, kBackoffSteps);
    return counter < kBackoffSteps ? kBackoffBaseMs << counter : kBackoffMaxMs;
}

void SetPin(Thread &t, const std::string &generation) {
    t.pinnedGeneration = generation;
    krvsignal::Pin(generation);
}

void RememberRoom(Thread &t, int consumer, const Sj &body) {
    if (str(body, "room").empty() || str(body, "generation").empty()) return;
    if (t.pinnedGeneration.empty()) SetPin(t, str(body, "generation"));
    if (consumer >= 0 && consumer < kSearchConsumers) t.queued[consumer] = false;
}

}  // namespace krvsupa

namespace krvsignal {

int entry(void *) {
    krvsupa::Thread t;
    krvsupa::Start(t);
    while (!ThreadQuit()) {
        uint64_t now = Now();
        bool workWanted = ThreadWanted() || t.onlineMenu;
        ThreadTakeReleased();
        t.pinnedGeneration = PinnedRoom();
        for (int c = 0; c < krvsupa::kSearchConsumers; c++)
            if (t.queued[c] && t.queueJob[c].session != Session(t.queueJob[c].consumer)) t.queued[c] = false;
        if (workWanted && now >= t.nextPolicy) krvsupa::RouteRefresh(t, now);
        if (t.pinnedGeneration.empty() && t.policy.active != t.activeProject)
            krvsupa::SelectProject(t, t.policy.active);
        krvsupa::RealtimeStep(t, now);
        bool answered = krvsupa::JobStep(t, now);
        krvsupa::Publish(t);
        ThreadWait(answered ? 0 : krvsupa::kIdleWaitMs);
    }
    t.ws.reset();
    SetStatus(0);
    // The next thread starts from nothing: no reader sees this one's state as its own.
    std::lock_guard<std::mutex> guard(krvsupa::viewLock);
    krvsupa::view = SupabaseView{};
    return 0;
}

SupabaseView SupabaseViewForTest() {
    std::lock_guard<std::mutex> guard(krvsupa::viewLock);
    return krvsupa::view;
}

void RealtimeMessagesForFuzz(const uint8_t *data, size_t size) {
    krvsupa::Thread t;
    t.joined = true;
    t.joinAt = 1;
    // Moved in from temporaries: GCC 12 at -O3 misreads a literal's assignment here as an
    // overlapping copy (-Wrestrict).
    t.joinRef = std::string(1, '1');
    t.topic = std::string("realtime:krv:inbox:00000000-0000-4000-8000-000000000001");
    t.queued[1] = true;
    std::string_view all(reinterpret_cast<const char *>(data), size);
    while (!all.empty()) {
        size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        // A line that begins with byte 1 arrives as a binary frame.
        bool binary = !line.empty() && line[0] == '\x01';
        krvsupa::HandleRealtime(t, binary, binary ? line.substr(1) : line);
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    Unpin("");
    SetStatus(0);
}

void RpcRepliesForFuzz(const uint8_t *data, size_t size) {
    struct Asked {
        int consumer;
        const char *op;
        const char *args;
    };
    static const Asked kAsked[] = {
        {0, "queue", "{}"},
        {1, "join", R"({"code":"ABCDEF"})"},
        {0, "leave", R"({"generation":"g"})"},
        {1, "cancel", "{}"},
        {0, "create", "{}"},
        {3, "presence", R"({"active":true})"},
    };
    krvsupa::Thread t;
    std::string_view all(reinterpret_cast<const char *>(data), size);
    for (size_t i = 0; !all.empty(); i++) {
        size_t end = all.find('\n');
        const Asked &a = kAsked[i % (sizeof kAsked / sizeof kAsked[0])];
        Job job;
        job.consumer = a.consumer;
        job.serial = static_cast<uint32_t>(i + 1);
        job.op = a.op;
        job.args = Sj::parse(a.args);
        job.session = Session(a.consumer);
        Sj reply = parse(all.substr(0, end));
        krvsupa::Outcome o;
        o.sent = true;
        o.status = 200;
        o.answer = reply;
        // Even lines arrive as answers of a successful call, odd ones as those of a failed call;
        // text that is not JSON fails the call, as the request function reports it.
        if (i % 2 == 0 && !reply.is_discarded()) krvsupa::Succeeded(t, job, reply);
        else reply = krvsupa::Failed(t, job, o, 1);
        krvsupa::Deliver(t, job, reply);
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    Unpin("");
}

}  // namespace krvsignal
