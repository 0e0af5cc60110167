// Archive member paths as the pack installers check them (byte 0 chooses whether folders are
// allowed). A path that passes stays inside any folder it is joined to: it is relative, has no
// empty, "." or ".." component, no backslash, colon or control byte, and passes again unchanged.
// The normalised form of any text has no backslash and no trailing slash but a lone one.
#include <string>

#include "fuzz_support.h"
#include "launcher/paths.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    bool allowFolder = data[0] & 1;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string path = text;
    if (valid_zip_relative_path(path, allowFolder)) {
        FUZZ_CHECK(path.size() <= 500, "%zu bytes passed", path.size());
        if (!path.empty()) {
            FUZZ_CHECK(path[0] != '/', "absolute path '%s' passed", path.c_str());
            size_t start = 0;
            while (true) {
                size_t end = path.find('/', start);
                std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
                FUZZ_CHECK(!part.empty() && part != "." && part != "..", "component '%s' passed", part.c_str());
                for (char c : part)
                    FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != ':' && c != '\\', "byte %d passed", c);
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else {
            FUZZ_CHECK(allowFolder, "an empty path passed without folders");
        }
        std::string again = path;
        FUZZ_CHECK(path.empty() || (valid_zip_relative_path(again, allowFolder) && again == path),
                   "'%s' does not pass again unchanged", path.c_str());
    }
    std::string norm = normalized_path(text);
    FUZZ_CHECK(norm.find('\\') == std::string::npos, "backslash left in '%s'", norm.c_str());
    FUZZ_CHECK(norm.size() < 2 || norm.back() != '/', "trailing slash left in '%s'", norm.c_str());
    return 0;
}
