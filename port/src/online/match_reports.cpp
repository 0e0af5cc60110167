// Match reports of unrated online battles: which fighters each side chose (at the fight's start)
// and who won, with a digest (when it is decided), sent on consumer 5 by the watcher's step until
// the backend recorded the latest revision. Only while the worker API is the backend. Under
// `lock`: the observers queue on the game thread, the watcher sends and reads replies.
#include <algorithm>
#include <cctype>
#include <deque>

#include "online/ranked_private.h"
#include "port/signal/online_settings.h"
#include "port/update/update_sign.h"

namespace krvonline {
namespace {

constexpr size_t kReportsMax = 16;
// The watcher numbers its own requests on the same consumer from 900001, while reports start at
// 1000001. A reply's serial therefore tells whose it is for the watcher's first 100000 sends.
constexpr uint32_t kSerialBase = 1000000;
constexpr uint64_t kLifeMs = 120000;
// A recorded report outlives kLifeMs because the outcome is attached to it later. Were it dropped
// after 120 s, a five-minute fight would find no report to finish.
constexpr uint64_t kRecordedKeepMs = 7200000;
constexpr uint64_t kUnansweredMs = 15000;
constexpr uint64_t kRefusedMs = 3000;
constexpr size_t kFightersMax = 10;
constexpr int64_t kCharacterMax = 511;

std::deque<CharacterReport> sReports;
uint32_t sSerial = kSerialBase;

CharacterReport *Find(const std::string &key) {
    for (CharacterReport &r : sReports)
        if (r.key == key) return &r;
    return nullptr;
}

// Outcome of result bits, or -1 when they decide nothing (none of bits 0 to 2, or aborted).
int Outcome(int bits) {
    // Examples: 1 and 5 give 0, 2 gives 1, 3 and 4 give 2, and 9 gives -1 because bit 3 overrides
    // the rest.
    if (!(bits & 7) || (bits & 8)) return -1;
    return (bits & 3) == 1 ? 0 : (bits & 3) == 2 ? 1 : 2;
}

}  // namespace

std::string Digest(std::string_view text) {
    char hex[65];
    UpdSha256_Hex(text.data(), text.size(), hex);
    return std::string(hex, 64);
}

std::string UrlHost(std::string_view url) {
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return "";
    std::string_view authority = url.substr(scheme + 3);
    // The path is cut off before the search for '@', since an '@' in a path or query would
    // otherwise be taken for the end of the user part.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    // A bracketed IPv6 host is full of colons, so it ends at the bracket and not at the first
    // colon. The brackets stay in the result.
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return "";
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    std::string out(host);
    for (char &c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

bool WorkerApiInUse() {
    const char *project = Project();
    if (!project) return false;
    const std::string host = UrlHost(project);
    // Only hosts are compared, so scheme, port and path may differ. The empty check keeps two URLs
    // without a readable host from counting as equal.
    return !host.empty() && host == UrlHost(BaseUrl(WorkerHost()));
}

bool ValidCharacters(const Sj &list) {
    if (!list.is_array() || list.size() > kFightersMax) return false;
    return std::all_of(list.begin(), list.end(), [](const Sj &c) {
        // Unsigned values are compared as unsigned, so a huge one cannot turn negative on
        // conversion. An empty list passes; the tag observer relies on that for side B of a
        // free-for-all.
        if (c.is_number_unsigned()) return c.get<uint64_t>() <= static_cast<uint64_t>(kCharacterMax);
        return c.is_number_integer() && c.get<int64_t>() >= 0 && c.get<int64_t>() <= kCharacterMax;
    });
}

void QueueCharacters(const Sj &args, uint64_t now) {
    if (!args.is_object() || !WorkerApiInUse()) return;
    const std::string key = Text(args, "match");
    CharacterReport *held = Find(key);
    if (!held) {
        // The oldest report makes room whether or not it was recorded; an outcome for it then
        // finds nothing to attach to.
        if (sReports.size() >= kReportsMax) sReports.pop_front();
        CharacterReport r;
        r.key = key;
        r.project = Project();
        r.args = args;
        r.expires = now + kLifeMs;
        sReports.push_back(std::move(r));
        EnsureMatchWatcher("KRV match reports");
        return;
    }
    // The first selection of a match and its first outcome are final.
    if (!args.contains("outcome") || held->args.contains("outcome")) return;
    held->args = args;
    // A new revision keeps the answer to the earlier send from acknowledging this one. Clearing
    // `next` makes it due at the next step, even with a request still in flight.
    held->revision++;
    held->acknowledged = false;
    held->next = 0;
    held->expires = now + kLifeMs;
}

void FinishCharacters(const std::string &key, int bits, uint64_t now) {
    const int outcome = Outcome(bits);
    if (outcome < 0) return;
    const CharacterReport *held = Find(key);
    if (!held || held->args.contains("outcome")) return;
    // The selection is copied so that the finished report carries fighters and outcome together.
    // It goes back through QueueCharacters under the same key, as a revision of the held report.
    Sj args = held->args;
    args["outcome"] = outcome;
    args["digest"] = Digest("KRV-ONLINE-V1|" + key + "|" + std::to_string(outcome));
    QueueCharacters(args, now);
}

void CharacterStep(uint64_t now) {
    const char *project = Project();
    for (CharacterReport &r : sReports) {
        if (r.acknowledged || now >= r.expires || !project || r.project != project || now < r.next) continue;
        // A resend gets a fresh serial, so a late answer to the earlier send no longer matches and
        // is ignored.
        r.request = ++sSerial;
        r.sentRevision = r.revision;
        r.pending = Command(static_cast<int>(SignalConsumer::RankedWatcher), r.request, "match_report", r.args) == 1;
        r.next = now + (r.pending ? kUnansweredMs : kRefusedMs);
    }
    std::erase_if(sReports, [&](const CharacterReport &r) { return now >= r.expires; });
}

bool CharacterReply(const Sj &message, uint64_t now) {
    const uint32_t serial = Number(message, "serial");
    if (serial == 0) return false;
    auto it = std::find_if(sReports.begin(), sReports.end(),
                           [&](const CharacterReport &r) { return r.pending && r.request == serial; });
    if (it == sReports.end()) return false;
    it->pending = false;
    it->next = now + kRefusedMs;
    auto body = message.find("body");
    if (body == message.end() || !body->is_object()) return true;
    const std::string state = Text(*body, "state");
    const std::string error = Text(*body, "error");
    // If the outcome was added after this send, the revisions differ: 'recorded' then covers only
    // the selection, and the report goes out again in 3 s.
    if (state == "recorded" && it->revision == it->sentRevision) {
        it->acknowledged = true;
        it->expires = now + kRecordedKeepMs;
    } else if (state == "characters_disputed" || error == "BAD_CHARACTERS" || error == "NOT_A_MEMBER" ||
               error == "NOT_A_PARTICIPANT") {
        // These answers are final. CharacterStep runs later in the same step with the same `now`,
        // so it skips the report and erases it.
        it->expires = now;
    }
    return true;
}

std::deque<CharacterReport> CharacterReportsForTest() { return sReports; }

void CharacterReportsResetForTest() {
    sReports.clear();
    sSerial = kSerialBase;
}

}  // namespace krvonline
