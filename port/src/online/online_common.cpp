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

std::atomic<uint64_t (*)()> sTicks{nullptr};
std::atomic<int64_t (*)()> sUnix{nullptr};
std::atomic<CommandFn> sCommand{nullptr};
std::atomic<ProjectFn> sProject{nullptr};
std::atomic<TagDescriptorFn> sTagDescriptor{nullptr};

std::mutex sDiscoveryLock;
std::mutex sRankedLock;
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
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::string Text(const Sj &value, const char *key) { return krvsignal::str(value, key); }

bool NumberIf(const Sj &value, const char *key, uint32_t &out) {
    out = 0;
    if (!value.is_object()) return false;
    auto it = value.find(key);
    if (it == value.end()) return false;
    if (it->is_number_unsigned()) {
        uint64_t v = it->get<uint64_t>();
        out = v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
        return true;
    }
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

std::string Compact(const Sj &value) { return value.dump(-1, ' ', false, Sj::error_handler_t::replace); }

void CopyText(char *out, size_t capacity, std::string_view text) {
    if (!out || capacity == 0) return;
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = SequenceLength(c);
        if (i + len > text.size()) len = 1;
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
    std::string out(limit + 1, '\0');
    CopyText(out.data(), out.size(), text);
    out.resize(strlen(out.c_str()));
    return out;
}

uint64_t Ticks() {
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
    std::string text = Compact(args);
    CommandFn fn = sCommand.load();
    return fn ? fn(consumer, serial, op, text.c_str()) : KrvSignal_Command(consumer, serial, op, text.c_str());
}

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

void ResetForTest() {
    DiscoveryResetForTest();
    ProfileResetForTest();
    PresenceResetForTest();
    TagCardsResetForTest();
    sViolations = 0;
}

}  // namespace krvonline
