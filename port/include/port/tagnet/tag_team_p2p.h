// The peer-to-peer tag room: the room lives on one player's game (the host runs the authority),
// reached through the signalling service's tag inbox and WebRTC data channels.
#pragma once

// The room descriptor (JSON text): 1 when it is not empty and fits into `capacity` with its
// terminator (then copied), else 0.
int TagPeer_Descriptor(char *json, int capacity);
