// The duel voice room key: 32 bytes from the system's random source.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "port/voice/voice_chat.h"

int PortVoice_NewKey(unsigned char key[32]) {
    size_t got = 0;
    while (got < 32) {
        const ssize_t n = getrandom(key + got, 32 - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            memset(key, 0, 32);
            return 0;
        }
        got += static_cast<size_t>(n);
    }
    return 1;
}
