// The project pair's realtime channel: one ordered websocket to the active project's realtime
// service, the player's private inbox channel joined on it (channel protocol "1.0.0"), its
// heartbeat and token updates, and the broadcasts that become inbox events.
#include <algorithm>

#include "port/signal/identity.h"
#include "port/signal/supabase.h"
#include "signal/supabase_thread.h"

namespace krvsupa {
namespace {

using krvsignal::str;

constexpr uint64_t kBeatMs = 20000;
constexpr uint64_t kJoinTimeoutMs = 10000;
constexpr uint64_t kChannelPauseMs = 30000;  // after a join time-out or a refused renewal
constexpr int kMessagesPerRound = 128;
constexpr const char *kTopicPrefix = "realtime:krv:inbox:";

void EmitRooms(const char *event, const Sj &body) {
    for (int c = 0; c <= static_cast<int>(SignalConsumer::Voice); c++)
        krvsignal::emit(c, Sj{{"event", event}, {"body", body}});
}

// Every message: one compact JSON object, keys in ascending order (the JSON type keeps them so).
std::string Post(Thread &t, const char *event, const Sj &payload, const std::string &topic) {
    std::string ref = std::to_string(++t.serial);
    if (t.ws)
        t.ws->text(
            Sj{{"event", event}, {"join_ref", t.joinRef}, {"payload", payload}, {"ref", ref}, {"topic", topic}}.dump(
                -1, ' ', false, Sj::error_handler_t::replace));
    return ref;
}

void Join(Thread &t, uint64_t now) {
    const krvsignal::Identity &id = krvsignal::identity(t.activeProject);
    t.topic = kTopicPrefix + id.user;
    t.channelUser = id.user;
    t.channelToken = id.access;
    t.joinRef = std::to_string(t.serial + 1);
    Sj config{{"broadcast", {{"ack", false}, {"self", false}}},
              {"postgres_changes", Sj::array()},
              {"presence", {{"enabled", false}}},
              {"private", true}};
    Post(t, "phx_join", Sj{{"access_token", id.access}, {"config", config}}, t.topic);
    t.joinAt = now;
    t.nextBeat = now + kBeatMs;
}

void Broadcast(Thread &t, const std::string &event, const Sj &body) {
    if (event == "krv.signal") {
        std::string channel = str(body, "channel");
        int consumer = channel == "duel" ? 0 : channel == "tag" ? 1 : channel == "voice" ? 2 : -1;
        if (consumer >= 0) krvsignal::emit(consumer, Sj{{"event", "krv.signal"}, {"body", body}});
    } else if (event == "krv.room") {
        // The room goes to the tag room's search while it has one, else to the duel rooms.
        if (t.pinnedGeneration.empty()) RememberRoom(t, t.queued[1] ? 1 : 0, body);
        EmitRooms("krv.room", body);
    } else if (event == "krv.closed") {
        EmitRooms("krv.closed", body);
    }
}

}  // namespace

void Disconnect(Thread &t) {
    t.ws.reset();
    t.joined = false;
    t.joinAt = 0;
    t.reconnect = 0;
    krvsignal::SetStatus(0);
}

void HandleRealtime(Thread &t, bool binary, std::string_view text) {
    // Only the status tells of a frame the channel never sends; the channel itself stays.
    if (binary || text.size() > kSupaRealtimeFrameMax) {
        krvsignal::SetStatus(-1);
        return;
    }
    Sj message = krvsignal::parse(text);
    if (!message.is_object()) return;
    auto payloadIt = message.find("payload");
    if (payloadIt == message.end() || !payloadIt->is_object()) return;
    const Sj &payload = *payloadIt;
    std::string event = str(message, "event");
    if (event == "phx_reply") {
        if (t.joinAt == 0 || str(message, "ref") != t.joinRef || str(message, "topic") != t.topic) return;
        t.joined = str(payload, "status") == "ok";
        krvsignal::SetStatus(t.joined ? 1 : -1);
        if (!t.joined) return;
        t.failures = 0;
        EmitRooms("krv.ready", Sj::object());
        return;
    }
    if (event != "broadcast" || !t.joined || str(message, "topic") != t.topic) return;
    auto bodyIt = payload.find("payload");
    if (bodyIt == payload.end() || !bodyIt->is_object()) return;
    Broadcast(t, str(payload, "event"), *bodyIt);
}

void RealtimeStep(Thread &t, uint64_t now) {
    if (!krvsignal::RealtimeWish()) {
        if (t.ws) Disconnect(t);
        return;
    }
    if (!t.ws) {
        if (now < t.reconnect) return;
        if (!krvsignal::authenticate()) {
            krvsignal::SetStatus(-1);
            t.reconnect = now + Backoff(t.failures);
            return;
        }
        krvroute::Endpoint e = krvroute::endpoint(t.activeProject);
        // The publishable key is a client key: it may travel in the address.
        std::string url = e.url + "/realtime/v1/websocket?apikey=" + e.key + "&vsn=1.0.0";
        t.ws = std::make_unique<VoiceWs>(url, "", 0, "", true, krvsignal::wake, nullptr);
        t.joined = false;
        t.joinAt = 0;
        krvsignal::SetStatus(0);
    }
    if (t.ws->status.load() < 0) {
        Disconnect(t);
        krvsignal::SetStatus(-1);
        t.reconnect = now + Backoff(t.failures);
        // A failing project is checked against the route policy soon.
        t.nextPolicy = std::min(t.nextPolicy, now + kRouteRecheckSoonMs);
        return;
    }
    if (t.ws->status.load() == 1 && t.joinAt == 0) Join(t, now);
    VoiceWsMessage m;
    for (int i = 0; i < kMessagesPerRound && t.ws->read(m); i++)
        HandleRealtime(t, m.binary, std::string_view(reinterpret_cast<const char *>(m.bytes.data()), m.bytes.size()));
    if (t.ws->status.load() == 1 && t.joinAt != 0 && !t.joined && now > t.joinAt + kJoinTimeoutMs) {
        Disconnect(t);
        krvsignal::SetStatus(-1);
        t.reconnect = now + kChannelPauseMs;
        return;
    }
    if (!t.joined) return;
    if (now >= t.nextBeat) {
        Post(t, "heartbeat", Sj::object(), "phoenix");
        t.nextBeat = now + kBeatMs;
    }
    const krvsignal::Identity &id = krvsignal::identity(t.activeProject);
    if (now >= id.renewAt && !krvsignal::authenticate()) {
        Disconnect(t);
        krvsignal::SetStatus(-1);
        t.reconnect = now + kChannelPauseMs;
        return;
    }
    // A new account (its session was lost) has another inbox: the channel is joined again.
    if (id.user != t.channelUser) {
        Disconnect(t);
        return;
    }
    // A token renewed here or by a remote call (after a refused one) reaches the channel too.
    if (id.access != t.channelToken) {
        t.channelToken = id.access;
        Post(t, "access_token", Sj{{"access_token", id.access}}, t.topic);
    }
}

}  // namespace krvsupa
