// The fake room: strong definitions of the room calls the exchange makes (they replace the
// placeholders in this test binary only).
#include "fake_room.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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
int Port_TagPhase() { return sRoom.phase; }
int Port_TagHost() { return sRoom.host; }
void Port_TagCommand(int command, int, int) { sRoom.commands.push_back(command); }
int Port_TagAllLoaded() { return sRoom.allLoaded; }
int Port_TagAllArmed() { return sRoom.allArmed; }
int Port_TagSeat() { return sRoom.seat; }
int Port_TagDelay() { return sRoom.delay; }
int Port_TagSendInput(unsigned frame, const unsigned char *packet) {
    if (sRoom.linkDown) return 0;
    Packet p;
    std::memcpy(p.data(), packet, kTagPacketBytes);
    sRoom.sent.emplace_back(frame, p);
    if (sRoom.seat >= 0) sRoom.inputs[frame][sRoom.seat] = p;
    Write(Room_LocalFd(), frame, sRoom.seat, packet);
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
    const bool both = early || (it != sRoom.inputs.end() && it->second.count(0) && it->second.count(1));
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
const char *Port_TagError() { return sRoom.error.c_str(); }
void Port_TagClose() { sRoom.closed++; }

void Room_TenSeats() {
    sRoom.capacity = 10;
    for (int a = 0; a < 10; a++) sRoom.team[a] = a < 5 ? 0 : 1;
}

// The configuration's questions.
int Port_TagNetwork() { return sRoom.network; }
int Port_TagRulesV2() { return sRoom.rulesV2; }
int Port_TagOfflineMode() { return sRoom.offlineMode; }
int Port_TagOfflineTraining() { return sRoom.training; }
int Port_TagFreeForAll() { return sRoom.freeForAll; }
int Port_TagCapacity() { return sRoom.capacity; }
int Port_TagHumans() { return sRoom.humans; }
int Port_TagTime() { return sRoom.time; }
int Port_TagStage() { return sRoom.stage; }
int Port_TagBgm() { return sRoom.bgm; }
unsigned Port_TagBattleRules() { return sRoom.battleRules; }
unsigned Port_TagSeed() { return sRoom.seed; }
static bool Seat(int s) { return s >= 0 && s < 10; }
int Port_TagTeam(int s) { return Seat(s) ? sRoom.team[s] : 0; }
int Port_TagTeamCount(int t) {
    int n = 0;
    for (int s = 0; s < sRoom.capacity && s < 10; s++) n += sRoom.team[s] == t;
    return n;
}
int Port_TagConfirmed(int s) { return Seat(s) ? sRoom.confirmed[s] : 0; }
int Port_TagCPU(int s) { return Seat(s) ? sRoom.cpu[s] : 0; }
int Port_TagPlayerChara(int s) { return Seat(s) ? sRoom.chara[s] : -1; }
int Port_TagPlayerCostume(int) { return 0; }
int Port_TagDifficulty(int s) { return Seat(s) ? sRoom.difficulty[s] : 0; }
unsigned Port_TagActorCombat(int s) { return Seat(s) ? sRoom.combat[s] : 51300; }
int Port_TagActorHealth(int s, int rule[5]) {
    if (!Seat(s) || !sRoom.hasHealth[s]) return 0;
    std::memcpy(rule, sRoom.health[s], sizeof sRoom.health[s]);
    return 1;
}
int Port_TagPlayerItems(int s, unsigned short ids[8]) {
    if (!Seat(s) || !sRoom.hasItems[s]) return 0;
    std::memcpy(ids, sRoom.items[s], sizeof sRoom.items[s]);
    return 1;
}
void Port_TagRollbackReset() { sRoom.rollbackResets++; }
void Port_TagReplayAuditReset() { sRoom.auditResets++; }
