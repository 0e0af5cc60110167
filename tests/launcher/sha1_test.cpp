/*
 * Checks a SHA-1 implementation against known digests, taking each text once in a single call and
 * once in pieces of changing size.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "common/sha1.h"

namespace {
// The standard's examples, and sizes around the padding's block boundary, fed in uneven pieces.
TEST(Sha1, KnownDigestsWhateverThePieces) {
    // 55 bytes plus the marker byte and the 8-byte length just fill one 64-byte block; 64 bytes
    // push all the padding into a second.
    const std::pair<std::string, const char *> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {std::string(55, 'x'), "cef734ba81a024479e09eb5a75b6ddae62e6abf1"},
        {std::string(64, 'x'), "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
    };
    for (const auto &[text, digest] : cases) {
        EXPECT_EQ(Sha1_Of(text.data(), text.size()), digest) << text.size() << " bytes";
        Sha1 s;
        // Pieces run 1, 4, 13, 40, 24 and on; the + 1 keeps the step above 0.
        for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step * 3 % 97 + 1)
            Sha1_Add(s, text.data() + at, std::min(step, text.size() - at));
        EXPECT_EQ(Sha1_Hex(s), digest) << text.size() << " bytes in pieces";
    }
}
}  // namespace
