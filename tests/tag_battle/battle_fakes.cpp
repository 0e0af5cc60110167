// The headless battles here stand on the battle tests' scripted neighbours (sequence, session and
// tag answers) and the exchange tests' online room: the same sources, compiled into this program.
#include "battle/fake_sequence.cpp"
#include "tag_net/fake_room.cpp"
