// One end of the two-process peer-room run: a copy of this program sits in a folder of its own
// with the library stand-in in its lib/ folder. The host creates "KRV Room" and "KRV Inputs" and
// offers; descriptions and candidates travel over the pipe the test gives (one binary record
// each: kind, then two texts with their lengths). Once both channels are open each side sends
// 1,000 frames on each channel, then an end mark; then each pings the other and says goodbye.
// It checks what arrived and ends with status 0 when every check held.
//
// Usage: tag_rtc_peer host|guest <read fd> <write fd>
#include <fcntl.h>
#include <unistd.h>

#include <SDL3/SDL_loadso.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_timer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "port/tagnet/peer_rtc.h"

namespace {
constexpr const char *kGeneration = "01234567-89ab-cdef-0123-456789abcdef";
constexpr u32 kHostMember = 1;
constexpr u32 kGuestMember = 2;
constexpr u32 kEpoch = 3;
constexpr u32 kData = 101;  // a frame record
constexpr u32 kEndMark = 120;
constexpr u32 kBye = 121;
constexpr u32 kReady = 122;  // both of the sender's channels are open: datagrams to it arrive
constexpr int kFrames = 1000;
constexpr int kPerPass = 10;
constexpr int kStalledFrom = 500, kStalledTo = 510;  // the input channel reports a full buffer
constexpr int kStalledBytes = 70000;
constexpr int kLossEvery = 5;
constexpr u64 kGuardMs = 30000;
constexpr int kPassesMax = 200000;

int sIn = -1, sOut = -1;
std::string sPipeBuf;

bool WriteAll(const void *data, size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        ssize_t w = write(sOut, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void SendRecord(char kind, const std::string &a, const std::string &b) {
    u32 la = static_cast<u32>(a.size()), lb = static_cast<u32>(b.size());
    WriteAll(&kind, 1);
    WriteAll(&la, 4);
    WriteAll(a.data(), la);
    WriteAll(&lb, 4);
    WriteAll(b.data(), lb);
}

// One whole record from the pipe, when one has arrived.
bool TakeRecord(char *kind, std::string *a, std::string *b) {
    char buf[4096];
    for (ssize_t n; (n = read(sIn, buf, sizeof buf)) > 0;) sPipeBuf.append(buf, static_cast<size_t>(n));
    if (sPipeBuf.size() < 5) return false;
    u32 la, lb;
    memcpy(&la, sPipeBuf.data() + 1, 4);
    if (sPipeBuf.size() < 9 + la) return false;
    memcpy(&lb, sPipeBuf.data() + 5 + la, 4);
    if (sPipeBuf.size() < 9 + la + lb) return false;
    *kind = sPipeBuf[0];
    *a = sPipeBuf.substr(5, la);
    *b = sPipeBuf.substr(9 + la, lb);
    sPipeBuf.erase(0, 9 + la + lb);
    return true;
}

u32 Get32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
void Put32(u8 *p, u32 v) { memcpy(p, &v, 4); }

struct Run {
    bool host = false;
    RtcPeer *peer = nullptr;
    bool opened[2] = {};
    int nextReliable = 0;
    bool reliableInOrder = true;
    std::set<int> unreliable;
    int unreliableDuplicates = 0;
    bool peerEnded = false, peerBye = false, peerReady = false;
    int rejected = 0;
};
Run sRun;

void OnEvent(const RtcEvent &e, void *) {
    RtcPeer *peer = sRun.peer;
    const u64 now = SDL_GetTicks();
    switch (e.kind) {
    case RtcEventKind::Description: SendRecord('D', e.a, e.b); break;
    case RtcEventKind::Candidate: SendRecord('C', e.a, e.b); break;
    case RtcEventKind::RemoteChannel: PeerRtc_BindChannel(peer, e.dc); break;
    case RtcEventKind::Ended: PeerRtc_Ended(peer, now); break;
    case RtcEventKind::Opened:
        if (e.dc == peer->control.load()) sRun.opened[0] = true;
        if (e.dc == peer->input.load()) sRun.opened[1] = true;
        PeerRtc_ChannelOpened(peer, e.dc, now);
        break;
    case RtcEventKind::Message: {
        bool reliable = false;
        const u8 *payload = PeerFrame_Accept(RtcSide::Room, *peer, e, &reliable);
        if (!payload) {
            sRun.rejected++;
            break;
        }
        if (RoomPing_Handle(peer, payload, e.at)) break;
        const u32 command = Get32(payload + kPayloadCommandAt);
        const int seq = static_cast<int>(Get32(payload + kPayloadArgAt));
        if (command == kEndMark && reliable) sRun.peerEnded = true;
        else if (command == kBye && reliable) sRun.peerBye = true;
        else if (command == kReady && reliable) sRun.peerReady = true;
        else if (command == kData && reliable) {
            if (seq != sRun.nextReliable) sRun.reliableInOrder = false;
            sRun.nextReliable = seq + 1;
        } else if (command == kData) {
            if (!sRun.unreliable.insert(seq).second) sRun.unreliableDuplicates++;
        }
        break;
    }
    }
}

void SendData(u32 command, int seq, bool reliable, bool *sent) {
    u8 payload[kPeerPayloadBytes] = {};
    Put32(payload, kPayloadLead);
    Put32(payload + kPayloadCommandAt, command);
    Put32(payload + kPayloadEpochAt, kEpoch);
    Put32(payload + kPayloadArgAt, static_cast<u32>(seq));
    const bool ok = PeerRtc_Send(sRun.peer, payload, reliable);
    if (sent) *sent = ok;
}
}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) return 2;
    sRun.host = strcmp(argv[1], "host") == 0;
    sIn = atoi(argv[2]);
    sOut = atoi(argv[3]);
    fcntl(sIn, F_SETFL, fcntl(sIn, F_GETFL) | O_NONBLOCK);
    const char *role = sRun.host ? "host" : "guest";

    if (!PeerRtc_Load(RtcSide::Room)) {
        fprintf(stderr, "rtc peer %s: the library in lib/ did not bind\n", role);
        return 3;
    }
    // The stand-in's own control of a channel's buffered amount, from the same library.
    std::string lib = std::string(SDL_GetBasePath()) + "lib/libdatachannel.so";
    SDL_SharedObject *self = SDL_LoadObject(lib.c_str());
    auto setBuffered = self ? reinterpret_cast<int (*)(int, int)>(SDL_LoadFunction(self, "fakeDataChannelSetBuffered"))
                            : nullptr;
    if (!setBuffered) return 3;

    PeerRtc_Start(RtcSide::Room);
    RtcSession &s = PeerRtc_Session(RtcSide::Room);
    PeerFrame_RoomWords(kGeneration, &s.words);
    s.self = sRun.host ? kHostMember : kGuestMember;
    s.host = sRun.host;
    s.epoch = kEpoch;
    sRun.peer = PeerRtc_Peer(RtcSide::Room, 0);
    const u64 start = SDL_GetTicks();
    if (PeerRtc_Connect(sRun.peer, sRun.host ? kGuestMember : kHostMember, {}, false, start) < 0) return 4;
    if (sRun.host) {
        if (PeerRtc_CreateChannel(sRun.peer, RtcChannelKind::Control) < 0 ||
            PeerRtc_CreateChannel(sRun.peer, RtcChannelKind::Input) < 0 || !PeerRtc_SetLocal(sRun.peer, "offer"))
            return 4;
    }

    int sentReliable = 0, nextSeq = 0, handed = 0;
    std::set<int> expected;  // the unreliable frames the stand-in passes on
    bool endSent = false, byeSent = false, readySent = false;
    u64 lastProbe = 0, byeAt = 0;
    for (int pass = 0; pass < kPassesMax && SDL_GetTicks() - start < kGuardMs; pass++) {
        char kind;
        std::string a, b;
        while (TakeRecord(&kind, &a, &b)) {
            if (kind == 'D') {
                PeerRtc_SetRemote(sRun.peer, b.c_str(), a.c_str());
                if (a == "offer") PeerRtc_SetLocal(sRun.peer, "answer");
            } else if (kind == 'C') {
                PeerRtc_AddRemoteCandidate(sRun.peer, a.c_str(), b.c_str());
            }
        }
        PeerRtc_Wait(RtcSide::Room, 1);
        PeerRtc_Drain(RtcSide::Room, OnEvent, nullptr);
        if (PeerRtc_Status(RtcSide::Room) != 0) break;
        if (!sRun.opened[0] || !sRun.opened[1]) continue;
        // A datagram that reaches the other copy before its input channel opened is dropped there:
        // the frames start once it says both of its channels are open.
        if (!readySent) SendData(kReady, 0, true, &readySent);
        if (!sRun.peerReady) continue;

        for (int i = 0; i < kPerPass && nextSeq < kFrames; i++, nextSeq++) {
            bool ok = false;
            SendData(kData, nextSeq, true, &ok);
            sentReliable += ok;
            const bool stalled = nextSeq >= kStalledFrom && nextSeq < kStalledTo;
            setBuffered(sRun.peer->input.load(), stalled ? kStalledBytes : 0);
            SendData(kData, nextSeq, false, &ok);
            if (ok == stalled) {
                fprintf(stderr, "rtc peer %s: frame %d %s\n", role, nextSeq, ok ? "sent over a full buffer" : "not sent");
                return 5;
            }
            if (ok && ++handed % kLossEvery != 0) expected.insert(nextSeq);
        }
        if (nextSeq == kFrames && !endSent) {
            SendData(kEndMark, 0, true, &endSent);
        }
        const u64 now = SDL_GetTicks();
        const bool pinged = sRun.host ? sRun.peer->measuredPing >= 0 : RoomPing_Ping() >= 0;
        if (endSent && sRun.peerEnded && !pinged && now - lastProbe >= 100) {
            RoomPing_Probe(now);
            lastProbe = now;
        }
        if (endSent && sRun.peerEnded && pinged && !byeSent) {
            SendData(kBye, 0, true, &byeSent);
            byeAt = now;
        }
        // Linger a little after both goodbyes so the other side's last pings are answered.
        if (byeSent && sRun.peerBye && now - byeAt > 200) break;
    }

    const int ping = sRun.host ? RoomPing_HostPing(SDL_GetTicks()) : RoomPing_Ping();
    const bool unreliableOk = sRun.unreliable == expected;
    printf("rtc peer %s: reliable=%d in_order=%d unreliable=%zu expected=%zu duplicates=%d rejected=%d ping=%d "
           "status=%d\n",
           role, sRun.nextReliable, sRun.reliableInOrder ? 1 : 0, sRun.unreliable.size(), expected.size(),
           sRun.unreliableDuplicates, sRun.rejected, ping, PeerRtc_Status(RtcSide::Room));
    fflush(stdout);
    PeerRtc_Close(sRun.peer);
    const bool ok = sRun.nextReliable == kFrames && sRun.reliableInOrder && sentReliable == kFrames &&
                    sRun.unreliableDuplicates == 0 && unreliableOk && sRun.rejected == 0 && ping >= 0;
    return ok ? 0 : 1;
}
