// The worker API's backend thread: sign-in, the realtime socket with its heartbeat, time-outs and
// reconnection, the HTTPS fallback, the dispatch of queued commands and the fan-out of replies
// and events into the consumer inboxes. Network calls and JSON work run outside `state.lock`.
#include "port/signal/worker_api.h"

#include <SDL3/SDL.h>

#include <map>
#include <mutex>
#include <memory>
#include <string_view>
#include <vector>

#include "port/core/env.h"
#include "port/core/log.h"
#include "port/signal/backend_http.h"
#include "port/signal/curl_ws.h"
#include "port/signal/identity.h"
#include "port/signal/online_settings.h"
#include "port/signal/route.h"
#include "port/update/update.h"
#include "signal/signal_thread.h"

namespace {

using krvsignal::Job;
using krvsignal::str;

constexpr int kIdleWaitMs = 20;
constexpr uint64_t kHeartbeatMs = 20000;
constexpr uint64_t kReadyTimeoutMs = 12000;
constexpr uint64_t kReplyTimeoutMs = 12000;
// How long commands stay on HTTPS after a socket ended before it became ready.
constexpr uint64_t kHttpOnlyMs = 60000;
constexpr uint64_t kRecheckMs = 60000;
constexpr uint64_t kPutBackDelayMs = 1000;
constexpr uint64_t kFallbackAfterMs = 3000;
constexpr uint64_t kPollEveryMs = 2000;
constexpr uint64_t kReconnectBaseMs = 500;
constexpr uint64_t kReconnectMaxMs = 8000;
constexpr uint64_t kAuthBaseMs = 2000;
constexpr uint64_t kAuthMaxMs = 30000;
constexpr uint64_t kTooManyWaitMs = 60000;
// The largest failure count that still doubles the delay; above it the fixed maximum applies.
constexpr unsigned kBackoffShiftMax = 3;
// With this many commands awaiting a reply, Dispatch takes no more from the queue.
constexpr size_t kPendingMax = 24;
// Cleanup commands made by this thread number upwards from here, starting at 0xF0000001, apart
// from low serials.
constexpr uint32_t kCleanupSerialBase = 0xF0000000u;
constexpr long kStatusTooMany = 429;
constexpr long kStatusUnauthorised = 401;
constexpr int kSearchConsumers = 2;
constexpr const char *kClientVersion = "0.1.39.6-R3.7";
constexpr int kClientCapability = 2;

// Guards view, which the backend thread rewrites after each pass and other threads may read.
std::mutex viewLock;
krvsignal::WorkerView view{};

// Consumers may use equal serials, so both numbers form the key: consumer 1 with serial 5 gives
// 0x100000005. A map with these keys runs by consumer, then by serial.
uint64_t Key(int consumer, uint32_t serial) {
    return static_cast<uint64_t>(static_cast<uint32_t>(consumer)) << 32 | serial;
}

// A command sent over the socket, kept whole so that it can be queued again if the link ends
// before its reply. The time is that of the pass that sent it.
struct Sent {
    Job job;
    uint64_t at = 0;
};

// State of one run of the backend thread. It is touched by that thread alone and needs no lock;
// other threads see only the copy in view.
struct Loop {
    bool diagnostics = false;
    bool forceHttp = false;
    std::unique_ptr<VoiceWs> socket;
    // Set by "krv.ready", not by the websocket handshake; commands use the socket only from then
    // on.
    bool ready = false;
    bool onlineMenu = false;
    bool authSent = false;
    bool identityReady = false;
    uint64_t retry = 0;
    uint64_t heartbeat = 0;
    // When the socket was opened, then when its sign-in was queued. Both the ready time-out and
    // the HTTPS fallback count from it.
    uint64_t authAt = 0;
    uint64_t httpOnlyUntil = 0;
    unsigned failures = 0;
    unsigned authFailures = 0;
    uint32_t cleanupSerial = kCleanupSerialBase;
    uint64_t pollAt = 0;
    // Searches whose room may be announced while no socket is ready; SearchPoll asks for these.
    bool searching[kSearchConsumers] = {};
    std::map<uint64_t, Sent> pending;
    std::string host;  // the worker API host setting
    std::string base;  // its base URL, carried in every reply
};

// Replaces invalid UTF-8 instead of letting dump throw, since arguments can carry text from
// outside.
std::string Compact(const Sj &value) { return value.dump(-1, ' ', false, Sj::error_handler_t::replace); }

bool HasError(const Sj &body) { return body.is_object() && body.contains("error"); }

// Commands still sent after their consumer stopped, because they end something on the backend or
// deliver a result. Dispatch discards others from an old session.
bool KeptWhenStopped(const std::string &op) {
    return op == "leave" || op == "cancel" || op == "ranked_report" || op == "match_report" ||
           op == "quelm_tube_submit" || op == "quelm_tube_preview_save";
}

// Large transfers always go over HTTPS and leave the status alone.
bool Transfer(const std::string &op) {
    return op == "profile_card_save" || op == "profile_media_save" || op == "profile_media_get" ||
           op == "quelm_tube_submit" || op == "quelm_tube_fetch" || op == "quelm_tube_preview_save" ||
           op == "quelm_tube_preview_get";
}

// A media save takes its own path only when it carries an animation or a detail; otherwise it uses
// the common one.
std::string PathFor(const Job &job) {
    if (job.op == "quelm_tube_preview_save" || job.op == "quelm_tube_preview_get") return "/v5/quelm-tube/preview";
    if (job.op == "quelm_tube_submit" || job.op == "quelm_tube_fetch") return "/v5/quelm-tube/replay";
    if (job.op == "profile_media_save" && job.args.is_object() &&
        (job.args.contains("animation") || job.args.contains("detail")))
        return "/v5/profile/media";
    return "/v5/api";
}

// Failures 0 to 3 give 500, 1000, 2000 and 4000 ms, and more give 8000. The bound also keeps the
// shift from overflowing.
uint64_t ReconnectDelay(unsigned failures) {
    return failures <= kBackoffShiftMax ? kReconnectBaseMs << failures : kReconnectMaxMs;
}

uint64_t AuthDelay(unsigned failures) { return failures <= kBackoffShiftMax ? kAuthBaseMs << failures : kAuthMaxMs; }

void Emit(int consumer, const char *event, const Sj &body) {
    krvsignal::emit(consumer, Sj{{"event", event}, {"body", body}});
}

// Ends a command, whether answered by the backend or failed locally: updates the pin, the search
// and the menu state, then hands the reply to the consumer. A reply for an old session takes the
// cleanup path instead.
void Complete(Loop &loop, const Job &job, const Sj &body) {
    // Checked before the session, so the notice counts even when the consumer has stopped.
    if (str(body, "error") == "UPDATE_REQUIRED") Update_SetOnlineRequired(1);
    std::string generation = str(body, "generation");
    if (job.session != krvsignal::Session(job.consumer)) {
        // The consumer stopped listening: nobody reads the reply, but a room or a search the
        // backend holds for us is let go.
        if (!krvroute::admission(job.op)) return;
        Job cleanup;
        if (!generation.empty()) {
            cleanup.op = "leave";
            cleanup.args = Sj{{"generation", generation}};
        } else if (str(body, "state") == "waiting") {
            cleanup.op = "cancel";
            cleanup.args = Sj::object();
        } else {
            return;
        }
        cleanup.consumer = job.consumer;
        cleanup.serial = ++loop.cleanupSerial;
        // The current session lets the cleanup's own reply pass the check above as long as the
        // session stays the same, so a successful leave still unpins the room.
        cleanup.session = krvsignal::Session(job.consumer);
        krvsignal::PushCleanup(std::move(cleanup));
        return;
    }
    if (!generation.empty() && !HasError(body)) krvsignal::Pin(generation);
    if (job.consumer >= 0 && job.consumer < kSearchConsumers) {
        bool &searching = loop.searching[job.consumer];
        if (job.op == "queue" || job.op == "ranked_queue") searching = str(body, "state") == "waiting";
        // A room in the reply ends the search whichever command brought it, and so does a cancel
        // or leave, even one that failed.
        if (job.op == "cancel" || job.op == "leave" || !generation.empty()) searching = false;
    }
    if (job.op == "presence" && !HasError(body)) {
        auto active = job.args.find("active");
        // A missing or non-boolean "active" counts as false, so the menu then no longer keeps the
        // connection wanted.
        loop.onlineMenu = active != job.args.end() && active->is_boolean() && active->get<bool>();
    }
    // Names the room that was left, so the reply to an old leave does not ask to unpin a newer
    // room.
    if (job.op == "leave" && !HasError(body)) krvsignal::Unpin(str(job.args, "generation"));
    krvsignal::emit(job.consumer,
                    Sj{{"event", "reply"}, {"serial", job.serial}, {"project", loop.base}, {"body", body}});
}

// Drops the socket, settles the commands awaiting replies and schedules the next try. It empties
// pending, so a caller walking that map must stop at once.
void Disconnect(Loop &loop, uint64_t now) {
    if (loop.diagnostics)
        Port_Log(LogArea::Platform, LogLevel::Debug, LogStream::Err, "krv: Cloudflare reconnect ready=%d pending=%u\n",
                 loop.ready ? 1 : 0, static_cast<unsigned>(loop.pending.size()));
    // A socket that ended before "krv.ready" suggests that this route does not work here, so HTTPS
    // takes over for a while. If the sign-in had been sent, the token may be the cause and is
    // dropped too.
    if (!loop.ready) {
        loop.httpOnlyUntil = now + kHttpOnlyMs;
        if (loop.authSent) {
            krvsignal::dropWorkerAccess();
            loop.identityReady = false;
        }
    }
    loop.socket.reset();
    loop.ready = false;
    loop.authSent = false;
    krvsignal::SetStatus(0);
    std::vector<Job> back;
    for (auto &[key, sent] : loop.pending) {
        sent.job.notBefore = now + kPutBackDelayMs;
        // A command with a deadline is answered now rather than sent twice; the rest wait a second
        // and go back to the queue.
        if (sent.job.expires) Complete(loop, sent.job, Sj{{"error", "TIMEOUT"}});
        else back.push_back(std::move(sent.job));
    }
    loop.pending.clear();
    // Put back in their order; what no longer fits is answered, never dropped unanswered.
    for (const Job &job : krvsignal::PutBack(std::move(back)))
        Complete(loop, job, Sj{{"error", "SIGNALING_UNAVAILABLE"}});
    // The delay uses the count before this failure is added, so the first retry comes after 500
    // ms.
    loop.retry = now + ReconnectDelay(loop.failures);
    loop.failures++;
}

// Handles one text message from the socket. Malformed or unknown messages are ignored and leave
// the link up.
void HandleMessage(Loop &loop, std::string_view text) {
    // The answer to our heartbeat is a bare word, not JSON, so it is taken out before parsing.
    if (text == "pong") return;
    Sj message = krvsignal::parse(text);
    if (!message.is_object()) return;
    auto bodyIt = message.find("body");
    if (bodyIt == message.end() || !bodyIt->is_object()) return;
    const Sj &body = *bodyIt;
    std::string event = str(message, "event");
    auto consumerIt = message.find("consumer");
    auto serialIt = message.find("serial");
    bool consumerOk = consumerIt != message.end() && consumerIt->is_number_integer();
    bool serialOk = serialIt != message.end() && serialIt->is_number_unsigned();
    if (loop.diagnostics) {
        long long consumer = consumerOk ? consumerIt->get<long long>() : -1;
        unsigned long long serial = serialOk ? serialIt->get<unsigned long long>() : 0;
        Port_Log(LogArea::Platform, LogLevel::Debug, LogStream::Err,
                 "krv: Cloudflare event=%s consumer=%d serial=%u error=%s\n", event.c_str(), static_cast<int>(consumer),
                 static_cast<unsigned>(serial), str(body, "error").c_str());
    }
    if (event == "krv.ready") {
        loop.ready = true;
        // Only a ready socket resets the reconnect delay; a finished handshake alone does not.
        loop.failures = 0;
        krvsignal::SetStatus(1);
        for (int c = 0; c <= static_cast<int>(SignalConsumer::Voice); c++) Emit(c, "krv.ready", body);
    } else if (event == "reply") {
        if (!consumerOk || !serialOk) return;
        long long consumer = consumerIt->get<long long>();
        unsigned long long serial = serialIt->get<unsigned long long>();
        // Checked before the narrowing casts: serial 4294967297 would otherwise become 1 and match
        // another command.
        if (consumer < 0 || consumer >= kSignalConsumers || serial > UINT32_MAX) return;
        auto it = loop.pending.find(Key(static_cast<int>(consumer), static_cast<uint32_t>(serial)));
        // A repeated or late reply finds no entry and is ignored, so a command is not completed
        // twice by it.
        if (it == loop.pending.end()) return;
        Job job = std::move(it->second.job);
        loop.pending.erase(it);
        Complete(loop, job, body);
    } else if (event == "krv.signal") {
        std::string channel = str(body, "channel");
        int consumer = channel == "duel" ? 0 : channel == "tag" ? 1 : channel == "voice" ? 2 : -1;
        if (consumer >= 0) Emit(consumer, "krv.signal", body);
    } else if (event == "krv.room" || event == "krv.closed") {
        for (int c = 0; c <= static_cast<int>(SignalConsumer::Voice); c++) Emit(c, event.c_str(), body);
    }
}

void ReadMessages(Loop &loop) {
    VoiceWsMessage message;
    while (loop.socket && loop.socket->read(message)) {
        if (message.binary) continue;
        // The view points into message and is valid only until the next read replaces its bytes.
        HandleMessage(loop, std::string_view(reinterpret_cast<const char *>(message.bytes.data()), message.bytes.size()));
    }
}

// Used for the first sign-in and again after a token renewal, on the same open socket.
void SendAuthenticate(Loop &loop) {
    loop.socket->text(Compact(Sj{{"op", "authenticate"},
                                 {"access_token", krvsignal::identity(kIdentityWorker).access}}));
}

bool Https(Loop &loop, const std::string &path, const Sj &body, Sj &answer) {
    std::string access = krvsignal::identity(kIdentityWorker).access;
    return krvsignal::http(path, body, true, answer, false, loop.host.c_str(), &access);
}

void SearchPoll(Loop &loop, uint64_t now) {
    // Set before the requests, so failed polls also keep to the interval of two seconds.
    loop.pollAt = now + kPollEveryMs;
    for (int c = 0; c < kSearchConsumers; c++) {
        if (!loop.searching[c]) continue;
        Sj answer;
        // A failed request leaves the search marked, and the next poll asks again.
        if (!Https(loop, "/v5/api", Sj{{"op", "get"}, {"args", Sj::object()}}, answer)) continue;
        std::string generation = str(answer, "generation");
        if (generation.empty()) continue;
        loop.searching[c] = false;
        krvsignal::Pin(generation);
        // Sends the same event that the socket would bring, so consumers need not know which route
        // found the room.
        Emit(c, "krv.room", answer);
    }
}

// True when commands should go over HTTPS: no ready socket, a usable token, and either HTTPS-only
// mode or three seconds of waiting. With authAt at 10000 the fallback begins at 13000.
bool HttpFallback(const Loop &loop, uint64_t now) {
    if (loop.ready) return false;
    if (!loop.identityReady || krvsignal::identity(kIdentityWorker).access.empty()) return false;
    return loop.forceHttp || now < loop.httpOnlyUntil || now >= loop.authAt + kFallbackAfterMs;
}

// Sends one command over HTTPS and completes it.
void SendHttps(Loop &loop, Job &job) {
    Sj request{{"op", job.op}, {"args", job.args}};
    std::string path = PathFor(job);
    Sj answer;
    bool ok = false;
    loop.identityReady = krvsignal::cloudAuthenticate();
    if (loop.identityReady) ok = Https(loop, path, request, answer);
    // Only this exact refusal earns a new token and a second try, and just one, so a lasting
    // refusal cannot loop.
    if (!ok && krvsignal::lastHttpStatus == kStatusUnauthorised && str(answer, "error") == "AUTH_REQUIRED") {
        krvsignal::dropWorkerAccess();
        loop.identityReady = krvsignal::cloudAuthenticate();
        if (loop.identityReady) {
            // Cleared so that the first refusal is not mistaken for the answer to the second try.
            answer = Sj();
            ok = Https(loop, path, request, answer);
        }
    }
    long status = krvsignal::lastHttpStatus;
    // An error object from the backend is passed on as it is; only a missing or non-object answer
    // is replaced.
    if (!ok && !answer.is_object()) answer = Sj{{"error", "SIGNALING_UNAVAILABLE"}};
    if (loop.diagnostics && job.op.rfind("quelm_tube_", 0) == 0)
        Port_Log(LogArea::Platform, LogLevel::Debug, LogStream::Err,
                 "krv: replay HTTPS operation=%s status=%ld success=%d\n", job.op.c_str(), status, ok ? 1 : 0);
    Complete(loop, job, answer);
    if (!Transfer(job.op)) krvsignal::SetStatus(ok ? 1 : -1);
}

// One command per pass; returns the wait of the pass.
int Dispatch(Loop &loop, uint64_t now) {
    bool fallback = HttpFallback(loop, now);
    Job job;
    // TakeJob comes last in the condition, so a command leaves the queue only when there is a
    // route and room for it.
    bool taken = loop.pending.size() < kPendingMax && (loop.ready || fallback) && krvsignal::TakeJob(now, job);
    if (!taken) {
        if (fallback && now >= loop.pollAt) SearchPoll(loop, now);
        return kIdleWaitMs;
    }
    // No reply is sent, since the listener is gone. Returning 0 lets the next pass take another
    // command without waiting.
    if (job.session != krvsignal::Session(job.consumer) && !KeptWhenStopped(job.op)) return 0;
    if (job.expires && now >= job.expires) {
        Complete(loop, job, Sj{{"error", "TIMEOUT"}});
        return 0;
    }
    bool admission = krvroute::admission(job.op);
    if (admission && Update_OnlineRequired()) {
        Complete(loop, job, Sj{{"error", "UPDATE_REQUIRED"}});
        return 0;
    }
    // Assignment overwrites the entry, so a command that was put back and sent again does not
    // gather duplicates.
    if (admission) job.args["_client"] = Sj{{"version", kClientVersion}, {"capability", kClientCapability}};
    if (!Transfer(job.op) && !fallback) {
        std::string message =
            Compact(Sj{{"op", job.op}, {"args", job.args}, {"serial", job.serial}, {"consumer", job.consumer}});
        // The socket carries at most kWsMessageMax bytes: a longer command goes over HTTPS.
        if (message.size() <= kWsMessageMax) {
            loop.socket->text(message);
            if (loop.diagnostics)
                Port_Log(LogArea::Platform, LogLevel::Debug, LogStream::Err,
                         "krv: Cloudflare command=%s consumer=%d serial=%u\n", job.op.c_str(), job.consumer,
                         job.serial);
            uint64_t key = Key(job.consumer, job.serial);
            // Recorded after the send without a race, because replies are read on this same thread
            // in a later pass. The key is built first, as the job is moved here.
            loop.pending[key] = Sent{std::move(job), now};
            return 0;
        }
    }
    SendHttps(loop, job);
    if (fallback && now >= loop.pollAt) SearchPoll(loop, now);
    return 0;
}

// Opens the socket, or enters HTTPS-only mode, after a sign-in.
void Open(Loop &loop, uint64_t now) {
    if (!krvsignal::cloudAuthenticate()) {
        loop.identityReady = false;
        long status = krvsignal::lastHttpStatus;
        Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err,
                 "krv: Cloudflare identity unavailable HTTP=%ld; retrying without replacing the account\n", status);
        krvsignal::SetStatus(-1);
        // Too many requests brings a fixed minute and does not raise the failure count; other
        // failures wait 2, 4, 8, 16 and then 30 seconds.
        if (status == kStatusTooMany) loop.retry = now + kTooManyWaitMs;
        else loop.retry = now + AuthDelay(loop.authFailures++);
        return;
    }
    loop.identityReady = true;
    if (loop.forceHttp || now < loop.httpOnlyUntil) {
        // No socket exists in this mode, so without a new retry time Pass would sign in again on
        // each round while the connection is wanted.
        loop.retry = now + kRecheckMs;
        krvsignal::SetStatus(1);
        loop.authFailures = 0;
        return;
    }
    // Ordered: commands and replies are never dropped under load; a link that cannot keep up
    // fails and its commands are sent again.
    loop.socket = std::make_unique<VoiceWs>(loop.base + "/v5/socket", "", 0, "", true, krvsignal::wake, nullptr);
    if (loop.diagnostics)
        Port_Log(LogArea::Platform, LogLevel::Debug, LogStream::Err, "krv: Cloudflare opening websocket\n");
    loop.authFailures = 0;
    // Starts the fallback clock at the opening, so a handshake that hangs does not hold commands
    // back for long.
    loop.authAt = now;
    loop.heartbeat = now + kHeartbeatMs;
}

// The socket's part of a pass; false when the pass ends here.
bool Service(Loop &loop, uint64_t now) {
    int status = loop.socket->status.load();
    if (status < 0) {
        Disconnect(loop, now);
        return false;
    }
    // Status 1 means the websocket handshake is done. The sign-in goes out once per socket and
    // restarts the clock.
    if (status == 1 && !loop.authSent) {
        SendAuthenticate(loop);
        loop.authSent = true;
        loop.authAt = now;
        if (loop.diagnostics)
            Port_Log(LogArea::Platform, LogLevel::Debug, LogStream::Err,
                     "krv: Cloudflare socket authentication queued\n");
    }
    if (loop.authSent) ReadMessages(loop);
    // Signed in at 1000 ms, the socket is given up once the time passes 13000 without "krv.ready".
    if (loop.authSent && !loop.ready && loop.authAt + kReadyTimeoutMs < now) {
        Disconnect(loop, now);
        return false;
    }
    if (loop.ready) {
        if (now >= loop.heartbeat) {
            loop.socket->text("ping");
            loop.heartbeat = now + kHeartbeatMs;
        }
        // Renews the token on the open socket, which stays ready meanwhile; if the renewal fails,
        // the link is given up.
        if (now >= krvsignal::identity(kIdentityWorker).renewAt) {
            if (!krvsignal::cloudAuthenticate()) {
                loop.identityReady = false;
                Disconnect(loop, now);
                return false;
            }
            SendAuthenticate(loop);
            loop.heartbeat = now + kHeartbeatMs;
        }
    }
    return true;
}

// Runs one round with a single time value: open, serve the socket, check time-outs, dispatch.
// False means the link was dropped, and the caller starts the next round without waiting.
bool Pass(Loop &loop, int &wait) {
    uint64_t now = krvsignal::Now();
    wait = kIdleWaitMs;
    // Unanswered commands or an active online menu keep the connection wanted even if nothing else
    // asks for it. This governs opening only; an open socket is not closed when it turns false.
    bool wanted = loop.onlineMenu || !loop.pending.empty() || krvsignal::ThreadWanted();
    krvsignal::ThreadTakeReleased();
    if (wanted && !loop.socket && now >= loop.retry) Open(loop, now);
    if (loop.socket && !Service(loop, now)) return false;
    for (const auto &[key, sent] : loop.pending)
        if (sent.at + kReplyTimeoutMs < now) {
            Disconnect(loop, now);
            return false;
        }
    wait = Dispatch(loop, now);
    return true;
}

}  // namespace

namespace krvsignal {

// Thread entry: reads the switches and the host once, then runs passes until asked to quit. A
// changed setting therefore takes effect only at the next start.
int cloudEntry(void *) {
    Loop loop;
    loop.diagnostics = Port_GetEnv(Sw::SignalDiagnostics) != nullptr;
    loop.forceHttp = Port_GetEnv(Sw::SignalHttpsOnly) != nullptr;
    loop.host = krvonline::WorkerHost();
    loop.base = krvonline::BaseUrl(loop.host);
    {
        std::lock_guard<std::mutex> guard(viewLock);
        view = WorkerView{};
    }
    while (!ThreadQuit()) {
        int wait = 0;
        bool whole = Pass(loop, wait);
        {
            std::lock_guard<std::mutex> guard(viewLock);
            // Publishes a copy under the lock; the pass count continues from the previous view.
            view = WorkerView{loop.socket != nullptr, loop.ready, loop.retry, loop.httpOnlyUntil, loop.failures,
                              static_cast<unsigned>(loop.pending.size()), view.passes + 1};
        }
        if (whole) ThreadWait(wait);
    }
    // The socket's worker is joined here before the thread ends. Commands still awaiting replies
    // are then discarded without an answer.
    loop.socket.reset();
    SetStatus(0);
    loop.pending.clear();
    {
        std::lock_guard<std::mutex> guard(viewLock);
        view = WorkerView{};
    }
    return 0;
}

WorkerView WorkerViewForTest() {
    std::lock_guard<std::mutex> guard(viewLock);
    return view;
}

// Feeds newline-separated messages to HandleMessage without opening a socket. Three pending
// commands are prepared, consumers 0 to 2 with serials 1 to 3, so that replies can match and reach
// Complete.
void WorkerEventsForFuzz(const uint8_t *data, size_t size) {
    Loop loop;
    loop.base = "https://127.0.0.1";
    for (int c = 0; c < kSearchConsumers + 1; c++) {
        Job job;
        job.consumer = c;
        job.serial = static_cast<uint32_t>(c + 1);
        job.op = c == 0 ? "queue" : "signal";
        job.args = Sj::object();
        job.session = Session(c);
        loop.pending[Key(c, job.serial)] = Sent{job, 0};
    }
    std::string_view all(reinterpret_cast<const char *>(data), size);
    while (!all.empty()) {
        size_t end = all.find('\n');
        // Without a further newline, end is npos and substr takes the whole rest, so a last
        // unterminated message is handled too.
        HandleMessage(loop, all.substr(0, end));
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
}

}  // namespace krvsignal
