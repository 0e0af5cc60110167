// The online hub's typed-key filters over random keys (typed keys and pasted clipboard text reach
// the room code, the address, the nickname and the two chat lines through them). Input: byte 0 the
// text (mod 5), byte 1 the starting length as the record may hold it (any value), then the keys:
// 0x08 deletes, 0xFF takes the next four bytes as one key of any value, any other byte is a key.
// Properties: the text stays within its most (6, 47, 19, 60, 150) and terminated, nothing is
// written past it, every character kept is one its filter takes as itself (printable ASCII), and a
// delete removes exactly one character of a text that has one.
#include <cstring>

#include "fuzz_support.h"
#include "menu/hub/mko_keypad.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const MkText text = static_cast<MkText>(data[0] % MK_TEXTS);
    const s32 most = Mk_TextMax(text);
    char buf[kMkTagChatMax + 2];
    memset(buf, 'Q', sizeof buf);  // a record's bytes need not be a terminated text
    buf[most + 1] = 0x5A;
    s32 len = static_cast<s8>(data[1]) * 3;
    for (size_t i = 2; i < size; i++) {
        const s32 before = len >= 0 && len <= most ? len : -1;
        if (data[i] == 0x08) {
            Mk_TextBack(text, buf, &len);
            if (before > 0) FUZZ_CHECK(len == before - 1 && buf[len] == 0, "a delete removes one character");
        } else {
            s32 key = data[i];
            if (data[i] == 0xFF && i + 4 < size) {
                memcpy(&key, data + i + 1, 4);
                i += 4;
            }
            const s32 took = Mk_TextAdd(text, buf, &len, key);
            const s32 c = Mk_TextChar(text, key);
            FUZZ_CHECK(!took || c != 0, "only a character the filter takes is added");
            if (took) FUZZ_CHECK(buf[len - 1] == c, "the filter's character is the one added");
        }
        FUZZ_CHECK(len >= 0 && len <= most, "the text stays within its most");
        FUZZ_CHECK(buf[len] == 0, "the text is terminated");
        FUZZ_CHECK(buf[most + 1] == 0x5A, "nothing is written past the text");
        for (s32 k = 0; k < len; k++) {
            const unsigned char ch = static_cast<unsigned char>(buf[k]);  // the record's 'Q's are too
            FUZZ_CHECK(ch >= 32 && ch <= 126, "a kept character is printable ASCII");
        }
    }
    return 0;
}
