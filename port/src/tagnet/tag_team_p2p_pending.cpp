// Placeholders of the peer-to-peer tag room until it is built: no room can be opened, so nothing
// is queued, read or known.
#include "port/core/pending.h"
#include "port/tagnet/tag_team_p2p.h"

PENDING int TagPeer_Open() { return 0; }
PENDING void TagPeer_Close() {}
PENDING int TagPeer_Send(const std::uint8_t *) { return 0; }
PENDING int TagPeer_Read(std::uint8_t *, std::uint64_t *) { return 0; }
PENDING int TagPeer_Status() { return 0; }
PENDING const char *TagPeer_Error() { return nullptr; }
PENDING int TagPeer_Ping() { return -1; }
PENDING int TagPeer_Descriptor(char *, int) { return 0; }
