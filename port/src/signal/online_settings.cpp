// Built-in backend addresses and keys as settings, so a deployment (or a test) points the client
// elsewhere without a rebuild. Plain HTTP is kept for the loopback addresses only.
#include "port/signal/online_settings.h"

#include <SDL3/SDL.h>
#include <sodium.h>

#include <cstdio>
#include <cstring>

#include "port/core/env.h"
#include "port/core/settings.h"

namespace {
// Supplies the online addresses, keys and certificate path, and decides which addresses may be
// contacted. The hosts and keys come from named settings with built-in defaults, looked up again
// at each call. BaseUrl turns a host setting into a base address and RouteUrl builds on it, while
// UrlAllowed judges a complete URL. A refused address comes back from BaseUrl and RouteUrl as an
// empty string, so callers must test for that.
constexpr const char *kWorkerHostDefault = "worker.zarnoth.example";
constexpr const char *kProjectHostDefault[2] = {"primary.zarnoth.example", "secondary.zarnoth.example"};
constexpr const char *kProjectKeyDefault[2] = {"krv_pub_rwdNPXLtVSmywFTLfOqLBRw9Et0Wu-M",
                                               "krv_pub__vswvn7eh_wN8paPEXAwsxmVHd_eMxH"};
constexpr const char *kRouteHostDefault = "raw.releases.example";
constexpr const char *kRoutePath = "/zarnoth-project/zarnoth/online-routing/policy.json";
constexpr const char *kRouteKeyDefault = "xUJL5aGsahYYUxxWN5Ay108Sde8yENP+V3o/SweFksM=";
constexpr const char *kProjectHostSetting[2] = {"online_primary_host", "online_secondary_host"};
constexpr const char *kProjectKeySetting[2] = {"online_primary_key", "online_secondary_key"};
constexpr const char *kCaFile = "lib/cacert.pem";

std::string Text(const char *name, const char *def) {
    char buf[kSettingTextMax + 1];
    Port_SettingText(name, def, buf, sizeof buf);
    return buf;
}

bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The authority of a URL after its scheme: up to the first '/', '?' or '#'.
std::string Authority(const std::string &rest) { return rest.substr(0, rest.find_first_of("/?#")); }

bool Loopback(const std::string &authority) {
    for (const char *host : {"127.0.0.1", "[::1]"}) {
        size_t n = strlen(host);
        if (authority.compare(0, n, host) == 0 && (authority.size() == n || authority[n] == ':')) return true;
    }
    return false;
}

// Host characters: no user part, no spaces, no path.
bool HostChars(const std::string &authority) {
    if (authority.empty()) return false;
    for (char c : authority)
        if (!(SDL_isalnum(static_cast<unsigned char>(c)) || strchr(".-:[]_", c))) return false;
    return true;
}
}  // namespace

namespace krvonline {

std::string BaseUrl(const std::string &setting) {
    std::string host = setting;
    while (!host.empty() && host.back() == '/') host.pop_back();
    if (StartsWith(host, "https://")) host = host.substr(8);
    else if (StartsWith(host, "http://")) {
        // Plain HTTP carries tokens in the clear: only to this machine (tests, local tools).
        if (!Loopback(host.substr(7)) || !HostChars(host.substr(7))) return "";
        return host;
    }
    if (!HostChars(host)) return "";
    return "https://" + host;
}

std::string WorkerHost() { return Text("online_worker_host", kWorkerHostDefault); }

std::string ProjectHost(int index) {
    // Every index other than 1 means the primary project, which also keeps the array access in
    // range.
    index = index == 1;
    return Text(kProjectHostSetting[index], kProjectHostDefault[index]);
}

std::string ProjectKey(int index) {
    index = index == 1;
    return Text(kProjectKeySetting[index], kProjectKeyDefault[index]);
}

std::string RouteUrl() {
    // A text setting holds 63 characters: a host alone gets the publisher's path.
    std::string setting = Text("online_route_url", kRouteHostDefault);
    size_t scheme = setting.find("://");
    size_t path = setting.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    // A single slash at the end counts as no path, so "h.example/" still gets the built-in one.
    if (path != std::string::npos && path + 1 < setting.size()) {
        std::string base = BaseUrl(setting.substr(0, path));
        return base.empty() ? "" : base + setting.substr(path);
    }
    std::string base = BaseUrl(setting);
    return base.empty() ? "" : base + kRoutePath;
}

bool RouteKey(uint8_t out[kOnlineKeyBytes]) {
    std::string text = Text("online_route_key", kRouteKeyDefault);
    size_t len = 0;
    // A positive result means the library was already initialised, so only a negative one is a
    // failure.
    if (sodium_init() < 0) return false;
    // With no ignored characters and no end pointer, a space or trailing text makes decoding fail.
    // A key that is too long fails here, one that is too short at the length test below.
    if (sodium_base642bin(out, kOnlineKeyBytes, text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    return len == kOnlineKeyBytes;
}

std::string CaBundle() {
    // The certificate override counts only while the render test switch is on.
    if (Port_EnvOn(Sw::RenderTest)) {
        const char *ca = Port_GetEnv(Sw::SignalTestCa);
        if (ca && *ca) return ca;
    }
    const char *base = SDL_GetBasePath();
    std::string path = std::string(base ? base : "") + kCaFile;
    // The file is opened only to learn whether it can be read. Otherwise the result is empty.
    if (FILE *f = fopen(path.c_str(), "rb")) {
        fclose(f);
        return path;
    }
    return "";
}

bool UrlAllowed(const std::string &url) {
    if (url.size() > kOnlineUrlMax) return false;
    for (const char *secure : {"https://", "wss://"})
        if (StartsWith(url, secure)) return HostChars(Authority(url.substr(strlen(secure))));
    for (const char *plain : {"http://", "ws://"})
        if (StartsWith(url, plain)) {
            std::string authority = Authority(url.substr(strlen(plain)));
            return Loopback(authority) && HostChars(authority);
        }
    return false;
}

}  // namespace krvonline
