// Sign-in answers of a backend project: whatever the answer holds, a session is taken only with
// an access token of 1 to 8,192 bytes, a refresh token of 1 to 1,024 and a user id of exactly
// 36, and its renewal time is one of the intervals "expires_in" can give.
#include <string_view>

#include "fuzz_support.h"
#include "port/signal/identity.h"
#include "port/signal/supabase.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    Sj answer = krvsignal::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    uint64_t renew = krvsignal::RenewAfterMs(answer);
    FUZZ_CHECK(renew == kSupaRenewDefaultMs || (renew >= kSupaRenewShortMs && renew <= kSupaRenewLongMs),
               "renewal after %llu ms", static_cast<unsigned long long>(renew));
    krvsignal::AuthAnswer read;
    read.access = "untouched";
    if (!krvsignal::ReadAuthAnswer(answer, read)) {
        FUZZ_CHECK(read.access == "untouched" && read.refresh.empty() && read.user.empty(), "a refused answer wrote");
        return 0;
    }
    FUZZ_CHECK(!read.access.empty() && read.access.size() <= kIdentityAccessMax, "access of %zu", read.access.size());
    FUZZ_CHECK(!read.refresh.empty() && read.refresh.size() <= kIdentityRefreshMax, "refresh of %zu",
               read.refresh.size());
    FUZZ_CHECK(read.user.size() == kIdentityUserLen, "user of %zu", read.user.size());
    FUZZ_CHECK(read.renewMs == renew, "renewal %llu against %llu", static_cast<unsigned long long>(read.renewMs),
               static_cast<unsigned long long>(renew));
    return 0;
}
