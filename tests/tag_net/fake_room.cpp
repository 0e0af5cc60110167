// The fake room: the exchange's room calls and the online session's room answers, installed as the
// session's stand-in by Room_Reset (tests that want the real session take it out again).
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
// -1 marks a closed end, so the first reset has nothing to close.
int sFd[2] = {-1, -1};
int sEnd;  // which end of the pair this process's machine uses
constexpr int kMsg = 4 + 1 + kTagPacketBytes;

// The frame goes out in host byte order, which is enough because both ends of the pair are on one
// machine.
void Write(int fd, unsigned frame, int seat, const u8 *p) {
    u8 m[kMsg];
    std::memcpy(m, &frame, 4);
    m[4] = static_cast<u8>(seat);
    std::memcpy(m + 5, p, kTagPacketBytes);
    (void)!send(fd, m, kMsg, 0);
}

// Never waits: an empty socket gives false, and that is what ends the loops in Peer_Receive and
// Room_Drain.
bool Read(int fd, unsigned *frame, int *seat, Packet *p) {
    u8 m[kMsg];
    if (recv(fd, m, kMsg, MSG_DONTWAIT) != kMsg) return false;
    std::memcpy(frame, m, 4);
    *seat = m[4];
    std::memcpy(p->data(), m + 5, kTagPacketBytes);
    return true;
}
}  // namespace

namespace {
// Declared ahead because Room_Reset needs the table's address, while the table can only follow the
// functions it lists.
extern const TagSessionStandIn kStandIn;
}  // namespace

FakeRoom &Room() { return sRoom; }

void Room_Reset() {
    sRoom = FakeRoom{};
    TagSession_StandInForTest(&kStandIn);
    // Closing the old pair drops packets still queued from an earlier test and keeps repeated
    // resets from using up descriptors.
    for (int &fd : sFd)
        if (fd >= 0) close(fd), fd = -1;
    // Datagrams keep message boundaries, so one recv in Read takes one whole message.
    socketpair(AF_UNIX, SOCK_DGRAM, 0, sFd);
    sEnd = 0;
}

int Room_LocalFd() { return sFd[sEnd]; }
int Room_PeerFd() { return sFd[1 - sEnd]; }
// Swaps what Room_LocalFd and Room_PeerFd return; the seat does not follow and is set separately
// through Room().
void Room_UseEnd(int end) { sEnd = end; }

Packet Neutral() {
    Packet p{};
    p[4] = p[5] = 0x7F;
    return p;
}

// Writing into the peer's end makes the packet arrive at the local one, where it waits for
// Room_Drain. The seat sum fits two seats only: 0 gives 1 and 1 gives 0.
void Peer_Send(unsigned frame, const Packet &p) { Write(Room_PeerFd(), frame, 1 - sRoom.seat, p.data()); }

// Empties the peer's end; frames come back in sending order, repeats included.
std::vector<unsigned> Peer_Receive() {
    std::vector<unsigned> frames;
    unsigned f;
    int seat;
    Packet p;
    while (Read(Room_PeerFd(), &f, &seat, &p)) frames.push_back(f);
    return frames;
}

// A later packet for the same frame and seat replaces the earlier one.
void Room_Drain() {
    unsigned f;
    int seat;
    Packet p;
    while (Read(Room_LocalFd(), &f, &seat, &p)) sRoom.inputs[f][seat] = p;
}
namespace {
int Phase() { return sRoom.phase; }
int Host() { return sRoom.host; }
void Command(int command, int, int) { sRoom.commands.push_back(command); }
int AllLoaded() { return sRoom.allLoaded; }
int AllArmed() { return sRoom.allArmed; }
int Seat() { return sRoom.seat; }
int Delay() { return sRoom.delay; }
int SendInput(unsigned frame, const unsigned char *packet) {
    // Fails before anything is recorded, so a refused send leaves no trace in `sent` or `inputs`.
    if (sRoom.linkDown) return 0;
    Packet p;
    std::memcpy(p.data(), packet, kTagPacketBytes);
    sRoom.sent.emplace_back(frame, p);
    // This machine's own packet is confirmed at once, without crossing the socket; with a seat
    // below 0 it is only listed as sent.
    if (sRoom.seat >= 0) sRoom.inputs[frame][sRoom.seat] = p;
    if (!sRoom.quietPeers) Write(Room_LocalFd(), frame, sRoom.seat, packet);  // nobody reads quiet peers' end
    return 1;
}
int RollbackEnabled() { return sRoom.rollback; }
int RollbackReplay() { return 0; }
void RollbackReconcile(unsigned) {}
int RollbackSkipSend(unsigned frame) {
    return std::find(sRoom.skipSend.begin(), sRoom.skipSend.end(), frame) != sRoom.skipSend.end();
}
void RollbackSent(unsigned) {}
int RollbackGet(unsigned frame, int permission, unsigned char *pads) {
    // Must come before the lookup, or a frame whose peer packet is already waiting in the socket
    // would count as incomplete.
    Room_Drain();
    sRoom.getPermissions.push_back(permission);
    auto it = sRoom.inputs.find(frame);
    // The room fills the frames before the first packets (those under the input delay) with neutral.
    const bool early = frame < static_cast<unsigned>(sRoom.delay) && sRoom.neutralStart;
    // With a delay of 2 and neutralStart set, frames 0 and 1 are complete without packets. Other
    // frames need seat 0's packet and, unless the peers are quiet, seat 1's.
    const bool both =
        early || (it != sRoom.inputs.end() && it->second.count(0) && (it->second.count(1) || sRoom.quietPeers));
    // Take frame 5 with only seat 0's packet: without permission the answer is 0 and `pads` stays
    // untouched; with it, seat 1 gets a neutral packet and the frame marks the room unconfirmed.
    if (!both && !permission) return 0;
    for (int s = 0; s < kTagSeats; s++) {
        Packet p = Neutral();
        if (it != sRoom.inputs.end() && it->second.count(s)) p = it->second.at(s);
        std::memcpy(pads + s * kTagPacketBytes, p.data(), kTagPacketBytes);
    }
    // Later complete frames do not clear this.
    if (!both) sRoom.unconfirmed = 1;
    return 1;
}
int TakeFrame(unsigned char *) { return 0; }
void RollbackFence(unsigned frame) {
    sRoom.fences++;
    sRoom.lastFence = frame;
}
int RollbackUnconfirmed(unsigned) { return sRoom.unconfirmed; }
void RollbackStop() { sRoom.stopped++; }
void HashActor(int, int, int, int, int, int, int, int, int, int, int) {}
void Hash(unsigned frame, unsigned hash) { sRoom.hashes.emplace_back(frame, hash); }
unsigned MenuMillis() { return sRoom.millis; }
const char *Error() { return sRoom.error.c_str(); }
void Close() { sRoom.closed++; }

// The configuration's questions.
int Network() { return sRoom.network; }
int RulesV2() { return sRoom.rulesV2; }
int OfflineMode() { return sRoom.offlineMode; }
int OfflineTraining() { return sRoom.training; }
int FreeForAll() { return sRoom.freeForAll; }
int Capacity() { return sRoom.capacity; }
int Humans() { return sRoom.humans; }
int Time() { return sRoom.time; }
int Stage() { return sRoom.stage; }
int Bgm() { return sRoom.bgm; }
unsigned BattleRules() { return sRoom.battleRules; }
unsigned Seed() { return sRoom.seed; }
// Checks the ten array slots, not the capacity, so seat 7 of a two-seat room still answers.
bool Valid(int s) { return s >= 0 && s < 10; }
int Team(int s) { return Valid(s) ? sRoom.team[s] : 0; }
// Counts seats below the capacity, confirmed or not: the default room has one per team.
int TeamCount(int t) {
    int n = 0;
    for (int s = 0; s < sRoom.capacity && s < 10; s++) n += sRoom.team[s] == t;
    return n;
}
int Confirmed(int s) { return Valid(s) ? sRoom.confirmed[s] : 0; }
int CPU(int s) { return Valid(s) ? sRoom.cpu[s] : 0; }
int PlayerChara(int s) { return Valid(s) ? sRoom.chara[s] : -1; }
int PlayerCostume(int) { return 0; }
int Difficulty(int s) { return Valid(s) ? sRoom.difficulty[s] : 0; }
unsigned ActorCombat(int s) { return Valid(s) ? sRoom.combat[s] : 51300; }
// Without a rule the answer is 0 and the caller's array keeps its contents.
int ActorHealth(int s, int rule[5]) {
    if (!Valid(s) || !sRoom.hasHealth[s]) return 0;
    std::memcpy(rule, sRoom.health[s], sizeof sRoom.health[s]);
    return 1;
}
int Option(const char *key, int fallback) {
    const auto it = sRoom.options.find(key);
    return it != sRoom.options.end() ? it->second : Port_Setting(key, fallback);
}
int PlayerItems(int s, unsigned short ids[8]) {
    if (!Valid(s) || !sRoom.hasItems[s]) return 0;
    std::memcpy(ids, sRoom.items[s], sizeof sRoom.items[s]);
    return 1;
}
void RollbackReset() { sRoom.rollbackResets++; }
void ReplayAuditReset() { sRoom.auditResets++; }

// Filled by member name, so the struct's order does not matter; a member not assigned here stays
// null.
const TagSessionStandIn kStandIn = [] {
    TagSessionStandIn r{};
    r.Phase = Phase;
    r.Host = Host;
    r.Command = Command;
    r.AllLoaded = AllLoaded;
    r.AllArmed = AllArmed;
    r.Seat = Seat;
    r.Error = Error;
    r.Close = Close;
    r.Network = Network;
    r.RulesV2 = RulesV2;
    r.OfflineMode = OfflineMode;
    r.OfflineTraining = OfflineTraining;
    r.FreeForAll = FreeForAll;
    r.Capacity = Capacity;
    r.Humans = Humans;
    r.Time = Time;
    r.Stage = Stage;
    r.Bgm = Bgm;
    r.BattleRules = BattleRules;
    r.Seed = Seed;
    r.Team = Team;
    r.TeamCount = TeamCount;
    r.Confirmed = Confirmed;
    r.CPU = CPU;
    r.PlayerChara = PlayerChara;
    r.PlayerCostume = PlayerCostume;
    r.Difficulty = Difficulty;
    r.ActorCombat = ActorCombat;
    r.ActorHealth = ActorHealth;
    r.Option = Option;
    r.PlayerItems = PlayerItems;
    r.Delay = Delay;
    r.SendInput = SendInput;
    r.TakeFrame = TakeFrame;
    r.RollbackReset = RollbackReset;
    r.RollbackEnabled = RollbackEnabled;
    r.RollbackReplay = RollbackReplay;
    r.RollbackStop = RollbackStop;
    r.RollbackSkipSend = RollbackSkipSend;
    r.RollbackSent = RollbackSent;
    r.RollbackUnconfirmed = RollbackUnconfirmed;
    r.RollbackFence = RollbackFence;
    r.RollbackReconcile = RollbackReconcile;
    r.RollbackGet = RollbackGet;
    r.HashActor = HashActor;
    r.Hash = Hash;
    r.ReplayAuditReset = ReplayAuditReset;
    r.MenuMillis = MenuMillis;
    return r;
}();
}  // namespace

// Call after Room_Reset, which brings back two seats and alternating teams.
void Room_TenSeats() {
    sRoom.capacity = 10;
    for (int a = 0; a < 10; a++) sRoom.team[a] = a < 5 ? 0 : 1;
}
