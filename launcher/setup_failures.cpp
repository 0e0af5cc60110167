/*
 * Turns failure values into code words and stop messages back into values, both through one table
 * expanded from SETUP_FAILURE_LIST, so a row added there serves both directions.
 */
#include "launcher/setup_failures.h"

#include "launcher/id_words.h"

namespace {
constexpr IdWord<SetupFailure> kFailures[] = {
#define SETUP_FAILURE_ROW(id, code) {SetupFailure::id, code},
    SETUP_FAILURE_LIST(SETUP_FAILURE_ROW)
#undef SETUP_FAILURE_ROW
};
}  // namespace

const char *SetupFailure_Code(SetupFailure failure) { return IdWord_Of(kFailures, failure); }

SetupFailure SetupFailure_Of(const std::string &message) {
    const SetupFailure whole = IdWord_Find(kFailures, message, SetupFailure::Other);
    if (whole != SetupFailure::Other) return whole;
    // Tried after the exact match: "PUBLIC_DOWNLOAD_FAILED: timeout" still maps to this failure.
    const std::string_view prefixed = SetupFailure_Code(SetupFailure::PublicDownloadFailed);
    if (std::string_view(message).starts_with(prefixed)) return SetupFailure::PublicDownloadFailed;
    return SetupFailure::Other;
}
