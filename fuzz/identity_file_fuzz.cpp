// Online identity files: whatever the file holds, only a refresh token of at most 1,024
// characters and a user id of exactly 36 are taken, and what is taken writes back and reads
// again the same.
#include <string_view>

#include "fuzz_support.h"
#include "port/signal/identity.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    krvsignal::Identity id;
    krvsignal::readIdentityText(std::string_view(reinterpret_cast<const char *>(data), size), id);
    FUZZ_CHECK(id.refresh.size() <= kIdentityRefreshMax, "refresh of %zu", id.refresh.size());
    FUZZ_CHECK(id.user.empty() || id.user.size() == kIdentityUserLen, "user of %zu", id.user.size());
    FUZZ_CHECK(id.access.empty(), "an access token from a file");
    if (id.refresh.empty() && id.user.empty()) return 0;
    std::string text = Sj{{"refresh_token", id.refresh}, {"user_id", id.user}}.dump(
        -1, ' ', false, Sj::error_handler_t::replace);
    krvsignal::Identity again;
    krvsignal::readIdentityText(text, again);
    // A token with bytes that are not UTF-8 is written with replacements; the rest is kept.
    if (text.find("\xEF\xBF\xBD") == std::string::npos)
        FUZZ_CHECK(again.refresh == id.refresh && again.user == id.user, "round trip of %s", text.c_str());
    return 0;
}
