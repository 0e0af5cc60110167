// A menu archive file as the UI text extraction reads it: the walk over nested tables and packed
// sections holds its depth, id and unpacking limits, every line it gives is a whole game line,
// and the catalogue entries written from the lines are JSON the catalogue reader takes.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "menutext/tr_catalog.h"
#include "menutext/ui_text_extract.h"

extern "C" int FUZZ_INITIALIZE(int *, char ***) { return 0; }

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > kUtMaxArchive) return 0;
    std::vector<u8> unpacked;
    if (UiTextExtract_Unpack(data, size, unpacked)) {
        u32 want;
        memcpy(&want, data, 4);
        FUZZ_CHECK(unpacked.size() == want, "unpacked to another size than its header gives");
    }
    std::vector<UtLine> lines;
    UiTextExtract_Walk(data, size, "phnqus1/00453", lines);
    std::string json = "{\"schema_version\": 1, \"locale\": \"en\", \"labels\": {";
    size_t n = 0;
    for (const UtLine &l : lines) {
        FUZZ_CHECK(l.id.size() <= kUtMaxIdBytes, "an id of 128 bytes or more");
        FUZZ_CHECK(l.id.compare(0, 14, "phnqus1/00453/") == 0, "an id outside its archive's path");
        const u8 *text = reinterpret_cast<const u8 *>(l.text.data());
        FUZZ_CHECK(UiTextExtract_LineBytes(text, l.text.size()) == l.text.size(), "a line that is no whole game line");
        FUZZ_CHECK(l.tableLines >= 1 && l.tableLines <= kUtMaxTableLines, "a table line count out of range");
        if (n >= 64) continue;
        json += (n++ ? ", \"" : "\"") + l.id + "\": {\"original\": " + UiTextExtract_Json(l.text) +
                ", \"text\": " + UiTextExtract_Json(l.text) + "}";
    }
    json += "}}";
    TrFile file;
    TrReadLimits limits;
    limits.maxEntries = 65536;
    limits.duplicatesFail = false;
    std::string why;
    FUZZ_CHECK(TrCatalog_Parse(json.data(), json.size(), limits, file, &why), "the lines' JSON is not read back");
    FUZZ_CHECK(file.entries.size() == n, "the lines' JSON lost entries");
    return 0;
}
