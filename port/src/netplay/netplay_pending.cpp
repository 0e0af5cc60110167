// Placeholders of the netplay session until it is built: no session, nothing tracked, nothing
// waited for.
#include <cstdio>
#include <cstring>

#include "common/exit_status.h"
#include "port/console/console_pad.h"
#include "port/core/pending.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_session.h"

namespace {
u64 sNetWaitNs;  // stays 0: nothing waits for peers yet
}  // namespace

PENDING void Port_SessionPoll() {}
PENDING void Port_LobbyAuto() {}
PENDING int Port_NetActive() { return 0; }
PENDING int Port_NetSession() { return 0; }
PENDING int Port_NetWarp() { return 0; }
PENDING int Port_NetResim() { return 0; }
PENDING u32 Port_NetTick() { return 0; }
PENDING int Port_NetSpecSkip() { return 0; }
PENDING int Port_NetMe() { return 0; }
PENDING int Port_NetSpectating() { return 0; }
PENDING int Port_NetVoiceAlt() { return 0; }
PENDING int Port_NetSpeedMilli() { return 1000; }
PENDING void Port_NetBeginTick(u32) {}
PENDING void Port_NetInput(int, u8 *packet) { memcpy(packet, kPadNeutral, kPadPacketSize); }
PENDING void Port_TestSlow(int) {}
PENDING u64 &Port_NetWaitNs() { return sNetWaitNs; }

PENDING ExitStatus Match_SignTest() {
    fputs("qor: not implemented yet: Match_SignTest\n", stderr);
    return ExitStatus::NotImplemented;
}
PENDING int Port_NetItemsRestricted() { return 0; }
PENDING int Port_NetSideOptions(s32 *, s32 *) { return 0; }
PENDING int Port_NetView() { return -1; }
PENDING int Port_HudSwap() { return 0; }
PENDING int Port_NetRules(int *, int *, int *) { return 0; }
PENDING void Port_NetHudLatency(int out[2]) { out[0] = out[1] = -1; }
PENDING u32 Port_NetSeed() { return 0; }
PENDING int Port_NetLobbyOwnerSide() { return -1; }
PENDING int Port_NetRankedRequeueSupported() { return 0; }
PENDING void Port_NetRequestRankedRequeue() {}
PENDING void Port_NetRequestTournamentExit() {}
PENDING int Port_NetTournamentResult() { return 0; }
PENDING void Port_NetArrived() {}
PENDING int Port_NetFixedStart() { return 0; }
PENDING void Port_NetLeave() {}
PENDING int Port_LobbyWantsScreen() { return 0; }
PENDING int Port_NetLongBeamClash() { return 0; }

// No chat and no session figures yet.
PENDING int PortChat_Enabled() { return 0; }
PENDING int PortChat_Count() { return 0; }
PENDING int PortChat_Line(int, PortChatLine *) { return 0; }
PENDING int PortChat_Say(const char *) { return 0; }
PENDING int PortChat_Muted() { return 0; }
PENDING void PortChat_SetMuted(int) {}
PENDING int Port_NetName(int, char *out, int cap) {
    if (cap > 0) out[0] = 0;
    return 0;
}
PENDING int Port_NetStats(int *) { return 0; }
PENDING int Port_LobbyRelayed() { return 0; }
PENDING int Port_NetWatchers() { return 0; }
PENDING int Port_NetWatcher(int, char *out, int cap) { return Port_NetName(0, out, cap); }
