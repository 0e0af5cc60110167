// The direct link of a coordinator room's fight: battle input between the players over WebRTC
// (its own thread), with the coordinator's taglink websocket as signalling and relay. The tag
// session (tag_team_net) starts it with the coordinator's ticket, hands it every snapshot and, while
// the direct route is active, sends and reads battle records through it.
#pragma once
#include <cstdint>

// True when the WebRTC library is bound.
bool TagDirect_Available();
// Starts a link for room `code` (six characters of the tag alphabet) with the ticket `cap` (64
// hexadecimal digits) as member `self`; false when nothing was started (bad arguments, no library,
// or this very link already running). Another link is closed first.
bool TagDirect_Session(const char *endpoint, const char *code, const char *cap, std::uint32_t self);
void TagDirect_Close();
// The room snapshot just received (512 bytes).
void TagDirect_State(const std::uint8_t *snapshot);
// 1 when the 512-byte request was queued; 0 when refused.
int TagDirect_Send(const std::uint8_t *record);
// The oldest frame from the link and its arrival (ms; may be null): 1; 0 when none.
int TagDirect_Read(std::uint8_t *record, std::uint64_t *arrived);
// Frames waiting; the link's state (negative failed), whether this player hosts it, its ping (ms,
// -1 unknown).
int TagDirect_Pending();
int TagDirect_Active();
int TagDirect_Host();
int TagDirect_Ping();
// The coordinator's round trip (ms, -1 unknown), reported on the link.
void TagDirect_RelayPing(int ms);
