// A tag-team room for the exchange tests, in place of the room layer: two seats joined by a
// socket pair. This machine's packets go out on one end; the peer (a script in the test, or a
// second process) answers on the other, with whatever delays and losses the test plays.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "battle/flow/tag_online.h"

using Packet = std::array<u8, kTagPacketBytes>;

struct FakeRoom {
    int phase = 5, host = 0, seat = 0, delay = 2;
    int allLoaded = 0, allArmed = 0;
    int rollback = 0;    // Port_TagRollbackEnabled
    int linkDown = 0;    // Port_TagSendInput fails
    int unconfirmed = 0; // Port_TagRollbackUnconfirmed
    int neutralStart = 0;  // frames below the delay run on neutral packets
    int quietPeers = 0;    // every other seat's packet counts as a neutral one, confirmed; nothing goes out
    std::vector<unsigned> skipSend;  // frames Port_TagRollbackSkipSend names as re-runs
    unsigned millis = 0;
    std::string error = "peer left";
    // What the exchange did.
    std::vector<int> commands;
    std::vector<std::pair<unsigned, Packet>> sent;  // frame and packet of each send
    std::vector<std::pair<unsigned, unsigned>> hashes;
    std::vector<int> getPermissions;
    int closed = 0, stopped = 0, fences = 0, resumed = 0;
    unsigned lastFence = 0;
    // Confirmed packets by frame and seat (this machine's as sent, the peer's as received).
    std::map<unsigned, std::map<int, Packet>> inputs;
    // The room as the battle configuration reads it: a ready offline room of two seats unless a
    // test changes it (Room_TenSeats for the full 5:5 room).
    int network = 0, rulesV2 = 0, offlineMode = 0, training = 0, freeForAll = 0;
    int capacity = 2, humans = 1, time = 1, stage = 3, bgm = 7;
    unsigned battleRules = 0, seed = 0;
    int team[10] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    int confirmed[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int cpu[10] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int chara[10] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    int difficulty[10] = {};
    unsigned combat[10] = {51300, 51300, 51300, 51300, 51300, 51300, 51300, 51300, 51300, 51300};
    int hasHealth[10] = {};
    int health[10][5] = {};
    int hasItems[10] = {};
    unsigned short items[10][8] = {};
    int rollbackResets = 0, auditResets = 0;
    // The room's options by key; other keys answer as no online room does (the settings).
    std::map<std::string, int> options;
};
// The ten-seat room: five a side, this machine's player on seat 0, the rest computers.
void Room_TenSeats();

FakeRoom &Room();
// A new room and a fresh socket pair; seats 0 and 1 are occupied.
void Room_Reset();
// The peer end: sends the peer seat's packet for a frame / reads what this machine sent (frames).
void Peer_Send(unsigned frame, const Packet &p);
std::vector<unsigned> Peer_Receive();
// This machine's end: what the peer sent so far becomes its confirmed packets (each frame's take
// of the room does this first).
void Room_Drain();
// The file descriptors of the two ends (for a second process that plays the peer).
int Room_LocalFd();
int Room_PeerFd();
// The end of the pair this process plays (0 or 1; the other process takes the other end).
void Room_UseEnd(int end);
// Neutral packet for building test input.
Packet Neutral();
