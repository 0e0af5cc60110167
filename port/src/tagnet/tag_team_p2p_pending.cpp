// Placeholder of the peer-to-peer tag room until it is built: no room, so no descriptor.
#include "port/core/pending.h"
#include "port/tagnet/tag_team_p2p.h"

PENDING int TagPeer_Descriptor(char *, int) { return 0; }
