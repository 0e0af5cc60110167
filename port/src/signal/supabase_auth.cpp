// The project pair's anonymous sign-in: each installation signs up once per project and renews
// its session afterwards with the stored refresh token. Nothing here is logged: the caller turns
// a failure into its own handling, and no token may reach a log line.
#include <atomic>
#include <ctime>

#include "port/signal/backend_http.h"
#include "port/signal/identity.h"
#include "port/signal/supabase.h"
#include "signal/signal_thread.h"

namespace {

constexpr uint64_t kLongTokenSec = 3600;
constexpr uint64_t kShortTokenSec = 120;
constexpr uint64_t kRenewEarlySec = 60;
constexpr const char *kRenewPath = "/auth/v1/token?grant_type=refresh_token";
constexpr const char *kSignUpPath = "/auth/v1/signup";

std::atomic<uint64_t (*)()> wallOverride{nullptr};

// An answer's "error_code" naming a refresh token the service no longer takes (unknown, or
// already used by another copy that renewed first).
bool DeadRefresh(const Sj &answer) {
    std::string code = krvsignal::str(answer, "error_code");
    return code == "refresh_token_not_found" || code == "refresh_token_already_used";
}

bool Post(const char *path, const Sj &body, Sj &answer) {
    return krvsignal::http(path, body, false, answer, false, nullptr, nullptr);
}

Sj SignUpBody() { return Sj{{"data", {{"client", "Zarnoth"}}}}; }

}  // namespace

namespace krvsignal {

uint64_t WallSeconds() {
    auto fn = wallOverride.load();
    return fn ? fn() : static_cast<uint64_t>(time(nullptr));
}

void SetWallClockForTest(uint64_t (*now)()) { wallOverride = now; }

uint64_t RenewAfterMs(const Sj &answer) {
    if (!answer.is_object()) return kSupaRenewDefaultMs;
    auto it = answer.find("expires_in");
    if (it == answer.end() || !it->is_number_integer()) return kSupaRenewDefaultMs;
    if (!it->is_number_unsigned() && it->get<int64_t>() < 0) return kSupaRenewDefaultMs;
    uint64_t t = it->get<uint64_t>();
    if (t > kLongTokenSec) return kSupaRenewLongMs;
    if (t < kShortTokenSec) return kSupaRenewShortMs;
    return (t - kRenewEarlySec) * 1000;
}

bool ReadAuthAnswer(const Sj &answer, AuthAnswer &out) {
    if (!answer.is_object()) return false;
    std::string access = str(answer, "access_token");
    std::string refresh = str(answer, "refresh_token");
    auto userIt = answer.find("user");
    std::string user = userIt != answer.end() && userIt->is_object() ? str(*userIt, "id") : "";
    if (access.empty() || access.size() > kIdentityAccessMax) return false;
    if (refresh.empty() || refresh.size() > kIdentityRefreshMax) return false;
    if (user.size() != kIdentityUserLen) return false;
    out.access = std::move(access);
    out.refresh = std::move(refresh);
    out.user = std::move(user);
    out.renewMs = RenewAfterMs(answer);
    return true;
}

bool authenticate() {
    Identity &id = identity(projectIndex());
    if (!id.access.empty() && Now() < id.renewAt) return true;
    if (!identitySlot()) return false;
    Sj answer;
    bool renewing = !id.refresh.empty();
    bool ok = renewing ? Post(kRenewPath, Sj{{"refresh_token", id.refresh}}, answer)
                       : Post(kSignUpPath, SignUpBody(), answer);
    if (!ok) {
        // Only a refresh token the service has forgotten gives way to a new anonymous account;
        // any other failure keeps it for the next attempt.
        if (!renewing || !DeadRefresh(answer)) return false;
        id.refresh.clear();
        answer = Sj();
        if (!Post(kSignUpPath, SignUpBody(), answer)) return false;
    }
    AuthAnswer read;
    if (!ReadAuthAnswer(answer, read)) return false;
    id.access = std::move(read.access);
    id.refresh = std::move(read.refresh);
    id.user = std::move(read.user);
    id.renewAt = Now() + read.renewMs;
    saveIdentityFor(id);
    return true;
}

}  // namespace krvsignal
