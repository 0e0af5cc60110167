// Placeholders of the direct link until it is built: the library is never available, so no link
// starts, nothing is queued or read, and the route never becomes active.
#include "port/core/pending.h"
#include "port/tagnet/tag_team_direct.h"

PENDING bool TagDirect_Available() { return false; }
PENDING bool TagDirect_Session(const char *, const char *, const char *, std::uint32_t) { return false; }
PENDING void TagDirect_Close() {}
PENDING void TagDirect_State(const std::uint8_t *) {}
PENDING int TagDirect_Send(const std::uint8_t *) { return 0; }
PENDING int TagDirect_Read(std::uint8_t *, std::uint64_t *) { return 0; }
PENDING int TagDirect_Pending() { return 0; }
PENDING int TagDirect_Active() { return 0; }
PENDING int TagDirect_Host() { return 0; }
PENDING int TagDirect_Ping() { return -1; }
PENDING void TagDirect_RelayPing(int) {}
