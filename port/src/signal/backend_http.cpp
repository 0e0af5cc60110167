// Backend HTTPS requests: one easy handle per call, limits chosen by path, answers parsed without
// exceptions.
#include "port/signal/backend_http.h"

#include <curl/curl.h>

#include <cstring>

#include "port/signal/curl_ws.h"
#include "port/signal/identity.h"
#include "port/signal/online_settings.h"
#include "port/signal/route.h"

namespace {
constexpr size_t kPreviewMax = 3400256;
constexpr size_t kMediaBodyMax = 2400128;
constexpr size_t kReplayMax = 152128;

struct Limits {
    size_t body;
    size_t answer;
};

// The worker API's large-transfer paths have their own limits; the project pair has one.
Limits Choose(const std::string &path, const Sj &body, bool worker) {
    if (!worker) return {kHttpBodyMax, kHttpAnswerMax};
    std::string bare = path.substr(0, path.find('?'));
    if (bare == "/v5/quelm-tube/preview") return {kPreviewMax, kPreviewMax};
    if (bare == "/v5/profile/media") return {kMediaBodyMax, kHttpAnswerMax};
    if (bare == "/v5/quelm-tube/replay") return {kReplayMax, kReplayMax};
    if (bare == "/v5/api" && krvsignal::str(body, "op") == "profile_media_get") return {kHttpBodyMax, kHttpMediaAnswerMax};
    return {kHttpBodyMax, kHttpAnswerMax};
}

struct Sink {
    std::string text;
    size_t limit;
};

size_t Append(char *data, size_t size, size_t count, void *user) {
    Sink *sink = static_cast<Sink *>(user);
    size_t n = size * count;
    // Returning less than given ends the transfer with an error.
    if (sink->text.size() + n > sink->limit) return 0;
    sink->text.append(data, n);
    return n;
}
}  // namespace

namespace krvsignal {

thread_local long lastHttpStatus = 0;

bool http(const std::string &path, const Sj &body, bool authenticated, Sj &answer, bool optional,
          const char *hostOverride, const std::string *accessOverride) {
    int project = projectIndex();
    lastHttpStatus = 0;
    std::string request = body.dump(-1, ' ', false, Sj::error_handler_t::replace);
    bool worker = hostOverride != nullptr;
    Limits limits = Choose(path, body, worker);
    if (request.size() > limits.body) return false;

    krvroute::Endpoint target = krvroute::endpoint(project);
    std::string base = worker ? krvonline::BaseUrl(hostOverride) : target.url;
    std::string url = base + path;
    // A refused host, or a URL too long to open as given, is never sent elsewhere.
    if (base.empty() || !krvonline::UrlAllowed(url)) return false;
    if (!KrvCurlWs_Global()) return false;
    CURL *easy = curl_easy_init();
    if (!easy) return false;

    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!worker) headers = curl_slist_append(headers, ("apikey: " + target.key).c_str());
    if (authenticated) {
        std::string token = accessOverride ? *accessOverride : IdentityAccessToken(project);
        headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    }
    Sink sink{{}, limits.answer};
    std::string ca = krvonline::CaBundle();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(optional ? kHttpOptionalTransferMs : kHttpTransferMs));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(optional ? kHttpOptionalConnectMs : kHttpConnectMs));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    // Redirects are not followed and only the two schemes are spoken.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
    // The bundle shipped beside the program (or the tests' CA) like the websocket; else the
    // system store.
    if (!ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    CURLcode result = curl_easy_perform(easy);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    if (result != CURLE_OK) return false;

    lastHttpStatus = code;
    Sj parsed = parse(sink.text);
    answer = parsed;
    return code >= 200 && code <= 299 && !parsed.is_discarded();
}

}  // namespace krvsignal
