// The catalogue reader runs nlohmann-json's SAX parser (strict: trailing bytes fail) and keeps only
// what the three kinds use; everything else is skipped without being stored.
#include "tr_catalog.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::json;

// The top-level key whose value is being read. Any key the reader does not use becomes Other,
// whose value may have any type.
enum class Top { None, Schema, Locale, Name, Order, Labels, Other };
enum class Field { None, Original, Text, From, Other };

// Each callback decides by mDepth: 1 is the top object, 2 the "labels" object, 3 one entry. key()
// records in mTop or mField what the next value belongs to, and the value callbacks store it or
// refuse it by that. Returning false stops the parse, and Fail puts the reason in `why`. Both
// constructor arguments are held by reference, so they must outlive the parse.
class CatalogSax {
public:
    CatalogSax(const TrReadLimits &limits, TrFile &out) : mLimits(limits), mOut(out) {}
    std::string why;

    bool null() { return Scalar(); }
    bool boolean(bool) { return Scalar(); }
    // The parser reports integers written with a minus sign here, so even -0 arrives with
    // isUnsigned false and is refused as an "order".
    bool number_integer(Json::number_integer_t v) { return Number(v < 0 ? -1 : static_cast<long long>(v), false); }
    // A value above INT_MAX becomes -2 so that Number can give it its own message: 2147483648 is
    // reported as too large, not as a wrong type.
    bool number_unsigned(Json::number_unsigned_t v) {
        return Number(v > static_cast<Json::number_unsigned_t>(INT_MAX) ? -2 : static_cast<long long>(v), true);
    }
    // Fractions, exponents and integers too big for 64 bits come here. 1.0 therefore does not
    // count as schema version 1, and it fails as an "order".
    bool number_float(Json::number_float_t, const std::string &) { return Number(-1, false); }
    bool binary(Json::binary_t &) { return Fail("binary value"); }

    bool string(std::string &s) {
        // Tested before mSkip, so a NUL fails the file even inside values that are otherwise
        // ignored.
        if (s.find('\0') != std::string::npos) return Fail("\\u0000 in a string");
        if (mDepth == 0) return Fail("the catalogue is not an object");
        if (mSkip) return EndValue();
        if (mDepth == 1) {
            switch (mTop) {
            case Top::Locale: mOut.locale = s, mOut.hasLocale = true; break;
            case Top::Name: mOut.name = s, mOut.hasName = true; break;
            case Top::Schema: break;  // "1" as a string is not the number 1
            case Top::Other: break;
            default: return Fail("a string where another value belongs");
            }
            return EndValue();
        }
        // Unskipped depth 2 is always inside "labels", because Open skips containers under unknown
        // keys and refuses them under the other known ones.
        if (mDepth == 2) return Fail("an entry that is not an object");
        if (mDepth == 3) {
            TrEntry &e = mOut.entries.back();
            switch (mField) {
            case Field::Original: e.original = s, e.hasOriginal = true; break;
            case Field::Text: e.text = s, e.hasText = true; break;
            case Field::From: e.from = s, e.hasFrom = true; break;
            default: break;
            }
            return EndValue();
        }
        return EndValue();
    }

    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(std::string &k) {
        if (k.find('\0') != std::string::npos) return Fail("\\u0000 in a key");
        if (mSkip) return true;
        if (mDepth == 1) {
            if (!mTopKeys.insert(k).second) return Fail("a top key given twice");
            mTop = k == "schema_version" ? Top::Schema
                   : k == "locale"       ? Top::Locale
                   : k == "name"         ? Top::Name
                   : k == "order"        ? Top::Order
                   : k == "labels"       ? Top::Labels
                                         : Top::Other;
            // Stopping here lets a caller pass only the start of a file, provided the cut falls
            // after this key. Header keys placed after "labels" are not read in this mode.
            if (mTop == Top::Labels && mLimits.headerOnly) {
                mOut.reachedLabels = true;
                return false;  // the header is all that was asked for
            }
            return true;
        }
        if (mDepth == 2) {
            // Tested before the append, so exactly maxEntries entries pass and the next one fails.
            if (mOut.entries.size() >= mLimits.maxEntries) return Fail("too many entries");
            if (mLimits.duplicatesFail && !mIds.insert(k).second) return Fail("an id given twice");
            // The entry is appended at its key, before its value is seen. This is what makes
            // entries.back() valid for the strings at depth 3.
            mOut.entries.emplace_back();
            mOut.entries.back().id = k;
            return true;
        }
        if (mDepth == 3) {
            mField = k == "original" ? Field::Original : k == "text" ? Field::Text : k == "text_from" ? Field::From
                                                                                                      : Field::Other;
            return true;
        }
        return true;
    }

    bool parse_error(std::size_t at, const std::string &, const nlohmann::detail::exception &) {
        // Keeps a reason already set by Fail, which is more exact than a byte position.
        if (why.empty()) why = "malformed JSON at byte " + std::to_string(at);
        return false;
    }

private:
    const TrReadLimits &mLimits;
    TrFile &mOut;
    std::unordered_set<std::string> mIds, mTopKeys;
    size_t mDepth = 0;
    size_t mSkip = 0;  // depth of the container being skipped, 0 when none
    Top mTop = Top::None;
    Field mField = Field::None;

    bool Fail(const char *reason) {
        if (why.empty()) why = reason;
        return false;
    }
    // A value at a place where only a skipped value can stand is fine; elsewhere it is the wrong type.
    bool Scalar() {
        if (mSkip || (mDepth == 1 && (mTop == Top::Other || mTop == Top::Schema)) ||
            (mDepth == 3 && mField == Field::Other))
            return EndValue();
        if (mDepth == 0) return Fail("the catalogue is not an object");
        return Fail("a value of the wrong type");
    }
    bool Number(long long v, bool isUnsigned) {
        if (!mSkip && mDepth == 1 && mTop == Top::Schema) {
            // A wrong version does not stop the parse; it only leaves schemaOne false for the
            // caller to judge.
            mOut.schemaOne = isUnsigned && v == 1;
            return EndValue();
        }
        if (!mSkip && mDepth == 1 && mTop == Top::Order) {
            if (!isUnsigned) return Fail("\"order\" is not a non-negative integer");
            if (v < 0) return Fail("\"order\" is above 2147483647");
            mOut.order = static_cast<int>(v);
            return EndValue();
        }
        return Scalar();
    }
    bool EndValue() { return true; }

    bool Open(bool object) {
        // Counted before the skip test, so ignored containers obey the nesting limit too. The top
        // object is depth 1, and a 17th level fails.
        if (++mDepth > kTrMaxDepth) return Fail("nested deeper than 16");
        if (mSkip) return true;
        if (mDepth == 1) {
            if (!object) return Fail("the catalogue is not an object");
            return true;
        }
        if (mDepth == 2) {
            if (mTop == Top::Labels) {
                if (!object) return Fail("\"labels\" is not an object");
                mOut.hasLabels = true;
                return true;
            }
            if (mTop == Top::Other) {
                // Remembers the depth of the ignored container itself. For an unknown top key
                // holding {"a":[1]}, mSkip is 2; the inner array closes at depth 3 and changes
                // nothing, and the object closing at depth 2 ends the skip.
                mSkip = mDepth;
                return true;
            }
            return Fail("a container where another value belongs");
        }
        if (mDepth == 3) {
            if (!object) return Fail("an entry that is not an object");
            return true;
        }
        // Inside an entry only unknown keys may hold containers.
        if (mDepth == 4 && mField == Field::Other) {
            mSkip = mDepth;
            return true;
        }
        return Fail("a container where a string belongs");
    }
    bool Close() {
        // Must run before the decrement, since mSkip holds the depth of the container now closing.
        if (mSkip && mDepth == mSkip) mSkip = 0;
        mDepth--;
        return true;
    }
};
}  // namespace

bool TrCatalog_Parse(const char *data, size_t size, const TrReadLimits &limits, TrFile &out, std::string *why) {
    // Clears results of an earlier call. After a failure `out` may still hold the fields and
    // entries read up to that point.
    out = TrFile{};
    CatalogSax sax(limits, out);
    // The last two arguments make bytes after the top object an error and refuse comments.
    bool ok = Json::sax_parse(data, data + size, &sax, nlohmann::json::input_format_t::json, true, false);
    // The early stop in key() makes sax_parse return false, so reachedLabels is what tells it from
    // a real failure. `why` is left untouched on this path.
    if (limits.headerOnly && out.reachedLabels) return true;
    if (!ok && sax.why.empty()) sax.why = "malformed JSON";
    if (why) *why = sax.why;
    return ok;
}

bool TrCatalog_ReadFile(const std::string &path, size_t maxBytes, std::string &out) {
    out.clear();
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char block[8192];
    size_t n;
    bool ok = true;
    while ((n = fread(block, 1, sizeof block, f)) > 0) {
        // Tested before appending, so `out` never exceeds maxBytes. A refused file can leave its
        // earlier blocks in `out`.
        if (out.size() + n > maxBytes) {
            ok = false;
            break;
        }
        out.append(block, n);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells a partial
    // read from a complete one.
    if (ferror(f)) ok = false;
    fclose(f);
    return ok && !out.empty();
}

bool TrCatalog_FileLocale(const char *fileName, std::string *locale) {
    if (!fileName) return false;
    size_t len = strlen(fileName);
    // Seven characters is the shortest possible name, as in "en.json".
    if (len < 5 + 2 || strcmp(fileName + len - 5, ".json") != 0) return false;
    size_t n = len - 5;
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto letter = [&](char c) { return lower(c) || (c >= 'A' && c <= 'Z'); };
    size_t i = 0;
    while (i < n && lower(fileName[i])) i++;
    // The scan stops at the first character that is not a lower-case letter, so "english" fails
    // with i = 7 and "EN" with i = 0.
    if (i < 2 || i > 3) return false;
    if (i < n) {
        if (fileName[i] != '-') return false;
        size_t j = i + 1;
        while (j < n && letter(fileName[j])) j++;
        // For "en-US.json", n is 5 and j runs from 3 to 5, giving two letters. "zh-Hant" fails
        // with four, and j != n rejects anything after the second group.
        if (j != n || j - (i + 1) < 2 || j - (i + 1) > 3) return false;
    }
    if (locale) locale->assign(fileName, n);
    return true;
}
