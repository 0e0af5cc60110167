// The font list "fonts.tsv": every accepted line names a file inside the font folder and has a
// display name and at least one use.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "menutext/font_list.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::vector<MenuFont> fonts;
    FontList_Parse(reinterpret_cast<const char *>(data), size, fonts);
    for (const MenuFont &f : fonts) {
        const size_t n = strnlen(f.file, sizeof f.file);
        FUZZ_CHECK(n > 0 && n < sizeof f.file && FontList_NameOk(f.file, n), "file \"%.40s\" accepted", f.file);
        const std::string file = "/" + std::string(f.file) + "/";
        FUZZ_CHECK(f.file[0] != '/' && file.find("/../") == std::string::npos && !strpbrk(f.file, "\\:"),
                   "file \"%.40s\" leaves the folder", f.file);
        FUZZ_CHECK(strnlen(f.name, sizeof f.name) > 0 && strnlen(f.name, sizeof f.name) < sizeof f.name, "name");
        FUZZ_CHECK(f.uses[0] == 0 && (f.uses[FONT_MENU] | f.uses[FONT_DIALOGUE] | f.uses[FONT_BATTLE]), "no use");
        FUZZ_CHECK(f.id > 0 && f.id == FontList_Id(f.file), "id %d", f.id);
    }
    return 0;
}
