// Consumer 4 of the signalling service: the one reader of its inbox (`profilePump`), which hands
// every reply to the request that asked for it, the serial counter its requests share, and the
// reset of all consumer-4 state when the backend project changes (`profileRoute`). Everything
// here runs with `rankedLock` held.
#include <string>
#include <vector>

#include "online/online_private.h"

namespace krvonline {
namespace {

constexpr uint32_t kProfileSerialBase = 800000;
// The largest reply (a replay-clip preview) with its envelope and the terminator.
constexpr size_t kReplyBuffer = kSignalLargeMessageMax + 1;
// The inbox holds 128 lines; the backend thread may add while we read, so one pump reads at most
// twice that many.
constexpr int kPumpReadsMax = 2 * kSignalInboxMax;

uint32_t sProfileSerial = kProfileSerialBase;
std::string sProfileProject;
bool sRouted = false;
std::vector<char> sReply;  // allocated on the first pump, kept for the process

void Dispatch(uint32_t serial, Sj &body, uint64_t now) {
    // Order of the owners: the replay-clip fetch, the preview slots, the catalogue like and list,
    // the directory, the picture cache, then the rest.
    if (QuelmReply(serial, body, now)) return;
    if (DirectoryReply(serial, body, now)) return;
    if (MediaReply(serial, body)) return;
    if (CardReply(serial, body)) return;
    if (NicknameReply(serial, body, now)) return;
    if (RankedStatusReply(serial, body, now)) return;
    RankedTopReply(serial, body, now);
}

}  // namespace

uint32_t NextProfileSerial() { return ++sProfileSerial; }

bool ProfileWaits(uint32_t serial) {
    return serial != 0 && (QuelmWaits(serial) || DirectoryWaits(serial) || MediaWaits(serial) || CardWaits(serial) ||
                           NicknameWaits(serial) || RankedWaits(serial));
}

uint32_t ProfileRequest(const char *op, const Sj &args) {
    uint32_t serial = NextProfileSerial();
    return Command(static_cast<int>(SignalConsumer::Profiles), serial, op, args) ? serial : 0;
}

void ProfileRoute() {
    const char *project = Project();
    std::string now = project ? project : "";
    if (sRouted && now == sProfileProject) return;
    sRouted = true;
    sProfileProject = now;
    CardReset();
    NicknameReset();
    DirectoryReset();
    RankedReset(false);
    MediaReset();
    QuelmReset();
}

void ProfilePump(uint64_t now) {
    if (sReply.empty()) sReply.resize(kReplyBuffer);
    for (int i = 0; i < kPumpReadsMax; i++) {
        int got = KrvSignal_Read(static_cast<int>(SignalConsumer::Profiles), sReply.data(), sReply.size());
        if (got == 0) break;
        if (got < 0) continue;  // too large: the service dropped it
        // A reply nobody waits for is dropped without parsing it (floods of stale replies).
        uint32_t peeked = 0;
        if (PeekSerial(sReply.data(), peeked) && !ProfileWaits(peeked)) continue;
        Sj message = krvsignal::parse(sReply.data());
        uint32_t serial = Number(message, "serial");
        if (serial == 0) continue;
        std::string project = Text(message, "project");
        if (!project.empty() && project != sProfileProject) continue;
        auto body = message.find("body");
        if (body == message.end() || !body->is_object()) continue;
        Dispatch(serial, *body, now);
    }
    QuelmSweep(now);
    DirectorySweep(now);
    RankedSweep(now);
    NicknameSweep(now);
    CardSweep(now);
}

void ProfileResetForTest() {
    RankedGuard guard;
    sProfileSerial = kProfileSerialBase;
    sProfileProject.clear();
    sRouted = false;
    CardReset();
    NicknameReset();
    DirectoryReset();
    RankedReset(true);
    MediaReset();
    QuelmReset();
    QuelmPreviewsResetForTest();
}

}  // namespace krvonline
