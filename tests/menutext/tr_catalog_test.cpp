// The catalogue reader's rules on bytes in memory, and which file names are catalogues.
#include <string>

#include <gtest/gtest.h>

#include "menutext/tr_catalog.h"
#include "support/tr_catalog_files.h"

namespace {
// Checks which JSON texts the catalogue reader accepts, which fields it keeps, how its limits
// apply and which file names count as catalogues. Small helpers build the input: one valid entry,
// a valid top object around any entries, and values nested to a chosen depth. Parse runs these
// through TrCatalog_Parse with default limits, while the limits test calls it directly with its
// own.
const std::string kEntry = "\"a/0/0\": {\"original\": \"Hi\", \"text\": \"Hola\"}";

std::string Top(const std::string &inner) {
    return "{\"schema_version\": 1, \"locale\": \"es\", \"labels\": {" + inner + "}}";
}

// Wraps a 0 in depth arrays: Nested(2) is [[0]], and Nested(0) is the bare number.
std::string Nested(int depth) {
    std::string v = "0";
    for (int i = 0; i < depth; i++) v = "[" + v + "]";
    return v;
}

bool Parse(const std::string &json, TrFile &f, std::string *why = nullptr) {
    TrReadLimits limits;
    return TrCatalog_Parse(json.data(), json.size(), limits, f, why);
}

TEST(TrCatalogTest, ReaderRulesOnTheWholeFile) {
    struct Case {
        const char *what;
        std::string json;
        bool ok;
    };
    // For the depth cases the top object counts as 1, so "skip" with 15 arrays reaches 16 and with
    // 16 arrays reaches 17. An entry's value sits below the top object, "labels" and the entry,
    // which are three levels, so 13 arrays reach 16 and 14 reach 17. The limit holds for skipped
    // values too.
    const Case cases[] = {
        {"plain", Top(kEntry), true},
        {"whitespace after the object", Top(kEntry) + " \r\n\t", true},
        {"a second object after it", Top(kEntry) + "{}", false},
        {"a stray byte after it", Top(kEntry) + "x", false},
        {"the same id twice", Top(kEntry + "," + kEntry), false},
        {"\\u0000 in a text", Top("\"a/0/0\": {\"original\": \"H\\u0000i\", \"text\": \"\"}"), false},
        {"\\u0000 in an id", Top("\"a\\u0000\": {\"original\": \"Hi\", \"text\": \"\"}"), false},
        {"a raw control byte in a text", Top("\"a/0/0\": {\"original\": \"H\x01i\", \"text\": \"\"}"), false},
        {"a lone low surrogate", Top("\"a/0/0\": {\"original\": \"\\udc00\", \"text\": \"\"}"), false},
        {"a high surrogate without its pair", Top("\"a/0/0\": {\"original\": \"\\ud83d!\", \"text\": \"\"}"), false},
        {"a form feed between tokens", "{\f\"labels\": {}}", false},
        {"an entry that is not an object", Top("\"a/0/0\": \"Hi\""), false},
        {"a number where a text belongs", Top("\"a/0/0\": {\"original\": 5, \"text\": \"\"}"), false},
        {"\"labels\" as an array", "{\"labels\": []}", false},
        {"the top value an array", "[" + Top(kEntry) + "]", false},
        {"unknown values nested to depth 16 skipped",
         "{\"skip\": " + Nested(15) + ", \"labels\": {\"a/0/0\": {\"original\": \"x\", \"text\": \"\", \"extra\": " +
             Nested(13) + "}}}",
         true},
        {"depth 17", "{\"skip\": " + Nested(16) + ", \"labels\": {}}", false},
        {"an entry's unknown key at depth 17",
         "{\"labels\": {\"a/0/0\": {\"original\": \"x\", \"text\": \"\", \"extra\": " + Nested(14) + "}}}", false},
        {"\"order\" at its largest", "{\"order\": 2147483647, \"labels\": {}}", true},
        {"\"order\" above 2147483647", "{\"order\": 2147483648, \"labels\": {}}", false},
        {"a negative \"order\"", "{\"order\": -1, \"labels\": {}}", false},
        {"a fractional \"order\"", "{\"order\": 1.5, \"labels\": {}}", false},
        {"a top key twice", "{\"locale\": \"es\", \"locale\": \"en\", \"labels\": {}}", false},
        {"empty", "", false},
    };
    for (const Case &c : cases) {
        TrFile f;
        std::string why;
        EXPECT_EQ(Parse(c.json, f, &why), c.ok) << c.what << (why.empty() ? "" : ": " + why);
        // A refusal must come with a reason; for an accepted file none is required.
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
}

TEST(TrCatalogTest, KeepsTheFieldsEachKindUses) {
    TrFile f;
    // The escapes in the name and original must come out as UTF-8. The nested "note" and the
    // trailing "labels_count" must not disturb the fields around them.
    ASSERT_TRUE(Parse("{\"schema_version\": 1, \"locale\": \"pt-BR\", \"name\": \"Portugu\\u00eas\", \"order\": 7, "
                      "\"source\": \"disc\", \"labels\": {\"a/1\": {\"original\": \"\\ud83d\\ude00 x\", \"text\": "
                      "\"y\", \"text_from\": \"a/0\", \"note\": {\"k\": [1, 2]}}}, \"labels_count\": 1}",
                      f));
    EXPECT_TRUE(f.schemaOne);
    EXPECT_EQ(f.locale, "pt-BR");
    EXPECT_EQ(f.name, "Portugu\xc3\xaas");
    EXPECT_EQ(f.order, 7);
    ASSERT_EQ(f.entries.size(), 1u);
    EXPECT_EQ(f.entries[0].original, "\xf0\x9f\x98\x80 x");  // the pair as one 4-byte sequence
    EXPECT_EQ(f.entries[0].from, "a/0");
    // Only the number 1 is schema 1.
    for (const char *schema : {"1.0", "\"1\"", "10", "2"}) {
        // f is reused and still has schemaOne set from the parse above, so the first round also
        // shows that a new parse clears it. "10" guards against matching just the leading digit.
        ASSERT_TRUE(Parse(std::string("{\"schema_version\": ") + schema + ", \"labels\": {}}", f)) << schema;
        EXPECT_FALSE(f.schemaOne) << schema;
    }
}

TEST(TrCatalogTest, LimitsAndTheHeaderLook) {
    TrFile f;
    TrReadLimits two;
    // The limit is inclusive: three entries fail with a maximum of 2 and pass with 3.
    two.maxEntries = 2;
    std::string three = trfile::Catalog("es", "", {{"a/0", "x", ""}, {"a/1", "y", ""}, {"a/2", "z", ""}});
    EXPECT_FALSE(TrCatalog_Parse(three.data(), three.size(), two, f, nullptr));
    two.maxEntries = 3;
    EXPECT_TRUE(TrCatalog_Parse(three.data(), three.size(), two, f, nullptr));

    // The header look stops at "labels", so a cut-off file still gives its name.
    TrReadLimits header;
    header.headerOnly = true;
    std::string cut = trfile::Catalog("es", "Espa\xc3\xb1ol", {{"a/0", "x", ""}}).substr(0, 110);
    ASSERT_TRUE(TrCatalog_Parse(cut.data(), cut.size(), header, f, nullptr));
    // Also guards the cut at 110 bytes: if the text before "labels" grew past that, the cut would
    // fall too early and this would fail.
    EXPECT_TRUE(f.reachedLabels);
    EXPECT_EQ(f.name, "Espa\xc3\xb1ol");
    // Ends inside the name, before "labels" is reached, so even the header look refuses it.
    std::string noLabels = "{\"schema_version\": 1, \"locale\": \"es\", \"name\": \"E";
    EXPECT_FALSE(TrCatalog_Parse(noLabels.data(), noLabels.size(), header, f, nullptr));
}

TEST(TrCatalogTest, CatalogueFileNames) {
    // Accepted names have two or three lowercase letters, then optionally a hyphen and two or
    // three letters of either case. en-B.json is one letter short after the hyphen and
    // en-USAX.json one over. The extension must end the name, which keeps out a half-written .part
    // file.
    const struct {
        const char *name;
        const char *locale;  // null: not a catalogue
    } cases[] = {
        {"en.json", "en"},       {"es.json", "es"},         {"pt-BR.json", "pt-BR"}, {"pt-br.json", "pt-br"},
        {"fil.json", "fil"},     {"zh-Han.json", "zh-Han"}, {"english.json", nullptr}, {"e.json", nullptr},
        {"en_US.json", nullptr}, {"EN.json", nullptr},      {"en-.json", nullptr},   {"en-B.json", nullptr},
        {"en.json.part", nullptr}, {"en-USAX.json", nullptr}, {".json", nullptr},
    };
    for (const auto &c : cases) {
        std::string locale;
        // The locale comes back with its case unchanged: pt-br.json gives pt-br, not pt-BR.
        EXPECT_EQ(TrCatalog_FileLocale(c.name, &locale), c.locale != nullptr) << c.name;
        if (c.locale) {
            EXPECT_EQ(locale, c.locale);
        }
    }
}
}  // namespace
