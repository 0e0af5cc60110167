// What the modules of the online rooms, ranked play and profiles share: the JSON readers of
// backend replies, the text copy that keeps control bytes off screens and logs, the clocks, the
// two locks and the owners of consumer 4's replies, and the road to the signalling service.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "port/online/profile_card.h"
#include "port/signal/signal.h"

namespace krvonline {

// ---- JSON readers (every reply body of these modules goes through them) ----
// A string member, or "" when missing or not a string.
std::string Text(const Sj &value, const char *key);
// A non-negative integer member as an unsigned 32-bit number (larger values saturate), else 0.
uint32_t Number(const Sj &value, const char *key);
// The same, telling whether the member was such a number.
bool NumberIf(const Sj &value, const char *key, uint32_t &out);
// A boolean member, else false.
bool Flag(const Sj &value, const char *key);
// Compact JSON text, objects in ascending key order, invalid UTF-8 replaced by U+FFFD.
std::string Compact(const Sj &value);
// The "serial" of a message's top-level object as Number would read it, found without parsing
// the rest: false when the text is not that simple (escaped keys, not an object, cut short), and
// the message must then be parsed to know.
bool PeekSerial(std::string_view text, uint32_t &serial);

// ---- text ----
// Copies `text` into `out` (capacity bytes, always NUL-terminated when capacity > 0): control
// bytes become '?', and a cut never splits a UTF-8 sequence. Backend text is data: it reaches
// screens and logs only through this copy (or Clean) and only as a "%s" argument.
void CopyText(char *out, size_t capacity, std::string_view text);
// The same for a log line: at most `limit` bytes.
std::string Clean(std::string_view text, size_t limit = 64);

// ---- clocks ----
// Milliseconds of the tick clock, and Unix seconds; tests replace them (null: the real ones).
uint64_t Ticks();
int64_t UnixSeconds();
void SetClocksForTest(uint64_t (*ticks)(), int64_t (*unixSeconds)());

// ---- the signalling service ----
// KrvSignal_Command, unless a test or fuzz target set its own (then nothing opens the service).
int Command(int consumer, unsigned serial, const char *op, const Sj &args);
int OpenService();
// The backend project text (KrvSignal_Project) and the tag room's descriptor (TagPeer_Descriptor).
const char *Project();
int TagDescriptor(char *json, int capacity);
// Tests: replace the service's command, project and tag descriptor (null: the real ones).
using CommandFn = int (*)(int consumer, unsigned serial, const char *op, const char *args);
using ProjectFn = const char *(*)();
using TagDescriptorFn = int (*)(char *json, int capacity);
void SetCommandForTest(CommandFn command);
void SetProjectForTest(ProjectFn project);
void SetTagDescriptorForTest(TagDescriptorFn descriptor);
// The backend in use is the worker API: the project's host is the worker host setting's, exactly
// (a host that only contains it, or a user part naming it, is another backend).
bool WorkerApiInUse();
// The host of a URL, lower case, without a user part or port ("" when it has none).
std::string UrlHost(std::string_view url);

// ---- locks ----
// `lock` guards the room discovery record, `rankedLock` everything read through consumer 4. No
// thread ever holds both: the guards count a violation (and log it) instead of waiting.
class DiscoveryGuard {
public:
    DiscoveryGuard();
    ~DiscoveryGuard();
    DiscoveryGuard(const DiscoveryGuard &) = delete;
    DiscoveryGuard &operator=(const DiscoveryGuard &) = delete;
};
class RankedGuard {
public:
    RankedGuard();
    ~RankedGuard();
    RankedGuard(const RankedGuard &) = delete;
    RankedGuard &operator=(const RankedGuard &) = delete;
};
// Tests: how often a thread asked for one lock while it held the other.
unsigned LockOrderViolations();

// ---- consumer 4 (all with rankedLock held) ----
// The next consumer-4 serial (from 800001).
uint32_t NextProfileSerial();
// Queues `op` on consumer 4 with the next serial: the serial when queued, else 0.
uint32_t ProfileRequest(const char *op, const Sj &args);
// Resets everything of another backend project when the project changed.
void ProfileRoute();
// Drains consumer 4's inbox, hands each reply to its owner, then checks deadlines.
void ProfilePump(uint64_t now);
// Decodes a card object of the backend.
KrvProfileCard ProfileCard(const Sj &card);

// The owners of consumer-4 replies, in the pump's order. Each Reply returns true when `serial`
// was its request (the body is then handled); Sweep runs once per pump after the inbox is empty;
// Reset forgets what belonged to the previous project.
// Whether any owner waits for `serial` (the pump parses only replies someone waits for).
bool ProfileWaits(uint32_t serial);
bool DirectoryWaits(uint32_t serial);
bool CardWaits(uint32_t serial);
bool NicknameWaits(uint32_t serial);
bool RankedWaits(uint32_t serial);
bool DirectoryReply(uint32_t serial, const Sj &body, uint64_t now);
void DirectorySweep(uint64_t now);
void DirectoryReset();
bool CardReply(uint32_t serial, const Sj &body);
void CardSweep(uint64_t now);
void CardReset();
bool NicknameReply(uint32_t serial, const Sj &body, uint64_t now);
void NicknameSweep(uint64_t now);
void NicknameReset();
bool RankedStatusReply(uint32_t serial, const Sj &body, uint64_t now);
bool RankedTopReply(uint32_t serial, const Sj &body, uint64_t now);
void RankedSweep(uint64_t now);
// `everything`: also the leaderboard rows and page (a backend switch keeps them).
void RankedReset(bool everything);

// Sends `op` on the card channel (the own card's one request at a time): false when a request is
// in flight or the command was not queued. The reply is a card reply.
bool CardChannelSend(const char *op, const Sj &args);
// The picture cache and the replay catalogue, its fetch and preview slots (profile_media.cpp,
// quelm_tube.cpp).
bool MediaWaits(uint32_t serial);
bool MediaReply(uint32_t serial, const Sj &body);
void MediaReset();
bool QuelmWaits(uint32_t serial);
// The fetch, the preview slots, the like and the list, in that order.
// (A preview's clip is moved out of the body.)
bool QuelmReply(uint32_t serial, Sj &body, uint64_t now);
void QuelmSweep(uint64_t now);
void QuelmReset();
// Preview slots stay over a backend switch; tests forget them.
void QuelmPreviewsResetForTest();
// Sends a picture upload or removal on the card channel: 1 when queued, 0 when a card request is
// in flight or the command was not queued. Takes rankedLock.
int profileMediaSubmit(const Sj &args);
// Pictures held by the cache (takes rankedLock).
size_t MediaCacheSizeForTest();

// The last ranked status said rock events are on (read by the discovery without rankedLock).
bool RankedRocksAvailable();
// The player's own card as last received: 1 when one is held. Takes rankedLock.
int OwnCard(KrvProfileCard *out);

// ---- tests ----
// Forgets every module's state (discovery, consumer 4, presence, the tag card cache).
void ResetForTest();
void DiscoveryResetForTest();
void ProfileResetForTest();
void PresenceResetForTest();
void TagCardsResetForTest();

// What the discovery holds beyond its status, for bounds checks.
struct DiscoveryView {
    bool on, waiting, refreshRoom, descriptor;
    int turnState;
    uint32_t init, reconcile, turnRequest;
    uint64_t admissionRetryAt, reconcileAt, leaseAt;
    unsigned admissionRetries;
    size_t addresses, announced, announcements, retryAt, earlySignals, localAddresses;
    std::string wire;
};
DiscoveryView DiscoveryViewForTest();

}  // namespace krvonline
