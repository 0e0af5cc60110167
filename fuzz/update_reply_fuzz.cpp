// The release service's latest-release reply: any bytes. The scanner must stay inside the text,
// and what it reads keeps its bounds: terminated strings within their buffers, an asset's digest
// empty or 64 characters, its size never negative, and no digest without an address.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "port/update/update_net.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);  // the sink's terminator
    const char *json = text.c_str();
    char tag[kUpdTagSize];
    if (updnet::js_string(updnet::js_get(json, "tag_name"), tag, sizeof tag))
        FUZZ_CHECK(strlen(tag) < sizeof tag, "tag of %zu bytes", strlen(tag));
    char small[5];
    if (updnet::js_string(updnet::js_get(json, "body"), small, sizeof small))
        FUZZ_CHECK(strlen(small) < sizeof small, "cut text of %zu bytes", strlen(small));
    for (const char *name : {"Zarnoth-linux-x64.zip", "Zarnoth-linux-x64.zip.sig"}) {
        UpdAsset a;
        updnet::js_asset(json, name, &a);
        FUZZ_CHECK(strlen(a.url) < sizeof a.url, "address of %zu bytes", strlen(a.url));
        size_t sha = strnlen(a.sha, sizeof a.sha);
        FUZZ_CHECK(sha == 0 || sha == 64, "digest of %zu characters", sha);
        FUZZ_CHECK(a.size >= 0, "size %lld", static_cast<long long>(a.size));
        FUZZ_CHECK(sha == 0 || a.url[0], "a digest without an address");
    }
    return 0;
}
