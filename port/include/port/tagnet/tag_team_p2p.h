// The peer-to-peer tag room: the room lives on one player's game (the host runs the authority),
// reached through the signalling service's tag inbox and WebRTC data channels. The tag session
// (tag_team_net) opens it when the tag endpoint is the backend project itself, feeds it the room's
// requests and reads snapshots and frames back.
#pragma once
#include <cstdint>

// 1 when the room's thread was started.
int TagPeer_Open();
void TagPeer_Close();
// 1 when the 512-byte request was queued; 0 when refused (no room, failed, or full).
int TagPeer_Send(const std::uint8_t *record);
// The oldest record from the room and its arrival (SDL ticks, ms; `at` may be null): 1; 0 none;
// -1 none and the room failed.
int TagPeer_Read(std::uint8_t *record, std::uint64_t *at);
// 0 running, negative failed.
int TagPeer_Status();
// The failure's text, or null.
const char *TagPeer_Error();
// The round trip to the room in ms, -1 unknown.
int TagPeer_Ping();
// The room descriptor (JSON text): 1 when it is not empty and fits into `capacity` with its
// terminator (then copied), else 0.
int TagPeer_Descriptor(char *json, int capacity);
