// Backend HTTPS requests: one blocking JSON POST, bounded in request size, answer size and time.
// Called on the backend thread only.
#pragma once
#include <string>

#include "port/signal/signal.h"

enum {
    kHttpBodyMax = 20000,
    kHttpAnswerMax = 65536,
    kHttpMediaAnswerMax = 2400000,  // "profile_media_get" on "/v5/api"
    kHttpTransferMs = 8000,
    kHttpConnectMs = 4000,
    kHttpOptionalTransferMs = 1600,
    kHttpOptionalConnectMs = 750,
};

namespace krvsignal {
// The HTTP status of the last request that got a response on this thread; 0 after a failed
// transfer or a refused request.
extern thread_local long lastHttpStatus;

// POSTs `body` to `path` on the worker API host `hostOverride`, or (null) on the active project
// with its "apikey". True for a 2xx status with a JSON answer; `answer` is left alone when no
// response came.
bool http(const std::string &path, const Sj &body, bool authenticated, Sj &answer, bool optional,
          const char *hostOverride, const std::string *accessOverride);
}  // namespace krvsignal
