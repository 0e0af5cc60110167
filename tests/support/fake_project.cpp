// The fake backend project and route server (see fake_project.h). All state sits under one lock;
// realtime answers are pushed to the connection, which sends them between its reads.
#include "fake_project.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace loopkit {
namespace {
constexpr int kConnectionsMax = 512;
constexpr const char *kRpcPrefix = "/rest/v1/rpc/";
constexpr const char *kRoutePath = "/route.json";

// With no question mark, find gives npos and substr returns the whole path, so "/a?x=1" and "/a"
// both come out as "/a".
std::string Bare(const std::string &path) { return path.substr(0, path.find('?')); }

std::string Header(const Request &request, const char *name) {
    auto it = request.headers.find(name);
    return it == request.headers.end() ? "" : it->second;
}

// The prefix is matched exactly, capital B and one space. Anything else gives an empty token,
// which ByAccess refuses.
std::string Bearer(const Request &request) {
    std::string value = Header(request, "authorization");
    const std::string prefix = "Bearer ";
    return value.rfind(prefix, 0) == 0 ? value.substr(prefix.size()) : "";
}

// Callers pass bodies nobody has checked: a failed parse, a non-object, a missing key and a value
// that is not a string all come back as "".
std::string Text(const nlohmann::json &j, const char *key) {
    if (!j.is_object()) return "";
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

Reply Of(int status, const nlohmann::json &body) { return Reply{status, body.dump()}; }
}  // namespace

FakeProject::FakeProject(const TestPki *tls, int index) : index_(index) {
    server_ = std::make_unique<LoopServer>(LoopServer::Kind::Mixed, tls);
    server_->SetConnectionsMax(kConnectionsMax);
    server_->SetHandler([this](const Request &r) { return Http(r); });
    server_->SetWsHandler([this](int conn, const WsMessage &m) { Ws(conn, m); });
}

// The server's threads call back into this object (and through server_): they end before either
// goes.
FakeProject::~FakeProject() {
    // Stop comes before reset because reset clears the pointer before it destroys the server, and
    // a handler still running then would reach through a null server_.
    if (server_) server_->Stop();
    server_.reset();
}

std::string FakeProject::Host() const { return "https://127.0.0.1:" + std::to_string(server_->Port()); }

std::string FakeProject::Key() const {
    // A publishable key's form: the prefix and 31 letters, digits, underscores or hyphens.
    return std::string("krv_pub_") + (index_ ? "secondary" : "primary") + std::string(index_ ? 22 : 24, 'k');
}

// The first group tells the projects apart and the last is n padded to 12 digits. User(3) of
// project 0 is 00000001-0000-4000-8000-000000000003; project 1 starts with 00000002. Numbers
// repeat after a million.
std::string FakeProject::User(int n) const {
    char id[64];
    snprintf(id, sizeof id, "0000000%d-0000-4000-8000-%012d", index_ == 1 ? 2 : 1, n % 1000000);
    return id;
}

// Applies to sessions issued from now on. A null leaves expires_in out of the answer; any other
// JSON value is sent as it stands, of whatever type.
void FakeProject::SetExpiresIn(Json seconds) {
    std::lock_guard<std::mutex> guard(lock_);
    expiresIn_ = std::move(seconds);
}

// The answer overrides the whole path, ahead of the key check, so it also meets requests with a
// wrong key. Count and Bodies still record the request, but Calls does not and the call hook does
// not run.
void FakeProject::SetPathAnswer(const std::string &path, int status, Json body) {
    std::lock_guard<std::mutex> guard(lock_);
    pathAnswers_[path] = {status, std::move(body)};
}

void FakeProject::ClearPathAnswer(const std::string &path) {
    std::lock_guard<std::mutex> guard(lock_);
    pathAnswers_.erase(path);
}

// The account has no access token yet, so the client has to refresh first. It also takes a number:
// after one AddSession on a new project the next signup becomes User(2).
void FakeProject::AddSession(const std::string &refresh, const std::string &user) {
    std::lock_guard<std::mutex> guard(lock_);
    accounts_.push_back({user, "", refresh});
}

// Refresh tokens stay good, so a client can recover through the token path. Channels already
// joined are left alone.
void FakeProject::ExpireAccess() {
    std::lock_guard<std::mutex> guard(lock_);
    for (Account &a : accounts_)
        if (!a.access.empty()) expired_.push_back(a.access);
}

// Operations of the ranked procedure are keyed with "ranked_" in front. An answer set for "signal"
// replaces the relay to the other accounts.
void FakeProject::SetAnswer(const std::string &op, int status, Json body) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_[op] = {status, std::move(body)};
}

void FakeProject::ClearAnswer(const std::string &op) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.erase(op);
}

void FakeProject::SetCallHook(std::function<void(const std::string &, const Json &)> hook) {
    std::lock_guard<std::mutex> guard(lock_);
    hook_ = std::move(hook);
}

void FakeProject::SetJoinMode(JoinMode mode) {
    std::lock_guard<std::mutex> guard(lock_);
    joinMode_ = mode;
}

void FakeProject::AnswerJoins(bool ok) {
    std::lock_guard<std::mutex> guard(lock_);
    for (HeldJoin &h : held_) {
        // The channel is entered and the reply pushed under one lock, so a broadcast cannot reach
        // the socket ahead of its join reply. Validity was settled when the join arrived and is
        // not judged again here.
        if (h.valid && ok) channels_[h.conn] = h.channel;
        h.reply["payload"]["status"] = h.valid && ok ? "ok" : "error";
        server_->Push(h.conn, WsMessage{h.reply.dump(), false});
    }
    held_.clear();
}

void FakeProject::Broadcast(const std::string &user, const std::string &event, const Json &body) {
    std::lock_guard<std::mutex> guard(lock_);
    BroadcastLocked(user, event, body);
}

// The caller must hold lock_. Http relays signals while holding it, and locking the mutex again on
// the same thread would deadlock.
void FakeProject::BroadcastLocked(const std::string &user, const std::string &event, const Json &body) {
    for (const auto &[conn, channel] : channels_) {
        if (channel.user != user) continue;
        Json message{{"event", "broadcast"},
                     {"payload", {{"event", event}, {"payload", body}, {"type", "broadcast"}}},
                     {"ref", nullptr},
                     {"topic", channel.topic}};
        server_->Push(conn, WsMessage{message.dump(), false});
    }
}

// Relies on websocket connections being numbered from 1 in step with the count from Sockets.
// Sockets that have not joined a channel are sent the message too.
void FakeProject::PushAll(const WsMessage &message) {
    int sockets = Sockets();
    for (int conn = 1; conn <= sockets; conn++) server_->Push(conn, message);
}

void FakeProject::DropSockets() {
    int sockets = Sockets();
    std::lock_guard<std::mutex> guard(lock_);
    for (int conn = 1; conn <= sockets; conn++) server_->Drop(conn);
    // Forgetting the channels keeps later broadcasts from aiming at dropped connections; a client
    // has to join again on its new socket.
    channels_.clear();
}

int FakeProject::Count(const std::string &path) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

std::vector<nlohmann::json> FakeProject::Bodies(const std::string &path) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = bodies_.find(path);
    return it == bodies_.end() ? std::vector<Json>{} : it->second;
}

std::vector<std::string> FakeProject::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

// Entry i belongs to entry i of Calls, as both lists grow together under the lock.
std::vector<nlohmann::json> FakeProject::CallArgs() const {
    std::lock_guard<std::mutex> guard(lock_);
    return callArgs_;
}

std::vector<FakeProject::Frame> FakeProject::Frames() const {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
}

// Counts websocket requests in the server's record, not open connections, and does not take lock_.
int FakeProject::Sockets() const {
    int n = 0;
    for (const Request &r : server_->Requests())
        if (Bare(r.path) == "/realtime/v1/websocket") n++;
    return n;
}

// Channels are keyed by connection, so a second successful join on a socket replaces the first and
// does not add to the count.
int FakeProject::JoinedChannels() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(channels_.size());
}

int FakeProject::Accounts() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(accounts_.size());
}

std::vector<std::string> FakeProject::Tokens() const {
    std::lock_guard<std::mutex> guard(lock_);
    return issued_;
}

// The caller holds lock_. Both tokens are replaced, so the account's earlier pair stops matching
// at once. The counter is shared by all accounts: the first session of project 0 gets p0-access-1
// and p0-refresh-1, the next one number 2, whoever it is for.
nlohmann::json FakeProject::Session(Account &account) {
    tokens_++;
    account.access = "p" + std::to_string(index_) + "-access-" + std::to_string(tokens_);
    account.refresh = "p" + std::to_string(index_) + "-refresh-" + std::to_string(tokens_);
    issued_.insert(issued_.end(), {account.access, account.refresh});
    Json answer{{"access_token", account.access},
                {"refresh_token", account.refresh},
                {"token_type", "bearer"},
                {"user", {{"id", account.user}}}};
    if (!expiresIn_.is_null()) answer["expires_in"] = expiresIn_;
    return answer;
}

FakeProject::Account *FakeProject::ByAccess(const std::string &token) {
    // Accounts without a session hold an empty access token, so an empty bearer must be turned
    // away before the search or it would match one of them.
    if (token.empty() || std::find(expired_.begin(), expired_.end(), token) != expired_.end()) return nullptr;
    for (Account &a : accounts_)
        if (a.access == token) return &a;
    return nullptr;
}

// Works in two locked stretches with the hook between them. The first records the request, checks
// key and token and works out the operation; the second picks the answer. State may change in
// between, so nothing found in the first is kept as a pointer.
Reply FakeProject::Http(const Request &request) {
    std::string path = Bare(request.path);
    // Parsing without exceptions turns a bad or empty body into a discarded value, which is still
    // recorded and which Text reads as having no fields.
    Json body = Json::parse(request.body, nullptr, false);
    std::string op;
    Json args;
    std::function<void(const std::string &, const Json &)> hook;
    {
        std::lock_guard<std::mutex> guard(lock_);
        counts_[path]++;
        bodies_[path].push_back(body);
        if (auto it = pathAnswers_.find(path); it != pathAnswers_.end()) return Of(it->second.first, it->second.second);
        if (Header(request, "apikey") != Key()) return Of(401, Json{{"message", "Invalid API key"}});
        if (path == "/auth/v1/signup") {
            accounts_.push_back({User(static_cast<int>(accounts_.size()) + 1), "", ""});
            return Of(200, Session(accounts_.back()));
        }
        if (path == "/auth/v1/token") {
            std::string refresh = Text(body, "refresh_token");
            // A refresh token works once, because Session overwrites it. Repeating the request
            // with the old one ends in the 400 below.
            for (Account &a : accounts_)
                if (!refresh.empty() && a.refresh == refresh) return Of(200, Session(a));
            return Of(400, Json{{"error_code", "refresh_token_not_found"}, {"msg", "Invalid Refresh Token"}});
        }
        if (path.rfind(kRpcPrefix, 0) != 0) return Of(404, Json{{"message", "not found"}});
        if (!ByAccess(Bearer(request))) return Of(401, Json{{"error", "AUTH_REQUIRED"}});
        std::string procedure = path.substr(strlen(kRpcPrefix));
        // This procedure takes its whole body as arguments, while the other two carry the
        // operation in p_op and the arguments in p_args.
        if (procedure == "krv_turn_credentials") {
            op = "turn_credentials";
            args = body;
        } else if (procedure == "krv_api" || procedure == "krv_ranked_api") {
            op = (procedure == "krv_ranked_api" ? "ranked_" : "") + Text(body, "p_op");
            args = body.is_object() && body.contains("p_args") ? body["p_args"] : Json();
        } else {
            return Of(404, Json{{"message", "no such function"}});
        }
        calls_.push_back(op);
        callArgs_.push_back(args);
        hook = hook_;
    }
    // Runs unlocked on the server's thread, so the hook may call this object's setters and block
    // without holding up other requests. An answer it sets for this operation is already used for
    // this call.
    if (hook) hook(op, args);
    std::lock_guard<std::mutex> guard(lock_);
    if (auto it = answers_.find(op); it != answers_.end()) return Of(it->second.first, it->second.second);
    if (op == "turn_credentials") return Of(404, Json{{"message", "no relay"}});
    if (op == "signal") {
        // Looked up afresh because the lock was released. If the token expired meanwhile, nothing
        // is relayed, yet the reply is still the plain success.
        Account *from = ByAccess(Bearer(request));
        Json relayed = args.is_object() ? args : Json::object();
        // Overwrites any "from" the caller sent, so receivers see the account that owns the token.
        relayed["from"] = from ? from->user : "";
        for (const Account &a : accounts_)
            if (from && a.user != from->user) BroadcastLocked(a.user, "krv.signal", relayed);
    }
    return Of(200, Json{{"ok", true}, {"op", op}});
}

// Echoes the client's references and topic so that it can match the reply to its request; fields
// it left out come back as null.
nlohmann::json FakeProject::JoinReply(const Json &message, bool ok) const {
    return Json{{"event", "phx_reply"},
                {"join_ref", message.value("join_ref", Json())},
                {"payload", {{"response", Json::object()}, {"status", ok ? "ok" : "error"}}},
                {"ref", message.value("ref", Json())},
                {"topic", message.value("topic", Json())}};
}

void FakeProject::Ws(int conn, const WsMessage &message) {
    std::lock_guard<std::mutex> guard(lock_);
    Json m = Json::parse(message.bytes, nullptr, false);
    // Recorded before any check, so Frames also shows binary and unparseable messages, the latter
    // as discarded values.
    frames_.push_back({conn, m});
    if (message.binary || !m.is_object()) return;
    std::string event = Text(m, "event");
    Json payload = m.value("payload", Json::object());
    if (event == "phx_join") {
        Account *account = ByAccess(Text(payload, "access_token"));
        std::string topic = Text(m, "topic");
        // A join needs a live access token, the topic belonging to that token's user and a config
        // with private set to true.
        bool valid = account && topic == Topic(account->user) && payload.is_object() &&
                     payload.value("config", Json::object()).value("private", false);
        Channel channel{topic, account ? account->user : ""};
        if (joinMode_ == JoinMode::Silent) {
            // The reply is stored as an error and AnswerJoins fills in the real status. Until then
            // the client hears nothing and gets no broadcasts through this join.
            held_.push_back({conn, JoinReply(m, false), channel, valid});
            return;
        }
        bool ok = valid && joinMode_ == JoinMode::Ok;
        if (ok) channels_[conn] = channel;
        server_->Push(conn, WsMessage{JoinReply(m, ok).dump(), false});
    } else if (event == "heartbeat" && Text(m, "topic") == "phoenix") {
        server_->Push(conn, WsMessage{JoinReply(m, true).dump(), false});
    }
}

FakeRoute::FakeRoute(const TestPki *tls) : server_(LoopServer::Kind::Http, tls) {
    server_.SetConnectionsMax(kConnectionsMax);
    // The route answers 404 until the first Publish.
    Withdraw();
}

std::string FakeRoute::Url() const { return server_.Url("https", kRoutePath); }

std::string FakeRoute::KeySetting() const {
    // The encoded length includes the closing zero: 32 key bytes make 44 characters, so the buffer
    // is 45.
    char text[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, signer_.pub, sizeof signer_.pub, sodium_base64_VARIANT_ORIGINAL);
    return text;
}

void FakeRoute::Publish(const Json &payload) { server_.SetReply(kRoutePath, Reply{200, Document(payload)}); }

void FakeRoute::Withdraw() { server_.SetReply(kRoutePath, Reply{404, R"({"message":"Not Found"})"}); }

int FakeRoute::Fetches() const {
    int n = 0;
    // Compares the full path, so a request with a query string is not counted.
    for (const Request &r : server_.Requests()) n += r.path == kRoutePath;
    return n;
}

}  // namespace loopkit
