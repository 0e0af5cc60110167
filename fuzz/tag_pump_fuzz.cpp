// Records from a tag coordinator as the session's pump takes them, over either transport. Byte 0:
// bit 0 the plain TCP link (a socket pair; else the websocket rings), bit 1 the room starts in the
// fight (else in the lobby), bit 2 a paced transport notice comes first. Then steps: a byte below
// 0x80 is followed by one 512-byte record (zero-filled when short); over TCP it arrives in (b & 7) + 1
// pieces with a pump call after each, over the websocket it arrives (b & 0x3f) x 200 ms after
// 2 s ago, with a pump call when bit 6 is set. A byte from 0x80 moves the clocks by (b & 0x3f) x
// 250 ms and pumps. Properties after every pump call: a failed session is aborted with one reason,
// the error and chat lines are printable and bounded, the room code is the tag alphabet's, the
// round trip stays within its range, the sync log under 1 MiB, and only the two log kinds are
// written, in the logs folder.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/settings.h"
#include "port/tagnet/tag_team_net.h"
#include "port/tagnet/tag_team_ws.h"
#include "tag_pump_rooms.h"
#include "tagnet/tag_net_session.h"

namespace {

using tagpump::Record;
constexpr u64 kStartMs = 5000000;
constexpr long long kStartWall = 1700000000;

u64 sMs;
long long sWall;
u64 Ms() { return sMs; }
long long Wall() { return sWall; }
std::string sBase;
std::vector<Record> sLobby, sFight;
int sPeer = -1;

// The guest's view of the seed room, built once.
void BuildRooms() {
    static TagKernel k;
    tagpump::BuildRooms(k, &sLobby, &sFight);
    FUZZ_CHECK(k.room.phase == TT_FIGHT, "the seed room did not reach the fight");
}

bool Printable(const char *s, std::size_t size) {
    std::size_t n = strnlen(s, size);
    if (n >= size) return false;
    for (std::size_t i = 0; i < n; i++)
        if (static_cast<u8>(s[i]) < 32 || static_cast<u8>(s[i]) > 126) return false;
    return true;
}

void DrainPeer() {
    if (sPeer < 0) return;
    char sink[4096];
    while (recv(sPeer, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

void Poll() {
    Port_TagPoll();
    TagWs_DropSentForTest();
    DrainPeer();
    const TagNetState &s = TagNet_State();
    FUZZ_CHECK(!s.failed || s.state.phase == TT_ABORTED, "a failed session is not aborted");
    FUZZ_CHECK(Printable(s.error, sizeof s.error), "the error text is not printable");
    FUZZ_CHECK(s.chat_count >= 0 && s.chat_count <= kTagChatLines, "chat count %d", s.chat_count);
    for (int i = 0; i < s.chat_count; i++)
        FUZZ_CHECK(Printable(s.chat_lines[i], sizeof s.chat_lines[i]), "chat line %d is not printable", i);
    FUZZ_CHECK(!s.room_code[0] || TagNet_CodeValid(s.room_code), "room code outside the tag alphabet");
    FUZZ_CHECK(s.tag_ping >= -1 && s.tag_ping <= 9999, "round trip %d", s.tag_ping);
    FUZZ_CHECK(s.tag_sync_log_bytes <= kTagSyncLogMaxBytes, "sync log of %lld bytes", s.tag_sync_log_bytes);
    FUZZ_CHECK(s.received.seats == 0 || (s.received.seats >= 2 && s.received.seats <= kTtSeats), "ring of %d seats",
               s.received.seats);
    FUZZ_CHECK(s.tag_delay_margin >= 1 && s.tag_delay_margin <= 8, "delay margin %d", s.tag_delay_margin);
}

void Deliver(const u8 *rec, u8 step, bool tcp) {
    if (!tcp) {
        TagWs_ReceiveForTest(rec, sMs - 2000 + static_cast<u64>(step & 0x3f) * 200);
        if (step & 0x40) Poll();
        return;
    }
    const int pieces = (step & 7) + 1;
    int at = 0;
    for (int i = 1; i <= pieces; i++) {
        const int end = kTtwRecordBytes * i / pieces;
        if (end > at && send(sPeer, rec + at, static_cast<std::size_t>(end - at), MSG_NOSIGNAL) < 0) return;
        at = end;
        Poll();
    }
}

void CheckLogs() {
    std::error_code ec;
    for (const auto &e : std::filesystem::recursive_directory_iterator(sBase, ec)) {
        const std::string rel = e.path().string().substr(sBase.size());
        if (e.is_directory()) {
            FUZZ_CHECK(rel == "mko" || rel == "mko/logs", "folder %s", rel.c_str());
            continue;
        }
        const std::string name = e.path().filename().string();
        FUZZ_CHECK(e.path().parent_path().string() + "/" == sBase + "mko/logs/", "file %s", rel.c_str());
        FUZZ_CHECK(name.rfind("tag-transport-", 0) == 0 || name.rfind("tag-sync-", 0) == 0, "file %s", name.c_str());
    }
    std::filesystem::remove_all(sBase + "mko", ec);
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    setenv("QOR_SETTINGS", "", 1);
    unsetenv("KRV_RENDER_TEST");
    unsetenv("KRV_TAG_SERVER");
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    Port_LogSetLevel(LogLevel::Error);  // the notices' lines are built all the same
    sBase = Fuzz_TempDir("tag_pump") + "/";
    TagNet_SetLogBaseForTest(sBase.c_str());
    TagNet_SetClockForTest(Ms, Wall);
    BuildRooms();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (sLobby.empty()) FUZZ_INITIALIZE(nullptr, nullptr);
    if (size < 1) return 0;
    sMs = kStartMs;
    sWall = kStartWall;
    const u8 setup = data[0];
    const bool tcp = setup & 1;
    int fds[2] = {-1, -1};
    if (tcp) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
        TagNet_AttachSocketForTest(fds[0]);
        sPeer = fds[1];
    } else if (!TagNet_AttachRingsForTest("https://coordinator.example")) {
        return 0;
    }
    for (const Record &r : (setup & 2) ? sFight : sLobby) Deliver(r.data(), 0x40, tcp);
    if (setup & 4) {
        Record t = tagpump::Req(TTW_TRANSPORT, TagNet_State().state.epoch);
        t[ttw::kArg0] = 1;
        Ttw_Write(t.data() + ttw::kTransportProtocol, kTtwPacingProtocol);
        Ttw_Write(t.data() + ttw::kTransportEpoch, TagNet_State().state.epoch);
        Deliver(t.data(), 0x40, tcp);
    }
    std::size_t at = 1;
    while (at < size) {
        const u8 step = data[at++];
        if (step >= 0x80) {
            const u64 ms = static_cast<u64>(step & 0x3f) * 250;
            sMs += ms;
            sWall += static_cast<long long>(ms / 1000);
            Poll();
            continue;
        }
        u8 rec[kTtwRecordBytes] = {};
        const std::size_t n = size - at < sizeof rec ? size - at : sizeof rec;
        std::memcpy(rec, data + at, n);
        at += n;
        Deliver(rec, step, tcp);
    }
    Poll();
    TagNet_Close();
    if (fds[1] >= 0) close(fds[1]);
    sPeer = -1;
    CheckLogs();
    return 0;
}
