// Texts of the release's detached signature file and of release versions: any bytes. A signature
// is read only from exactly 128 hex digits after white space; a version that parses compares
// equal to itself and is shown within the buffer.
#include <cctype>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "port/update/update.h"
#include "port/update/update_net.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    const char *p = text.c_str();
    uint8_t sig[kUpdSignatureBytes];
    if (updnet::SignatureFromText(p, sig)) {
        while (isspace(static_cast<unsigned char>(*p))) p++;
        for (int i = 0; i < 2 * kUpdSignatureBytes; i++) FUZZ_CHECK(isxdigit(static_cast<unsigned char>(p[i])), "digit %d", i);
        FUZZ_CHECK(!isxdigit(static_cast<unsigned char>(p[2 * kUpdSignatureBytes])), "a 129th digit");
        uint8_t key[kUpdPublicKeyBytes] = {};
        UpdCrypto_Check(sig, key, data, size);
    }
    int parts[kUpdVersionFields];
    if (UpdateVer_Parse(text.c_str(), parts)) {
        FUZZ_CHECK(UpdateVer_Compare(text.c_str(), text.c_str()) == 0, "a version unequal to itself");
        for (int i = 0; i < kUpdVersionFields; i++) FUZZ_CHECK(parts[i] >= 0, "field %d is %d", i, parts[i]);
    } else {
        FUZZ_CHECK(UpdateVer_Compare(text.c_str(), "1.0") == -2, "a refused version compared");
    }
    char shown[24];
    UpdateVer_Display(text.c_str(), shown, sizeof shown);
    FUZZ_CHECK(strlen(shown) < sizeof shown, "display of %zu bytes", strlen(shown));
    return 0;
}
