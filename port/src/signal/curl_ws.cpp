// Websocket connections on libcurl: connect-only mode in a private multi handle, so the opening
// handshake never blocks and curl_multi_wakeup can interrupt a wait from another thread.
#include "port/signal/curl_ws.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "port/signal/online_settings.h"

namespace {
SDL_InitState sCurlInit;
constexpr long kWsConnectOnly = 2L;  // connect-only in websocket mode
}  // namespace

int KrvCurlWs_Global() {
    // SDL lets one caller through and holds the others until SDL_SetInitialized, so each path past
    // this line must reach that call or the waiting threads hang.
    if (!SDL_ShouldInit(&sCurlInit)) return 1;
    bool ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    // A failed start is not kept as done: the next caller tries again.
    SDL_SetInitialized(&sCurlInit, ok);
    return ok;
}

// Only prepares the handles; the handshake runs in KrvCurlWs_Connect. On 0 no handle is left open.
int KrvCurlWs_Open(KrvCurlWs *w, const char *url, curl_slist *headers) {
    // Overwrites the handles without freeing them, so a record in use must go through
    // KrvCurlWs_Close first.
    memset(w, 0, sizeof *w);
    w->socket = CURL_SOCKET_BAD;
    if (!url || !KrvCurlWs_Global()) return 0;
    std::string target = url;
    if (target.rfind("https://", 0) == 0) target = "wss://" + target.substr(8);
    else if (target.rfind("http://", 0) == 0) target = "ws://" + target.substr(7);
    // A URL cut to fit the record would open another address: refuse it instead.
    if (target.size() >= sizeof w->url || !krvonline::UrlAllowed(target)) return 0;
    snprintf(w->url, sizeof w->url, "%s", target.c_str());
    w->easy = curl_easy_init();
    w->multi = curl_multi_init();
    if (!w->easy || !w->multi) {
        KrvCurlWs_Close(w);
        return 0;
    }
    CURL *e = w->easy;
    curl_easy_setopt(e, CURLOPT_URL, w->url);
    // libcurl does not copy the list: the caller must keep it alive while the handle uses it, and
    // free it afterwards.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, kWsConnectOnly);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kWsConnectMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(kWsOpenMs));
    curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl keeps this pointer into the record, so the record must not move or go away before
    // KrvCurlWs_Close.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, w->error);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Zarnoth/WebSocket");
    std::string ca = krvonline::CaBundle();
    snprintf(w->ca, sizeof w->ca, "%s", ca.c_str());
    if (w->ca[0]) curl_easy_setopt(e, CURLOPT_CAINFO, w->ca);
    if (curl_multi_add_handle(w->multi, e) != CURLM_OK) {
        KrvCurlWs_Close(w);
        return 0;
    }
    return 1;
}

// Advances the handshake without blocking: 1 is open, 0 is call again, -1 is failed. Callers
// repeat it, with KrvCurlWs_Wait between calls.
int KrvCurlWs_Connect(KrvCurlWs *w) {
    if (w->connected) return 1;
    if (!w->multi) return -1;
    int running = 0;
    if (curl_multi_perform(w->multi, &running) != CURLM_OK) return -1;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(w->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        if (msg->data.result != CURLE_OK) return -1;
        curl_socket_t s = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(w->easy, CURLINFO_ACTIVESOCKET, &s) != CURLE_OK || s == CURL_SOCKET_BAD) return -1;
        w->socket = s;
        w->connected = 1;
        return 1;
    }
    // With no finished message, a transfer still running means keep going; none running means the
    // handshake cannot complete.
    return running ? 0 : -1;
}

int KrvCurlWs_Wait(KrvCurlWs *w, int write, int timeout) {
    if (!w->multi) return -1;
    curl_waitfd fd{};
    int count = 0;
    // Once the handshake is done the multi handle has no transfer left to watch, so the socket is
    // passed in by hand. Before that, libcurl polls its own sockets.
    if (w->connected) {
        fd.fd = w->socket;
        // Ask for write only with data waiting: an idle socket is usually writable and would end
        // the wait at once.
        fd.events = CURL_WAIT_POLLIN | (write ? CURL_WAIT_POLLOUT : 0);
        count = 1;
    }
    int ready = 0;
    return curl_multi_poll(w->multi, count ? &fd : nullptr, count, timeout, &ready) == CURLM_OK ? ready : -1;
}

// Meant for another thread while KrvCurlWs_Wait blocks. The caller must keep KrvCurlWs_Close from
// running meanwhile, as the pointer is read without a lock.
void KrvCurlWs_Wake(KrvCurlWs *w) {
    if (w->multi) curl_multi_wakeup(w->multi);
}

void KrvCurlWs_Close(KrvCurlWs *w) {
    // The easy handle leaves the multi handle before either is freed, the order libcurl asks for.
    // Either may be null after a failed open, and a second close does nothing.
    if (w->multi && w->easy) curl_multi_remove_handle(w->multi, w->easy);
    if (w->easy) curl_easy_cleanup(w->easy);
    if (w->multi) curl_multi_cleanup(w->multi);
    w->easy = nullptr;
    w->multi = nullptr;
    w->socket = CURL_SOCKET_BAD;
    w->connected = 0;
}

WsAssembly::Step WsAssembly::Add(const uint8_t *data, size_t size, bool binary, size_t bytesLeft, bool continued) {
    if (!started_) {
        // The first piece sets the type for the whole message; the flag on later pieces is
        // ignored.
        current_.binary = binary;
        started_ = true;
    }
    // Subtracting from the limit avoids overflow in the sum, and cannot wrap because the stored
    // size never passes the limit. The bytes gathered so far stay until Reset.
    if (size > kWsMessageMax - current_.bytes.size()) return Step::Failed;
    current_.bytes.insert(current_.bytes.end(), data, data + size);
    // A 10-byte frame read as 6 and 4 bytes gives More with 4 left, then Complete, unless another
    // fragment follows.
    return bytesLeft == 0 && !continued ? Step::Complete : Step::More;
}

// Call after Complete: taken earlier, the message is partial and its next piece would start a new
// one.
VoiceWsMessage WsAssembly::Take() {
    VoiceWsMessage m = std::move(current_);
    Reset();
    return m;
}

void WsAssembly::Reset() {
    current_ = VoiceWsMessage{};
    started_ = false;
}
