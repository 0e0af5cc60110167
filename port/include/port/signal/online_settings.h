// Deployment settings of the online backend: the worker API host, the two project hosts with
// their publishable keys, the route policy's verifying key, and the certificate bundle TLS
// verifies with. Each is a text setting whose default is the built-in value.
#pragma once
#include <cstdint>
#include <string>

enum {
    kOnlineUrlMax = 2047,  // characters of any URL the client opens; longer ones are refused
    kOnlineKeyBytes = 32,
};

namespace krvonline {

// A host setting as a base URL without a trailing slash: "host[:port]" and "https://..." become
// HTTPS; "http://" stays only for 127.0.0.1 and [::1]; "" when refused.
std::string BaseUrl(const std::string &host);
// The worker API host setting ("online_worker_host").
std::string WorkerHost();
// A project's host and publishable key (0 primary, 1 secondary).
std::string ProjectHost(int index);
std::string ProjectKey(int index);
// Where the signed route policy is fetched ("online_route_url": a URL, or a host whose publisher's
// path is added; https, http only to the loopback addresses); "" when the setting is refused.
std::string RouteUrl();
// The route policy's verifying key (a public key: checking only, never fetched); false when the
// setting does not hold 32 bytes of base64.
bool RouteKey(uint8_t out[kOnlineKeyBytes]);
// The certificate bundle for TLS: the test CA (switch, test runs only), else lib/cacert.pem in
// the program's folder when it can be read, else "" (the system store).
std::string CaBundle();
// True when a URL may be opened: at most kOnlineUrlMax characters, https/wss anywhere,
// http/ws only to the loopback addresses.
bool UrlAllowed(const std::string &url);

}  // namespace krvonline
