// The release reply's scanner: no allocation, reads only up to the reply's terminator and never
// deeper than a fixed nesting, so a hostile reply can neither run it off the text nor the stack.
#include <cstring>

#include "port/update/update_net.h"

namespace {

// Finds values in JSON text by walking it in place, and picks one named asset out of a release.
// js_get steps through an object's members and returns a pointer into the text at the wanted
// value; js_string and js_asset decode from there through ReadString. Skip and SkipList call each
// other to pass over values that were not asked for, and a null from either ends the search.
// Nothing is kept between calls, so the text must outlive the pointers returned into it.
constexpr int kDepthMax = 32;
constexpr size_t kDigestText = 71;  // "sha256:" and 64 hex digits
constexpr const char *kDigestPrefix = "sha256:";

const char *Space(const char *p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    return p;
}

const char *Skip(const char *p, int depth);

// After the opening quote; returns past the closing quote, or null at the end of text.
const char *SkipString(const char *p) {
    while (*p && *p != '"') {
        if (*p == '\\') {
            // A backslash and its partner are passed together, so \" does not close the string.
            // With no partner, the step would go beyond the terminator.
            if (!p[1]) return nullptr;
            p++;
        }
        p++;
    }
    return *p ? p + 1 : nullptr;
}

const char *SkipList(const char *p, char close, bool members, int depth) {
    p = Space(p);
    // Only an empty list may close here. After a comma a value must follow, so "[1,]" fails: Skip
    // stands on the ']' and finds no characters.
    if (*p == close) return p + 1;
    for (;;) {
        if (members) {
            if (*p != '"') return nullptr;
            p = SkipString(p + 1);
            if (!p) return nullptr;
            p = Space(p);
            if (*p != ':') return nullptr;
            p = Space(p + 1);
        }
        p = Skip(p, depth + 1);
        if (!p) return nullptr;
        p = Space(p);
        if (*p == close) return p + 1;
        if (*p != ',') return nullptr;
        p = Space(p + 1);
    }
}

// Past the value at p (white space already skipped), or null when it is malformed.
const char *Skip(const char *p, int depth) {
    // js_get and js_asset start at depth 1 and each list adds one, so a value inside 31 lists is
    // at 32 and passes; one level more is refused.
    if (depth > kDepthMax) return nullptr;
    // Catches the terminator and control characters. Without the cast, bytes from 0x80 up would be
    // negative where char is signed, and fail too.
    if (static_cast<unsigned char>(*p) < '!') return nullptr;
    if (*p == '"') return SkipString(p + 1);
    if (*p == '{') return SkipList(p + 1, '}', true, depth);
    if (*p == '[') return SkipList(p + 1, ']', false, depth);
    // Numbers, true, false and null are passed as a plain run of characters up to a delimiter;
    // their spelling is not judged.
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ',' && *p != ']' && *p != '}') {
        if (static_cast<unsigned char>(*p) < '!') return nullptr;
        p++;
    }
    return p > start ? p : nullptr;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Four digits after "\u" at p; false when the text ends first.
bool Unit(const char *p, unsigned &unit) {
    unit = 0;
    for (int i = 0; i < 4; i++) {
        // Each character is tested before the next is read, so a short text is never overrun.
        if (!p[i]) return false;
        // Each digit moves the earlier ones up four bits: "00e9" ends as 0xe9.
        unit = unit << 4 | Hex(p[i]);
    }
    return true;
}

struct Out {
    char *at;
    size_t size, used = 0;
    bool cut = false;
    // A character's bytes go in whole or not at all.
    void Put(const char *bytes, size_t n) {
        // The extra 1 keeps room for the terminator. A shorter character may still fit after a
        // longer one was dropped, so `cut` stays set once it is.
        if (used + n + 1 > size) {
            cut = true;
            return;
        }
        memcpy(at + used, bytes, n);
        used += n;
    }
};

// Writes c as UTF-8 in one to four bytes, handed to Put in one call so that an escape is never
// split. 0xe9 takes the two-byte case: 0xc0 | 3 and 0x80 | 0x29 give c3 a9.
void PutCode(Out &o, unsigned c) {
    char b[4];
    if (c < 0x80) {
        b[0] = static_cast<char>(c);
        o.Put(b, 1);
    } else if (c < 0x800) {
        b[0] = static_cast<char>(0xc0 | c >> 6);
        b[1] = static_cast<char>(0x80 | (c & 0x3f));
        o.Put(b, 2);
    } else if (c < 0x10000) {
        b[0] = static_cast<char>(0xe0 | c >> 12);
        b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        b[2] = static_cast<char>(0x80 | (c & 0x3f));
        o.Put(b, 3);
    } else {
        b[0] = static_cast<char>(0xf0 | c >> 18);
        b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        b[3] = static_cast<char>(0x80 | (c & 0x3f));
        o.Put(b, 4);
    }
}

// The string at p into out; 0 when none starts there. `cut` tells whether output was dropped.
int ReadString(const char *p, char *out, size_t size, bool *cut) {
    // Emptied first, so a return of 0 leaves an empty string whenever there is a buffer.
    if (out && size) out[0] = 0;
    if (cut) *cut = false;
    if (!p || !out || !size) return 0;
    p = Space(p);
    if (*p != '"') return 0;
    p++;
    Out o{out, size};
    while (*p && *p != '"') {
        if (*p != '\\') {
            o.Put(p++, 1);
            continue;
        }
        char e = p[1];
        if (!e) break;  // a backslash at the very end ends the string
        // Past the backslash and its letter; for 'u', p now stands on the first digit.
        p += 2;
        char c;
        switch (e) {
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'u': {
            unsigned unit;
            if (!Unit(p, unit)) goto done;  // cut short by the end of the reply
            p += 4;
            unsigned low;
            // The tests run left to right, so `low` is read only after Unit has filled it. Without
            // a matching second half, `unit` is written alone and the next escape waits for the
            // next pass.
            if (unit >= 0xd800 && unit < 0xdc00 && p[0] == '\\' && p[1] == 'u' && Unit(p + 2, low) && low >= 0xdc00 &&
                low < 0xe000) {
                p += 6;
                // Each half carries ten bits: d83d and de00 give 0x10000 + 0xf400 + 0x200 =
                // 0x1f600.
                unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            }
            PutCode(o, unit);
            continue;
        }
        // A quote, backslash or slash stands for itself, and so does an unknown letter.
        default: c = e; break;
        }
        o.Put(&c, 1);
    }
done:
    out[o.used] = 0;
    if (cut) *cut = o.cut;
    return 1;
}

}  // namespace

namespace updnet {

// Returns the start of the first member named `key`, white space skipped, or null when it is
// absent or the text before it is malformed. What follows the match is not looked at.
const char *js_get(const char *obj, const char *key) {
    if (!obj || !key) return nullptr;
    const char *p = Space(obj);
    if (*p != '{') return nullptr;
    p = Space(p + 1);
    if (*p == '}') return nullptr;
    char name[kUpdNameSize];
    for (;;) {
        if (*p != '"') return nullptr;
        bool cut = false;
        ReadString(p, name, sizeof name, &cut);
        // ReadString also accepts a name with no closing quote; this second walk refuses it and
        // finds where the name ends.
        p = SkipString(p + 1);
        if (!p) return nullptr;
        p = Space(p);
        if (*p != ':') return nullptr;
        p = Space(p + 1);
        // A name cut to fit the buffer could equal a shorter key, so it never matches.
        if (!cut && strcmp(name, key) == 0) return p;
        p = Skip(p, 1);
        if (!p) return nullptr;
        p = Space(p);
        if (*p != ',') return nullptr;
        p = Space(p + 1);
    }
}

int js_string(const char *p, char *out, size_t size) { return ReadString(p, out, size, nullptr); }

void js_asset(const char *json, const char *name, UpdAsset *out) {
    // Cleared first, so a return without a match leaves an empty address and size 0.
    memset(out, 0, sizeof *out);
    const char *p = js_get(json, "assets");
    if (!p || *p != '[') return;
    p = Space(p + 1);
    if (*p == ']') return;
    char asset[kUpdNameSize];
    for (;;) {
        bool cut = false;
        // A missing "name" gives ReadString a null, which it answers with 0, and the search goes
        // on to the next element.
        if (*p == '{' && ReadString(js_get(p, "name"), asset, sizeof asset, &cut) && !cut && strcmp(asset, name) == 0) {
            js_string(js_get(p, "browser_download_url"), out->url, sizeof out->url);
            const char *size = js_get(p, "size");
            int64_t n = 0;
            bool number = size && *size >= '0' && *size <= '9';
            for (; number && *size >= '0' && *size <= '9'; size++) {
                // Checked before the multiplication: at the limit, times ten plus a 9 still fits
                // in int64_t.
                if (n > (INT64_MAX - 9) / 10) {
                    number = false;
                    break;
                }
                n = n * 10 + (*size - '0');
            }
            // A match lacking a usable size or address ends the search too; size is 0 then, though
            // url may already be filled.
            if (!number || !out->url[0]) {
                out->size = 0;
                return;
            }
            out->size = n;
            // One byte more than the text and its terminator need, so a 72-character digest
            // arrives whole and fails the length test, and longer ones are reported as cut. A
            // digest that fails leaves `sha` zeroed while the address and size stand.
            char digest[kDigestText + 2];
            bool digestCut = false;
            if (ReadString(js_get(p, "digest"), digest, sizeof digest, &digestCut) && !digestCut &&
                strlen(digest) == kDigestText && strncmp(digest, kDigestPrefix, strlen(kDigestPrefix)) == 0)
                memcpy(out->sha, digest + strlen(kDigestPrefix), kUpdSha256HexSize);
            return;
        }
        p = Skip(p, 1);
        if (!p) return;
        p = Space(p);
        if (*p != ',') return;
        p = Space(p + 1);
    }
}

}  // namespace updnet
