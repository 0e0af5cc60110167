// Shared by the fuzz targets of the online rooms, ranked and profile readers: commands are
// recorded instead of queued (no backend is reached), the clocks are the target's, and the input
// is read as lines. A line that parses as a JSON object is a message for an inbox: a "serial" of 1
// to 64 names the n-th command recorded so far (the target's own requests), so that replies reach
// their owners; other lines are the target's steps.
#pragma once
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "online/online_private.h"
#include "port/core/env.h"
#include "port/core/settings.h"

namespace onlinefuzz {

struct Recorded {
    int consumer;
    unsigned serial;
    std::string op;
};
inline std::vector<Recorded> gSent;
inline uint64_t gNow = 1000000;
inline const char *gProject = "https://fuzz.test";

inline int Record(int consumer, unsigned serial, const char *op, const char *) {
    if (gSent.size() < 4096) gSent.push_back({consumer, serial, op});
    return 1;
}
inline uint64_t Ticks() { return gNow; }
inline int64_t Unix() { return 1800000000; }
inline const char *Project() { return gProject; }

// Once per process: every consumer listens (nothing opens the service). No settings file is
// written, and voice stays off: a room's descriptor would otherwise start a voice session with
// its audio thread and relay for every input.
inline void Initialize() {
    setenv("QOR_SETTINGS", "", 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    Port_SettingSave("voice_enabled", 0);
    krvonline::SetCommandForTest(Record);
    krvonline::SetClocksForTest(Ticks, Unix);
    krvonline::SetProjectForTest(Project);
    for (int c = 0; c < kSignalConsumers; c++) KrvSignal_Listen(c, 1);
}

// Before each input: empty inboxes and modules, no commands, the clock at its start.
inline void Begin() {
    static std::vector<char> drain(kSignalLargeMessageMax + 1);
    for (int c = 0; c < kSignalConsumers; c++)
        while (KrvSignal_Read(c, drain.data(), drain.size()) != 0) {
        }
    krvonline::ResetForTest();
    gSent.clear();
    gNow = 1000000;
    gProject = "https://fuzz.test";
}

// The message of a line with its serial resolved; a discarded value when the line is not a
// JSON object.
inline Sj Message(std::string_view line) {
    Sj m = krvsignal::parse(line);
    if (!m.is_object()) return Sj(Sj::value_t::discarded);
    auto serial = m.find("serial");
    if (serial != m.end() && serial->is_number_unsigned()) {
        uint64_t n = serial->get<uint64_t>();
        if (n >= 1 && n <= 64 && n <= gSent.size()) *serial = gSent[n - 1].serial;
    }
    return m;
}

template <typename Fn>
void Lines(const u8 *data, size_t size, Fn fn) {
    std::string_view all(reinterpret_cast<const char *>(data), size);
    while (!all.empty()) {
        size_t end = all.find('\n');
        fn(all.substr(0, end));
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
}

// A NUL within `size` bytes and no control byte before it.
inline bool CleanText(const char *text, size_t size) {
    const void *nul = memchr(text, 0, size);
    if (!nul) return false;
    for (const char *p = text; p < static_cast<const char *>(nul); p++)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
    return true;
}

// "[v6]:port", "a.b.c.d:port" or "relay=a.b.c.d:port", checked without the module's own code.
inline bool Digits(std::string_view s, unsigned max) {
    if (s.empty() || s.size() > 5) return false;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v >= 1 && v <= max;
}
inline bool Ipv4(std::string_view s) {
    int parts = 0;
    while (true) {
        size_t dot = s.find('.');
        std::string_view part = s.substr(0, dot);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        if (std::stoi(std::string(part)) > 255) return false;
        parts++;
        if (dot == std::string_view::npos) break;
        s.remove_prefix(dot + 1);
    }
    return parts == 4;
}
inline bool Endpoint(std::string_view s) {
    if (s.substr(0, 6) == "relay=") s.remove_prefix(6);
    else if (!s.empty() && s[0] == '[') {
        size_t close = s.find("]:");
        if (close == std::string_view::npos) return false;
        for (char c : s.substr(1, close - 1))
            if (!(isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        return Digits(s.substr(close + 2), 65535);
    }
    size_t colon = s.rfind(':');
    return colon != std::string_view::npos && Ipv4(s.substr(0, colon)) && Digits(s.substr(colon + 1), 65535);
}

}  // namespace onlinefuzz
