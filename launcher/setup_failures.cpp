#include "launcher/setup_failures.h"

namespace {
struct FailureCode {
    SetupFailure failure;
    const char *code;
};
constexpr FailureCode kFailures[] = {
#define SETUP_FAILURE_ROW(id, code) {SetupFailure::id, code},
    SETUP_FAILURE_LIST(SETUP_FAILURE_ROW)
#undef SETUP_FAILURE_ROW
};
}  // namespace

const char *SetupFailure_Code(SetupFailure failure) {
    for (const FailureCode &f : kFailures)
        if (f.failure == failure) return f.code;
    return "";
}

SetupFailure SetupFailure_Of(const std::string &message) {
    for (const FailureCode &f : kFailures)
        if (message == f.code) return f.failure;
    const std::string prefixed = SetupFailure_Code(SetupFailure::PublicDownloadFailed);
    if (message.compare(0, prefixed.size(), prefixed) == 0) return SetupFailure::PublicDownloadFailed;
    return SetupFailure::Other;
}
