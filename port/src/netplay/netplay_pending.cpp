// Placeholders of the netplay session until it is built: no session, nothing tracked, nothing
// waited for.
#include <cstdio>
#include <cstring>

#include "common/exit_status.h"
#include "port/core/pending.h"
#include "port/core/settings.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_session.h"
#include "port/update/update.h"

PENDING void Port_SessionPoll() {}
PENDING void Port_LobbyAuto() {}

PENDING int Port_LobbyWantsScreen() { return 0; }
// The updater's own note while it blocks online play.
PENDING const char *Port_OnlineBlocked() { return Update_BlocksOnline() ? Update_OnlineNote() : nullptr; }

// No chat and no session figures yet.
PENDING int PortChat_Enabled() { return 0; }
// The choice is kept for when chat exists.
PENDING void PortChat_EnabledSet(int on) {
    Port_SettingSave("chat", on ? 1 : 0);
    Port_SettingsWrite();
}
PENDING int PortChat_Count() { return 0; }
PENDING int PortChat_Line(int, PortChatLine *) { return 0; }
PENDING int PortChat_Say(const char *) { return 0; }
PENDING int PortChat_Muted() { return 0; }
PENDING void PortChat_SetMuted(int) {}
PENDING int Port_LobbyRelayed() { return 0; }
