// The headless battles here stand on the battle tests' scripted neighbours (sequence, session and
// tag answers): the same source, compiled into this program.
#include "battle/fake_sequence.cpp"
