// The signalling service: the allowed-operation table, the job queue, the six consumer inboxes
// and the backend thread's life. The lock guards short queue work only; JSON is parsed and
// written outside it.
#include "port/signal/signal.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "port/core/env.h"
#include "port/signal/online_settings.h"
#include "port/signal/route.h"
#include "signal/signal_thread.h"

namespace {

// Passes commands from six consumers to one backend thread and brings the replies back.
// KrvSignal_Command checks an operation against kOps, starts the thread if needed and queues a
// job; the thread side takes it with TakeJob or TakeJobIf, and emit puts messages into the
// consumer's inbox for KrvSignal_Read. Between jobs ThreadWait sleeps on a semaphore that PostWake
// signals. state.lock guards the queues and masks, wakeLock the semaphore pointer, and lifecycle
// keeps Open and Close apart.
constexpr uint32_t kRealtimeConsumers = 0x7;  // 0, 1 and 2
constexpr uint32_t Bits(std::initializer_list<int> consumers) {
    uint32_t bits = 0;
    // Consumer n is bit n: Bits({0, 1, 2}) is 7 and Bits({0, 5}) is 1 + 32 = 33.
    for (int c : consumers) bits |= 1u << c;
    return bits;
}
constexpr uint32_t kRooms = Bits({0, 1, 2});
constexpr size_t kMediaArgsMax = 2400000;
constexpr size_t kSubmitArgsMax = 152000;
constexpr size_t kPreviewArgsMax = 3400128;

// One permitted operation. argsMax limits the length of the raw argument text, without its
// terminator, before it is parsed.
struct OpRule {
    const char *op;
    uint32_t consumers;
    size_t argsMax;
    bool keptOnStop;  // stays queued when its consumer stops listening
};

// Which consumer may send which operation, and how large its arguments may be.
constexpr OpRule kOps[] = {
    {"create", kRooms, kSignalArgsMax, false},
    {"join", kRooms, kSignalArgsMax, false},
    {"get", kRooms, kSignalArgsMax, false},
    {"get_signals", kRooms, kSignalArgsMax, false},
    {"turn_credentials", Bits({0, 1}), kSignalArgsMax, false},
    {"lease", kRooms, kSignalArgsMax, false},
    {"leave", kRooms, kSignalArgsMax, true},
    {"list", kRooms, kSignalArgsMax, false},
    {"public_rooms", Bits({4}), kSignalArgsMax, false},
    {"queue", kRooms, kSignalArgsMax, false},
    {"cancel", kRooms, kSignalArgsMax, true},
    {"signal", kRooms, kSignalArgsMax, false},
    {"counts", kRooms, kSignalArgsMax, false},
    {"voice", kRooms, kSignalArgsMax, false},
    {"presence", Bits({3}), kSignalArgsMax, false},
    {"ranked_status", Bits({4}), kSignalArgsMax, false},
    {"ranked_top", Bits({4}), kSignalArgsMax, false},
    {"ranked_queue", Bits({0}), kSignalArgsMax, false},
    {"ranked_report", Bits({0}), kSignalArgsMax, true},
    {"ranked_heartbeat", Bits({5}), kSignalArgsMax, false},
    {"ranked_forfeit", Bits({5}), kSignalArgsMax, false},
    {"ranked_rock", Bits({5}), kSignalArgsMax, false},
    {"quick_rock", Bits({5}), kSignalArgsMax, false},
    {"match_report", Bits({5}), kSignalArgsMax, true},
    {"nickname_get", Bits({4}), kSignalArgsMax, false},
    {"nickname_set", Bits({4}), kSignalArgsMax, false},
    {"profile_card_get", Bits({4}), kSignalArgsMax, false},
    {"profile_card_save", Bits({4}), kSignalArgsMax, false},
    {"profile_media_get", Bits({4}), kSignalArgsMax, false},
    {"profile_media_save", Bits({4}), kMediaArgsMax, false},
    {"quelm_tube_list", Bits({4}), kSignalArgsMax, false},
    {"quelm_tube_fetch", Bits({4}), kSignalArgsMax, false},
    {"quelm_tube_like", Bits({4}), kSignalArgsMax, false},
    {"quelm_tube_view", Bits({4}), kSignalArgsMax, false},
    {"quelm_tube_submit", Bits({0, 5}), kSubmitArgsMax, false},
    {"quelm_tube_preview_get", Bits({4}), kSignalArgsMax, false},
    {"quelm_tube_preview_save", Bits({0, 5}), kPreviewArgsMax, false},
};

const OpRule *FindOp(const char *op) {
    for (const OpRule &rule : kOps)
        if (strcmp(rule.op, op) == 0) return &rule;
    return nullptr;
}

// The atomic members may be read without a lock. thread belongs to lifecycle and wake to wakeLock;
// the other members need lock.
struct State {
    std::mutex lock;
    SDL_Thread *thread = nullptr;
    SDL_Semaphore *wake = nullptr;
    std::atomic<bool> quit{false};
    std::atomic<int> status{0};
    // A set bit means the consumer's inbox accepts messages; emit drops messages for the others.
    uint32_t consumers = 0;
    // The consumers for which a realtime connection is wanted. Any set bit also keeps ThreadWanted
    // true with an empty job queue.
    uint32_t realtime = 0;
    std::atomic<int> projectIndex{0};
    std::deque<std::string> releasedGenerations;
    // Each counter goes up when its consumer stops listening. A job carries the value it was
    // queued under, so comparing it with Session() shows whether it comes from an earlier
    // listening period.
    std::array<uint32_t, kSignalConsumers> sessions{};
    // The pinned room. KrvSignal_Command copies it into room-bound jobs.
    std::string roomGeneration;
    std::deque<krvsignal::Job> jobs;
    std::array<std::deque<std::string>, kSignalConsumers> events;
};
// Process lifetime; Close empties the queues, `sessions` and `projectIndex` stay.
State state;
// Held by Open and Close from start to end, so two callers cannot create two threads. Close waits
// for the backend thread while holding it, so that thread must not call KrvSignal_Open,
// KrvSignal_Close or KrvSignal_Command: it would wait forever.
std::mutex lifecycle;
// `wake` is replaced by Open and Close while other threads may post it.
std::mutex wakeLock;
// Process lifetime (tests read them again): the worker's and the projects' base addresses.
std::mutex sProjectLock;
bool sProjectRead;
std::string sWorkerUrl, sProjectUrls[krvroute::kProjects];

bool ValidConsumer(int consumer) { return consumer >= 0 && consumer < kSignalConsumers; }

void PostWake() {
    // Held across the signal, so that Close cannot destroy the semaphore between the test and the
    // post.
    std::lock_guard<std::mutex> guard(wakeLock);
    if (state.wake) SDL_SignalSemaphore(state.wake);
}

// Replies that may carry a picture, clip or preview get consumer 4's large limit.
bool LargeReply(const Sj &message) {
    if (!message.is_object() || krvsignal::str(message, "event") != "reply") return false;
    auto body = message.find("body");
    if (body == message.end() || !body->is_object()) return false;
    for (const char *key : {"animation", "detail", "inputs", "gif"})
        if (body->contains(key)) return true;
    return false;
}

std::atomic<uint64_t (*)()> clockOverride{nullptr};
}  // namespace

namespace krvsignal {

uint64_t Now() {
    // Loaded once, so the pointer that is tested is also the one that is called.
    auto fn = clockOverride.load();
    return fn ? fn() : SDL_GetTicks();
}

void SetClockForTest(uint64_t (*now)()) { clockOverride = now; }

bool ThreadWanted() {
    std::lock_guard<std::mutex> guard(state.lock);
    // A job counts even while its notBefore time is still ahead.
    return state.realtime != 0 || !state.jobs.empty();
}

bool TakeJob(uint64_t now, Job &out) {
    std::lock_guard<std::mutex> guard(state.lock);
    // The first due job from the front wins, and a delayed one does not block those behind it. At
    // time 100, with jobs due at 500 and 0, the second is taken.
    for (auto it = state.jobs.begin(); it != state.jobs.end(); ++it)
        if (it->notBefore <= now) {
            out = std::move(*it);
            state.jobs.erase(it);
            return true;
        }
    return false;
}

bool TakeJobIf(uint64_t now, const std::function<bool(const Job &)> &runs, Job &out) {
    // The runs callback is called under this lock, so it must not call Session, PinnedRoom or
    // anything else that takes it: the mutex is not recursive.
    std::lock_guard<std::mutex> guard(state.lock);
    for (auto it = state.jobs.begin(); it != state.jobs.end(); ++it)
        if (it->notBefore <= now && runs(*it)) {
            out = std::move(*it);
            state.jobs.erase(it);
            return true;
        }
    return false;
}

uint32_t RealtimeWish() {
    std::lock_guard<std::mutex> guard(state.lock);
    return state.realtime & kRealtimeConsumers;
}

std::string PinnedRoom() {
    std::lock_guard<std::mutex> guard(state.lock);
    return state.roomGeneration;
}

void ReplaceSearch(Job search, bool front) {
    std::lock_guard<std::mutex> guard(state.lock);
    // The consumer's queued searches go first, so that only the new one remains.
    std::erase_if(state.jobs, [&](const krvsignal::Job &j) {
        return j.consumer == search.consumer && (j.op == "queue" || j.op == "ranked_queue");
    });
    // A search the thread took out or the backend holds: the queue limit does not refuse it.
    if (front) state.jobs.push_front(std::move(search));
    else state.jobs.push_back(std::move(search));
}

uint32_t Session(int consumer) {
    std::lock_guard<std::mutex> guard(state.lock);
    return ValidConsumer(consumer) ? state.sessions[consumer] : 0;
}

std::vector<Job> PutBack(std::vector<Job> jobs) {
    std::vector<Job> refused;
    std::lock_guard<std::mutex> guard(state.lock);
    // Inserted in reverse so that the batch keeps its order at the front.
    size_t room = state.jobs.size() < kSignalJobsMax ? kSignalJobsMax - state.jobs.size() : 0;
    // With two places free and jobs A, B and C, A and B go to the front in that order and C is
    // returned to the caller. The queue can already be over its limit, because PushCleanup and
    // ReplaceSearch do not check it; room is then 0.
    size_t kept = std::min(room, jobs.size());
    for (size_t i = kept; i-- > 0;) state.jobs.push_front(std::move(jobs[i]));
    for (size_t i = kept; i < jobs.size(); i++) refused.push_back(std::move(jobs[i]));
    return refused;
}

void PushCleanup(Job job) {
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Cleanup is accepted even when the queue is full and runs ahead of waiting work. The
        // inner block releases state.lock before PostWake takes wakeLock, so the two are not held
        // together.
        state.jobs.push_front(std::move(job));
    }
    PostWake();
}

void Pin(const std::string &generation) {
    std::lock_guard<std::mutex> guard(state.lock);
    state.roomGeneration = generation;
}

void Unpin(const std::string &named) {
    std::lock_guard<std::mutex> guard(state.lock);
    // With a name, only that room is unpinned, so a late call for an old room does not clear a
    // newer pin. An empty name clears whatever is pinned.
    if (named.empty() || named == state.roomGeneration) state.roomGeneration.clear();
}

void SetStatus(int status) { state.status = status; }

// Stores only 0 or 1, which keeps arrays indexed by projectIndex() in range.
void SetProjectIndex(int index) { state.projectIndex = index == 1; }

void emit(int consumer, const Sj &message) {
    if (!ValidConsumer(consumer)) return;
    // Done before the lock is taken, since a large message takes time to write. Invalid UTF-8 is
    // replaced instead of raising an exception.
    std::string text = message.dump(-1, ' ', false, Sj::error_handler_t::replace);
    size_t limit = consumer == static_cast<int>(SignalConsumer::Profiles) && LargeReply(message)
                       ? kSignalLargeMessageMax
                       : kSignalMessageMax;
    if (text.size() > limit) return;
    std::lock_guard<std::mutex> guard(state.lock);
    // Tested under the same lock that KrvSignal_Listen uses, so nothing arrives in an inbox after
    // it was cleared for a consumer that stopped.
    if (!(state.consumers & 1u << consumer)) return;
    auto &inbox = state.events[consumer];
    // A full inbox keeps its older messages and loses the new one. The status of -1 lets
    // KrvSignal_Status report it.
    if (inbox.size() >= kSignalInboxMax) {
        state.status = -1;
        return;
    }
    inbox.push_back(std::move(text));
}

void wake(void *) { PostWake(); }

Sj parse(std::string_view text) {
    // A quick scan measures the nesting first, so text that is too deep is refused before a tree
    // is built. Whether the JSON is valid is left to the parser.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets inside text are not counted.
            if (c == '\\') i++;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The same discarded value that the parser returns for broken text, so one is_object()
            // test covers both cases for callers.
            if (++depth > kSignalJsonDepthMax) return Sj(Sj::value_t::discarded);
        } else if (c == ']' || c == '}') {
            depth--;
        }
    }
    return Sj::parse(text, nullptr, false);
}

std::string str(const Sj &value, const char *key) {
    // A missing key, another type and a value that is no object all give "", so callers cannot
    // tell them from an empty string.
    if (!value.is_object()) return "";
    auto it = value.find(key);
    return it != value.end() && it->is_string() ? it->get<std::string>() : "";
}

int projectIndex() { return state.projectIndex.load(); }

bool ThreadQuit() { return state.quit.load(); }

bool ThreadWait(int ms) {
    SDL_Semaphore *sem;
    {
        // Only the pointer is fetched under the lock. Waiting while holding it would block
        // PostWake until the timeout.
        std::lock_guard<std::mutex> guard(wakeLock);
        sem = state.wake;
    }
    // Close destroys the semaphore only after this thread has ended.
    return sem && SDL_WaitSemaphoreTimeout(sem, ms);
}

void ThreadTakeReleased() {
    std::lock_guard<std::mutex> guard(state.lock);
    // The pin is cleared only on a match, so releasing an old room leaves a newer one pinned.
    for (const std::string &g : state.releasedGenerations)
        if (g == state.roomGeneration) state.roomGeneration.clear();
    state.releasedGenerations.clear();
}

std::vector<JobView> JobsForTest() {
    std::vector<JobView> out;
    std::lock_guard<std::mutex> guard(state.lock);
    for (const krvsignal::Job &j : state.jobs)
        out.push_back({j.consumer, j.serial, j.op, j.args.dump(), j.project, j.generation, j.expires});
    return out;
}

void PinRoomForTest(const std::string &generation) {
    std::lock_guard<std::mutex> guard(state.lock);
    state.roomGeneration = generation;
}

std::string PinnedRoomForTest() {
    std::lock_guard<std::mutex> guard(state.lock);
    return state.roomGeneration;
}

size_t ReleasedCountForTest() {
    std::lock_guard<std::mutex> guard(state.lock);
    return state.releasedGenerations.size();
}

void SetStatusForTest(int status) { state.status = status; }
void ProjectRereadForTest() {
    std::lock_guard<std::mutex> guard(sProjectLock);
    // The next KrvSignal_Project call assigns the texts again, so a test must not go on using
    // pointers it got earlier.
    sProjectRead = false;
}

}  // namespace krvsignal

extern "C" {

int KrvSignal_Open() {
    std::lock_guard<std::mutex> life(lifecycle);
    // A running thread counts as success, and its status and queues are left alone.
    if (state.thread) return 1;
    // Reset before the thread starts: a quit flag left by the last Close would tell the new thread
    // to stop.
    state.quit = false;
    state.status = 0;
    SDL_Semaphore *sem = SDL_CreateSemaphore(0);
    if (!sem) return 0;
    {
        std::lock_guard<std::mutex> guard(wakeLock);
        // The semaphore is in place before the thread exists, so its first ThreadWait finds it.
        state.wake = sem;
    }
    const char *backend = Port_GetEnv(Sw::OnlineBackend);
    // Only the exact text "supabase" selects entry; an unset or different value selects
    // cloudEntry. KrvSignal_Project makes the same choice, so the two tests must stay in step.
    SDL_ThreadFunction fn = backend && strcmp(backend, "supabase") == 0 ? krvsignal::entry : krvsignal::cloudEntry;
    state.thread = SDL_CreateThread(fn, "KRV online signaling", nullptr);
    // Without a thread the semaphore is removed again, so a later Open starts afresh.
    if (!state.thread) {
        std::lock_guard<std::mutex> guard(wakeLock);
        SDL_DestroySemaphore(state.wake);
        state.wake = nullptr;
        return 0;
    }
    return 1;
}

void KrvSignal_Close() {
    std::lock_guard<std::mutex> life(lifecycle);
    if (state.thread) {
        // The flag is set before the wake, so the thread sees it when its wait ends.
        state.quit = true;
        PostWake();
        // The thread must have ended before the semaphore is destroyed and the queues are emptied
        // below, as it uses both.
        SDL_WaitThread(state.thread, nullptr);
        state.thread = nullptr;
    }
    state.status = 0;
    {
        std::lock_guard<std::mutex> guard(wakeLock);
        if (state.wake) SDL_DestroySemaphore(state.wake);
        state.wake = nullptr;
    }
    std::lock_guard<std::mutex> guard(state.lock);
    state.jobs.clear();
    state.releasedGenerations.clear();
    state.roomGeneration.clear();
    for (auto &inbox : state.events) inbox.clear();
    state.consumers = 0;
    state.realtime = 0;
}

int KrvSignal_Status() { return state.status.load(); }

const char *KrvSignal_Project() {
    // Settings are read once; the texts never change afterwards, so callers may keep them.
    {
        std::lock_guard<std::mutex> guard(sProjectLock);
        if (!sProjectRead) {
            sWorkerUrl = krvonline::BaseUrl(krvonline::WorkerHost());
            for (int i = 0; i < krvroute::kProjects; i++) sProjectUrls[i] = krvroute::endpoint(i).url;
            sProjectRead = true;
        }
    }
    const char *backend = Port_GetEnv(Sw::OnlineBackend);
    // Any index but 1 selects the first address, matching how the index is stored.
    if (backend && strcmp(backend, "supabase") == 0) return sProjectUrls[state.projectIndex.load() == 1].c_str();
    return sWorkerUrl.c_str();
}

int KrvSignal_Command(int consumer, unsigned serial, const char *op, const char *args) {
    if (!ValidConsumer(consumer) || !op || !args) return 0;
    const OpRule *rule = FindOp(op);
    // For "queue" the mask is 7: consumer 3 has bit 8, and 7 & 8 is 0, so it is refused.
    if (!rule || !(rule->consumers & 1u << consumer)) return 0;
    if (strlen(args) > rule->argsMax) return 0;
    Sj parsed = krvsignal::parse(args);
    if (!parsed.is_object()) return 0;
    // Called before state.lock is taken and only after the checks above, so a malformed command
    // does not start the thread.
    if (!KrvSignal_Open()) return 0;

    std::string name = op;
    krvsignal::Job job;
    job.consumer = consumer;
    job.serial = serial;
    job.op = name;
    job.args = std::move(parsed);
    // Only these two saves get a deadline. A nonzero value also sends them to the front of the
    // queue below.
    if (name == "profile_card_save" || name == "profile_media_save") job.expires = krvsignal::Now() + kSignalExpiringMs;
    // Admissions look for a new room, so they must not carry the old one. "signal" from consumer 0
    // is bound to the current project and room; "join" is not, nor is anything from the Profiles
    // consumer.
    bool roomBound = !krvroute::admission(name) && name != "counts" && name != "presence" &&
                     consumer != static_cast<int>(SignalConsumer::Profiles);
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Tested before any mask changes, so a command refused for a full queue does not subscribe
        // its consumer.
        if (state.jobs.size() >= kSignalJobsMax) return 0;
        state.consumers |= 1u << consumer;
        // Asking for counts or a list alone does not request a realtime connection.
        if ((kRealtimeConsumers & 1u << consumer) && name != "counts" && name != "list")
            state.realtime |= 1u << consumer;
        if (name == "cancel") {
            // A search not yet sent is withdrawn without reaching the backend.
            std::erase_if(state.jobs, [&](const krvsignal::Job &j) {
                return j.consumer == consumer && (j.op == "queue" || j.op == "ranked_queue");
            });
        }
        // Read under the lock that also covers queueing, so KrvSignal_Listen cannot raise the
        // number in between.
        job.session = state.sessions[consumer];
        if (roomBound) {
            // Project and room are fixed when the job is queued, so it still names the right room
            // if the pin changes before it is sent.
            job.project = state.projectIndex.load();
            job.generation = state.roomGeneration;
        }
        // A leave that names no room gets the pinned one; a generation given by the caller is
        // kept.
        if (name == "leave" && !job.generation.empty() && krvsignal::str(job.args, "generation").empty())
            job.args["generation"] = job.generation;
        // Jobs with a deadline skip the queue so that a backlog does not use up their time.
        if (job.expires || name == "profile_card_get") state.jobs.push_front(std::move(job));
        else state.jobs.push_back(std::move(job));
    }
    PostWake();
    return 1;
}

int KrvSignal_Read(int consumer, char *out, size_t capacity) {
    // 0 means no message or bad arguments, 1 a message copied, and -1 a buffer that is too small.
    if (!out || !capacity || !ValidConsumer(consumer)) return 0;
    std::lock_guard<std::mutex> guard(state.lock);
    auto &inbox = state.events[consumer];
    if (inbox.empty()) return 0;
    const std::string &head = inbox.front();
    // The extra byte is for the terminator. For the consumers not named below the message stays at
    // the head, so the caller can try again with a larger buffer.
    if (head.size() + 1 > capacity) {
        // Consumer 4's and voice's readers already use buffers for the longest message they
        // keep: one that still does not fit cannot be read, and left at the head it would stop
        // every message behind it.
        if (consumer == static_cast<int>(SignalConsumer::Profiles) ||
            consumer == static_cast<int>(SignalConsumer::Voice))
            inbox.pop_front();
        return -1;
    }
    memcpy(out, head.c_str(), head.size() + 1);
    inbox.pop_front();
    return 1;
}

void KrvSignal_Listen(int consumer, int enabled) {
    if (!ValidConsumer(consumer)) return;
    std::lock_guard<std::mutex> guard(state.lock);
    uint32_t bit = 1u << consumer;
    // Enabling twice changes nothing, and the session number stays the same.
    if (enabled) {
        state.consumers |= bit;
        if (kRealtimeConsumers & bit) state.realtime |= bit;
        return;
    }
    state.realtime &= ~bit;
    state.consumers &= ~bit;
    state.events[consumer].clear();
    // Jobs the thread has already taken keep the old number, which sets them apart from those of a
    // later listening period.
    state.sessions[consumer]++;
    std::erase_if(state.jobs, [&](const krvsignal::Job &j) {
        if (j.consumer != consumer) return false;
        const OpRule *rule = FindOp(j.op.c_str());
        // A queued "leave" or "match_report" stays and can still be sent, although emit drops its
        // reply while the consumer is not listening.
        return !(rule && rule->keptOnStop);
    });
}

void KrvSignal_ReleaseRoom(const char *generation) {
    if (!generation || strlen(generation) != kSignalGenerationLen) return;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // The release is only noted here; ThreadTakeReleased clears the pin later. Once the list
        // is full, further releases are not recorded.
        if (state.releasedGenerations.size() < kSignalReleasedMax) state.releasedGenerations.push_back(generation);
    }
    PostWake();
}

}  // extern "C"
