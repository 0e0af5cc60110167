// The tag session's link to its room authority: connecting to the endpoint the player set, opening
// and joining rooms, and the room-opening preferences. The room as the screens and the battle see
// it is tag_team_net.h; the session's pump, Port_TagPoll, is declared there too.
#pragma once
#include <cstdint>

// The tag endpoint: KRV_TAG_SERVER when set and not empty, else the backend project's address.
const char *Port_TagEndpoint();
// Ends any session, then: "" or null an offline session (member 1); the backend project a peer
// room; "https://..." (tests: "http://127.0.0.1:<port>") the coordinator's websocket; "IPv4:port"
// plain TCP, to this computer only. 0 with the reason as the error text.
int Port_TagConnect(const char *server);
// Checks a six-character room code (lower case is accepted), connects to Port_TagEndpoint() and
// joins; 1 when no error text is set afterwards.
int Port_TagJoinCode(const char *code);
// Sends the join of room `code` (six characters) with the player's name and data content value.
void Port_TagJoin(const char *code, const char *name, std::uint64_t content);
// Opens a room of `size` a side (2..5), time choice `limit`, input delay `delay`, with the shared
// options from the settings; the listed variant also names the battle rules and the directory flag.
void Port_TagOpen(int size, int limit, int delay, const char *name, std::uint64_t content);
void Port_TagOpenWithRules(int size, int limit, int delay, const char *name, std::uint64_t content,
                           std::uint32_t rules);
void Port_TagOpenListedWithRules(int size, int limit, int delay, const char *name, std::uint64_t content,
                                 std::uint32_t rules, int listed);
// Room-opening preferences (kept across sessions): free-for-all and quick rooms; computer fill and
// its difficulty (0..4, else 2); the team sizes the host sends after the first lobby snapshot.
void Port_TagModeOptions(int free_for_all, int quick);
void Port_TagCPUOptions(int fill, int difficulty);
void Port_TagInitialTeams(int left, int right);
// The data fingerprint of tag rooms (the base data identity XOR the tag-mode constant, so tag rooms
// never match duel rooms); the identity's result (1 when available).
int Port_TagDataFingerprint(std::uint64_t *out);
// Ends a running Port_TagYield wait (the direct link's thread, when a record arrived).
void Port_TagIncomingWake();
