// The public half of the tests' release key pair (seed bytes 0x5a, loopkit::ReleaseSigner). Only
// test programs trust it (updnet::TrustTestService); tools/check-release-key.sh reads it from here
// to make sure that neither the game nor the setup program holds it.
#pragma once

inline constexpr const char *kReleaseTestKeyHex = "0d7550754e0800a5d237eef5826035766b9b3e5a15868a940ab289958788e3b0";
