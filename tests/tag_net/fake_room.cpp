// The fake room: strong definitions of the exchange's room calls and of the online session's room
// answers (they replace the placeholders in this test binary only).
#include "fake_room.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "port/core/settings.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"

namespace {
FakeRoom sRoom;
int sFd[2] = {-1, -1};
int sEnd;  // which end of the pair this process's machine uses
constexpr int kMsg = 4 + 1 + kTagPacketBytes;

void Write(int fd, unsigned frame, int seat, const u8 *p) {
    u8 m[kMsg];
    std::memcpy(m, &frame, 4);
    m[4] = static_cast<u8>(seat);
    std::memcpy(m + 5, p, kTagPacketBytes);
    (void)!send(fd, m, kMsg, 0);
}

bool Read(int fd, unsigned *frame, int *seat, Packet *p) {
    u8 m[kMsg];
    if (recv(fd, m, kMsg, MSG_DONTWAIT) != kMsg) return false;
    std::memcpy(frame, m, 4);
    *seat = m[4];
    std::memcpy(p->data(), m + 5, kTagPacketBytes);
    return true;
}
}  // namespace

FakeRoom &Room() { return sRoom; }

void Room_Reset() {
    sRoom = FakeRoom{};
    for (int &fd : sFd)
        if (fd >= 0) close(fd), fd = -1;
    socketpair(AF_UNIX, SOCK_DGRAM, 0, sFd);
    sEnd = 0;
}

int Room_LocalFd() { return sFd[sEnd]; }
int Room_PeerFd() { return sFd[1 - sEnd]; }
void Room_UseEnd(int end) { sEnd = end; }

Packet Neutral() {
    Packet p{};
    p[4] = p[5] = 0x7F;
    return p;
}

void Peer_Send(unsigned frame, const Packet &p) { Write(Room_PeerFd(), frame, 1 - sRoom.seat, p.data()); }

std::vector<unsigned> Peer_Receive() {
    std::vector<unsigned> frames;
    unsigned f;
    int seat;
    Packet p;
    while (Read(Room_PeerFd(), &f, &seat, &p)) frames.push_back(f);
    return frames;
}

void Room_Drain() {
    unsigned f;
    int seat;
    Packet p;
    while (Read(Room_LocalFd(), &f, &seat, &p)) sRoom.inputs[f][seat] = p;
}
int TagSession_Phase() { return sRoom.phase; }
int TagSession_Host() { return sRoom.host; }
void TagSession_Command(int command, int, int) { sRoom.commands.push_back(command); }
int TagSession_AllLoaded() { return sRoom.allLoaded; }
int TagSession_AllArmed() { return sRoom.allArmed; }
int TagSession_Seat() { return sRoom.seat; }
int Port_TagDelay() { return sRoom.delay; }
int Port_TagSendInput(unsigned frame, const unsigned char *packet) {
    if (sRoom.linkDown) return 0;
    Packet p;
    std::memcpy(p.data(), packet, kTagPacketBytes);
    sRoom.sent.emplace_back(frame, p);
    if (sRoom.seat >= 0) sRoom.inputs[frame][sRoom.seat] = p;
    if (!sRoom.quietPeers) Write(Room_LocalFd(), frame, sRoom.seat, packet);  // nobody reads quiet peers' end
    return 1;
}
int Port_TagRollbackEnabled() { return sRoom.rollback; }
int Port_TagRollbackReplay() { return 0; }
void Port_TagRollbackReconcile(unsigned) {}
int Port_TagRollbackSkipSend(unsigned frame) {
    return std::find(sRoom.skipSend.begin(), sRoom.skipSend.end(), frame) != sRoom.skipSend.end();
}
void Port_TagRollbackSent(unsigned) {}
int Port_TagRollbackGet(unsigned frame, int permission, unsigned char *pads) {
    Room_Drain();
    sRoom.getPermissions.push_back(permission);
    auto it = sRoom.inputs.find(frame);
    // The room fills the frames before the first packets (those under the input delay) with neutral.
    const bool early = frame < static_cast<unsigned>(sRoom.delay) && sRoom.neutralStart;
    const bool both =
        early || (it != sRoom.inputs.end() && it->second.count(0) && (it->second.count(1) || sRoom.quietPeers));
    if (!both && !permission) return 0;
    for (int s = 0; s < kTagSeats; s++) {
        Packet p = Neutral();
        if (it != sRoom.inputs.end() && it->second.count(s)) p = it->second.at(s);
        std::memcpy(pads + s * kTagPacketBytes, p.data(), kTagPacketBytes);
    }
    if (!both) sRoom.unconfirmed = 1;
    return 1;
}
int Port_TagTakeFrame(unsigned char *) { return 0; }
void Port_TagRollbackFence(unsigned frame) {
    sRoom.fences++;
    sRoom.lastFence = frame;
}
int Port_TagRollbackUnconfirmed() { return sRoom.unconfirmed; }
void Port_TagRollbackStop() { sRoom.stopped++; }
void Port_TagHashActor(int, int, int, int, int, int, int, int, int, int, int) {}
void Port_TagHash(unsigned frame, unsigned hash) { sRoom.hashes.emplace_back(frame, hash); }
unsigned Port_TagMenuMillis() { return sRoom.millis; }
const char *TagSession_Error() { return sRoom.error.c_str(); }
void TagSession_Close() { sRoom.closed++; }

void Room_TenSeats() {
    sRoom.capacity = 10;
    for (int a = 0; a < 10; a++) sRoom.team[a] = a < 5 ? 0 : 1;
}

// The configuration's questions.
int TagSession_Network() { return sRoom.network; }
int TagSession_RulesV2() { return sRoom.rulesV2; }
int TagSession_OfflineMode() { return sRoom.offlineMode; }
int TagSession_OfflineTraining() { return sRoom.training; }
int TagSession_FreeForAll() { return sRoom.freeForAll; }
int TagSession_Capacity() { return sRoom.capacity; }
int TagSession_Humans() { return sRoom.humans; }
int TagSession_Time() { return sRoom.time; }
int TagSession_Stage() { return sRoom.stage; }
int TagSession_Bgm() { return sRoom.bgm; }
unsigned TagSession_BattleRules() { return sRoom.battleRules; }
unsigned TagSession_Seed() { return sRoom.seed; }
static bool Seat(int s) { return s >= 0 && s < 10; }
int TagSession_Team(int s) { return Seat(s) ? sRoom.team[s] : 0; }
int TagSession_TeamCount(int t) {
    int n = 0;
    for (int s = 0; s < sRoom.capacity && s < 10; s++) n += sRoom.team[s] == t;
    return n;
}
int TagSession_Confirmed(int s) { return Seat(s) ? sRoom.confirmed[s] : 0; }
int TagSession_CPU(int s) { return Seat(s) ? sRoom.cpu[s] : 0; }
int TagSession_PlayerChara(int s) { return Seat(s) ? sRoom.chara[s] : -1; }
int TagSession_PlayerCostume(int) { return 0; }
int TagSession_Difficulty(int s) { return Seat(s) ? sRoom.difficulty[s] : 0; }
unsigned TagSession_ActorCombat(int s) { return Seat(s) ? sRoom.combat[s] : 51300; }
int TagSession_ActorHealth(int s, int rule[5]) {
    if (!Seat(s) || !sRoom.hasHealth[s]) return 0;
    std::memcpy(rule, sRoom.health[s], sizeof sRoom.health[s]);
    return 1;
}
int TagSession_Option(const char *key, int fallback) {
    const auto it = sRoom.options.find(key);
    return it != sRoom.options.end() ? it->second : Port_Setting(key, fallback);
}
int TagSession_PlayerItems(int s, unsigned short ids[8]) {
    if (!Seat(s) || !sRoom.hasItems[s]) return 0;
    std::memcpy(ids, sRoom.items[s], sizeof sRoom.items[s]);
    return 1;
}
void Port_TagRollbackReset() { sRoom.rollbackResets++; }
void Port_TagReplayAuditReset() { sRoom.auditResets++; }
