// The overlay's text table from any bytes: it loads without harm, and a looked-up text keeps
// exactly its English printf conversions in every language (the caller formats with the English
// arguments), whatever the table held.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "overlay/ui_settings.h"

namespace {
const char *const kProbes[] = {"Settings", "Count %d", "%s (%d textures)", "Health %d%%", "View: %s", "a",
                               "Lines\nand\ttabs", "%+.2f %+.2f"};

// The conversions of a text, "%%" left out; "" when one is cut off or unknown.
std::string Conversions(const char *s) {
    std::string out;
    for (const char *p = s; *p; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        const char *start = p++;
        while (*p && strchr("-+ #0123456789.*lhzjt", *p)) p++;
        if (!*p || !strchr("diouxXeEfFgGaAcsp", *p)) return "!";
        out.append(start, static_cast<size_t>(p - start + 1));
        out.push_back('|');
    }
    return out;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const int kept = Ui_F1LoadTable(reinterpret_cast<const char *>(data), size);
    FUZZ_CHECK(kept >= 0, "kept %d rows", kept);
    // The first cell of the input is looked up too, so that loaded rows are found.
    std::string first(reinterpret_cast<const char *>(data), size);
    first = first.substr(0, first.find_first_of("\t\n"));
    for (int language : {kF1Spanish, kF1Portuguese, kF1English}) {
        Ui_F1SetLanguage(language);
        for (const char *probe : kProbes) {
            const char *t = Ui_F1Text(probe);
            FUZZ_CHECK(t && Conversions(t) == Conversions(probe), "\"%s\" became \"%s\"", probe, t ? t : "(null)");
        }
        const char *t = Ui_F1Text(first.c_str());
        FUZZ_CHECK(t && (t == first.c_str() || Conversions(t) == Conversions(first.c_str())),
                   "a loaded row changed its conversions");
    }
    FUZZ_CHECK(Ui_F1Text(nullptr) == nullptr, "null became a text");
    Ui_F1ResetForTest();
    return 0;
}
