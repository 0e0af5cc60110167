// Shared helpers of the online rooms, ranked play and profiles: JSON readers, text copies, the
// clocks, the road to the signalling service and the two locks with their ordering check.
#include <SDL3/SDL.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>

#include "online/online_private.h"
#include "port/core/log.h"
#include "port/tagnet/tag_team_p2p.h"

namespace krvonline {
namespace {

// Backend JSON is read through type-checked helpers that turn a missing or mistyped member into an
// empty string, zero or false. Calls to the clocks and the signalling service first load an atomic
// function pointer and fall back to the real function when it is null. PeekSerial scans raw text
// with the Skip helpers, which all move one shared index forward. The two guards wrap one mutex
// apiece and set a thread-local flag, which the other guard's constructor tests before it locks.
std::atomic<uint64_t (*)()> sTicks{nullptr};
std::atomic<int64_t (*)()> sUnix{nullptr};
std::atomic<CommandFn> sCommand{nullptr};
std::atomic<ProjectFn> sProject{nullptr};
std::atomic<TagDescriptorFn> sTagDescriptor{nullptr};

// Neither mutex is recursive, so a thread must not build a second guard of the same kind while its
// first one lives.
std::mutex sDiscoveryLock;
std::mutex sRankedLock;
// These are per thread, so a guard can ask what the calling thread holds without touching the
// other mutex.
thread_local bool tHoldsDiscovery = false;
thread_local bool tHoldsRanked = false;
std::atomic<unsigned> sViolations{0};

void Violation(const char *asked) {
    sViolations++;
    Port_Log(LogArea::Platform, LogLevel::Error, LogStream::Err,
             "krv: online: %s asked for while the other online lock is held\n", asked);
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
    // The ranges are tested from the top down. 0xF5 and above fail here and get 1 from the next
    // line; continuation bytes and the overlong leads 0xC0 and 0xC1 fall through to the last
    // return.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::string Text(const Sj &value, const char *key) { return krvsignal::str(value, key); }

bool NumberIf(const Sj &value, const char *key, uint32_t &out) {
    // Cleared before any test, so Number can ignore the result and still return 0.
    out = 0;
    if (!value.is_object()) return false;
    auto it = value.find(key);
    if (it == value.end()) return false;
    // This test must come first: is_number_integer is also true for unsigned values, and one above
    // INT64_MAX would read as negative there. 4294967296 comes out as 4294967295.
    if (it->is_number_unsigned()) {
        uint64_t v = it->get<uint64_t>();
        out = v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
        return true;
    }
    // The parser stores non-negative integers as unsigned, so a non-negative value gets here only
    // from JSON built in code with signed numbers.
    if (it->is_number_integer()) {
        int64_t v = it->get<int64_t>();
        if (v < 0) return false;
        out = v > static_cast<int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(v);
        return true;
    }
    return false;
}

uint32_t Number(const Sj &value, const char *key) {
    uint32_t out = 0;
    NumberIf(value, key, out);
    return out;
}

bool Flag(const Sj &value, const char *key) {
    if (!value.is_object()) return false;
    auto it = value.find(key);
    return it != value.end() && it->is_boolean() && it->get<bool>();
}

// The replace handler matters because the default one throws on invalid UTF-8.
std::string Compact(const Sj &value) { return value.dump(-1, ' ', false, Sj::error_handler_t::replace); }

namespace {
bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void SkipSpace(std::string_view text, size_t &i) {
    while (i < text.size() && Space(text[i])) i++;
}

// Skips a string that starts at text[i] == '"'; false when it does not end. `escaped` tells
// whether it held a backslash.
bool SkipString(std::string_view text, size_t &i, bool &escaped) {
    escaped = false;
    for (i++; i < text.size(); i++) {
        if (text[i] == '\\') {
            escaped = true;
            // Steps over the escaped byte, so \" does not end the string. After a backslash at the
            // very end, i lies beyond the text, so callers must stop on false.
            i++;
        } else if (text[i] == '"') {
            i++;
            return true;
        }
    }
    return false;
}

// Skips one value. In valid JSON brackets pair up, so counting both kinds finds its end; what is
// not valid is refused by the parser later anyway.
bool SkipValue(std::string_view text, size_t &i) {
    bool escaped;
    if (i >= text.size()) return false;
    if (text[i] == '"') return SkipString(text, i, escaped);
    if (text[i] == '{' || text[i] == '[') {
        int depth = 0;
        while (i < text.size()) {
            char c = text[i];
            // Strings are skipped whole, so a bracket inside one does not change the depth.
            if (c == '"') {
                if (!SkipString(text, i, escaped)) return false;
                continue;
            }
            if (c == '{' || c == '[') depth++;
            else if (c == '}' || c == ']') depth--;
            i++;
            if (depth == 0) return true;
        }
        return false;
    }
    size_t start = i;
    while (i < text.size() && !Space(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']') i++;
    // An empty value, as in {"a":,}, is refused here.
    return i > start;
}

// A number as Number reads it: a non-negative integer saturates at UINT32_MAX; one too large for
// 64 bits is a float to the parser, so 0, as are fractions, exponents and signs.
uint32_t SerialValue(std::string_view value) {
    uint64_t v = 0;
    if (value.empty()) return 0;
    for (char c : value) {
        if (c < '0' || c > '9') return 0;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying. With v at 1844674407370955161 a digit 5 still
        // fits and gives UINT64_MAX, while a digit 6 returns 0.
        if (v > (UINT64_MAX - digit) / 10) return 0;
        v = v * 10 + digit;
    }
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}
}  // namespace

// Walks the top-level members in order. `serial` may already hold a number when a later member
// makes the result false, so use it only on true.
bool PeekSerial(std::string_view text, uint32_t &serial) {
    serial = 0;
    size_t i = 0;
    SkipSpace(text, i);
    if (i >= text.size() || text[i] != '{') return false;
    i++;
    SkipSpace(text, i);
    if (i < text.size() && text[i] == '}') return true;
    while (i < text.size()) {
        if (text[i] != '"') return false;
        size_t keyStart = i + 1;
        bool escaped;
        // A key with a backslash could spell serial in escaped form, so the scan gives up and
        // leaves the message to the parser.
        if (!SkipString(text, i, escaped) || escaped) return false;
        // i is now behind the closing quote. In {"serial":7} keyStart is 2 and i is 9, so the key
        // has 9 - 2 - 1 = 6 characters.
        std::string_view key = text.substr(keyStart, i - keyStart - 1);
        SkipSpace(text, i);
        if (i >= text.size() || text[i] != ':') return false;
        i++;
        SkipSpace(text, i);
        size_t valueStart = i;
        if (!SkipValue(text, i)) return false;
        // The last of duplicate keys counts, as the parser keeps it.
        if (key == "serial") serial = SerialValue(text.substr(valueStart, i - valueStart));
        SkipSpace(text, i);
        // The scan ends at the object's closing brace; text behind it is not looked at.
        if (i < text.size() && text[i] == '}') return true;
        if (i >= text.size() || text[i] != ',') return false;
        i++;
        SkipSpace(text, i);
    }
    return false;
}

void CopyText(char *out, size_t capacity, std::string_view text) {
    if (!out || capacity == 0) return;
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = SequenceLength(c);
        // A lead byte whose sequence would run past the end is taken as one byte, which keeps
        // text[i + k] below in range.
        if (i + len > text.size()) len = 1;
        // One byte stays free for the terminator. With capacity 4, "ab" plus a two-byte character
        // stops after "ab", since 2 + 2 is more than 3.
        if (n + len > capacity - 1) break;
        if (len == 1) {
            out[n++] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
        } else {
            for (size_t k = 0; k < len; k++) out[n++] = text[i + k];
        }
        i += len;
    }
    out[n] = 0;
}

std::string Clean(std::string_view text, size_t limit) {
    // The extra byte is for the terminator, so `limit` counts text bytes alone.
    std::string out(limit + 1, '\0');
    CopyText(out.data(), out.size(), text);
    out.resize(strlen(out.c_str()));
    return out;
}

uint64_t Ticks() {
    // Loaded once, so the null test and the call use the same pointer even when another thread
    // replaces it in between.
    auto fn = sTicks.load();
    return fn ? fn() : SDL_GetTicks();
}

int64_t UnixSeconds() {
    auto fn = sUnix.load();
    return fn ? fn() : static_cast<int64_t>(time(nullptr));
}

void SetClocksForTest(uint64_t (*ticks)(), int64_t (*unixSeconds)()) {
    sTicks = ticks;
    sUnix = unixSeconds;
}

int Command(int consumer, unsigned serial, const char *op, const Sj &args) {
    // Held in a local because the pointer passed on is valid only until this function returns.
    std::string text = Compact(args);
    CommandFn fn = sCommand.load();
    return fn ? fn(consumer, serial, op, text.c_str()) : KrvSignal_Command(consumer, serial, op, text.c_str());
}

// Depends on the command replacement alone: a test that replaces just the project or the clocks
// still opens the real service.
int OpenService() { return sCommand.load() ? 1 : KrvSignal_Open(); }

void SetCommandForTest(CommandFn command) { sCommand = command; }

const char *Project() {
    ProjectFn fn = sProject.load();
    return fn ? fn() : KrvSignal_Project();
}

void SetProjectForTest(ProjectFn project) { sProject = project; }

int TagDescriptor(char *json, int capacity) {
    TagDescriptorFn fn = sTagDescriptor.load();
    return fn ? fn(json, capacity) : TagPeer_Descriptor(json, capacity);
}

void SetTagDescriptorForTest(TagDescriptorFn descriptor) { sTagDescriptor = descriptor; }

DiscoveryGuard::DiscoveryGuard() {
    // Tested before locking, so a wrong order is counted and logged even if the lock call then
    // blocks. The constructor goes on to take its lock either way.
    if (tHoldsRanked) Violation("the discovery lock");
    sDiscoveryLock.lock();
    tHoldsDiscovery = true;
}

DiscoveryGuard::~DiscoveryGuard() {
    tHoldsDiscovery = false;
    sDiscoveryLock.unlock();
}

RankedGuard::RankedGuard() {
    if (tHoldsDiscovery) Violation("the ranked lock");
    sRankedLock.lock();
    tHoldsRanked = true;
}

RankedGuard::~RankedGuard() {
    tHoldsRanked = false;
    sRankedLock.unlock();
}

unsigned LockOrderViolations() { return sViolations.load(); }

// The count is cleared last, so violations raised by the resets above do not carry over. This
// function does not itself put back replaced clocks or service functions.
void ResetForTest() {
    DiscoveryResetForTest();
    ProfileResetForTest();
    PresenceResetForTest();
    TagCardsResetForTest();
    sViolations = 0;
}

}  // namespace krvonline
