// The game of the self-update's whole-program runs (zarnoth_test_key_game): the game program with the
// tests' release key trusted before its main, so that it installs what the fake release service
// signs. Built with tests only; the game program itself never holds the key.
#include "port/update/update_net.h"
#include "support/release_test_key.h"

namespace {
[[maybe_unused]] const int sTrusted = updnet::TrustTestService(kReleaseTestKeyHex);
}  // namespace
