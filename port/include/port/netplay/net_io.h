// The netplay socket: one non-blocking UDP socket per process on the game thread, its hand-over
// slot, the route send and receive paths, hole punching, spectator knocking, and the calls the
// lobby and the connection set-up drive it with.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include "port/core/types.h"
#include "port/netplay/net_match.h"

// Traffic counters since the last report.
struct NetIoCounters {
    int out, outRelay, failed, bytesOut, in, inRelay, relayOwn;
};

int NetIo_Sock();
u32 NetIo_Version();
// Closes a handed-over and the current socket, opens a non-blocking UDP socket bound to `port`
// (0: any) on all interfaces; the bound port, or -1 with no socket.
int NetIo_Open(int port);
// The same on 127.0.0.1 only (loopback test runs).
int NetIo_OpenLoopback(int port);
void NetIo_Close();
// Route send: the lobby router first, else the socket or the relay. The bytes sent or -1.
int NetIo_Send(const void *buf, int n, const sockaddr_in *to);
// Sending to the peer: the loss, mute and added-latency test hooks, then route send.
int NetIo_SendToPeer(const void *buf, int n);
// Sends the datagrams the added-latency hook held back whose time has come.
void NetIo_SendDelayed();
// One receive: the length, or <= 0 when nothing is waiting.
int NetIo_Recv(void *pkt, int size, sockaddr_in *from);
int NetIo_Fingerprint(u64 *fp);
int NetIo_FingerprintKnown();
int NetIo_FingerprintRequired();
const char *NetIo_MyName();
void NetIo_WatchService();
void NetIo_Go(int role, const sockaddr_in *target, const sockaddr_in *alt, const sockaddr_in *knock,
              const sockaddr_in *knock2, u32 rules, int rollback, int delay);
void NetIo_End(int why, const char *note);
int NetIo_SessionMode();
int NetIo_SessionStarting();
int NetIo_Connected();
int NetIo_HostPunch(const sockaddr_in *from, const sockaddr_in *candidates, int count, int relay);

// Hands the current socket to the next session without closing it (the set-up's launch).
void NetIo_HandOverCurrent();
// Forgets every knock slot (a new room code search).
void NetIo_KnocksClear();
// 1 while a knock slot that started late (a relayed spectator's) is still knocking.
int NetIo_KnockDelayed();
// The socket kept for the next session (-1 none); taking it empties the slot.
int NetIo_TakeHandedOver();
void NetIo_HandOver(int sock);
// The session makes `sock` (handed over or its own) the netplay socket, closing another one.
void NetIo_Adopt(int sock);
// Takes a new generation of spectators' address texts ("address:port" knocked at once,
// "relay=address:port" a relay peer knocked from 3 s on, "seen=address" only permitted at the
// relay); each knock lasts 10 s. The same generation again changes nothing.
void NetIo_TakeWatchers(char (*texts)[kMatchWatcherText], int count, u32 generation);
// What NetIo_Go left for the session: the joiner's alternative target (port 0 when none) and the
// bound port to reuse (0 when none).
sockaddr_in NetIo_AltTarget();
int NetIo_ReusePort();
void NetIo_SetReusePort(int port);
// Sends a punch to every punch target (the host while it waits for its joiner).
void NetIo_PunchTargets();
// The first punch target (port 0 when none), and setting it (a session's QOR_NET_PUNCH).
sockaddr_in NetIo_PunchTarget();
void NetIo_SetPunchTarget(const sockaddr_in &to);
// The other side's fingerprint was heard: 1 when it matches or nothing is known here, 0 when the
// game data differ (logged once per distinct value, the set of logged values bounded).
int NetIo_FingerprintHeard(u64 theirs);
NetIoCounters NetIo_Counters();
// The socket's datagram calls, replaceable so that a benchmark can time the tick's own work apart
// from the kernel's (null puts back sendto/recvfrom).
using NetIoSendFn = ssize_t (*)(int, const void *, size_t, int, const sockaddr *, socklen_t);
using NetIoRecvFn = ssize_t (*)(int, void *, size_t, int, sockaddr *, socklen_t *);
void NetIo_SetDatagramsForBench(NetIoSendFn send, NetIoRecvFn recv);
// Forgets the socket, targets, knocks, firewall list and counters (tests only).
void NetIo_ResetForTest();
