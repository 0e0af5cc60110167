// The installer's failure codes: the words a run stops with ("@stopped CODE") that the window
// turns into its own words through one table (setup_texts.cpp). A failure that is a sentence
// instead reaches the user through the install log, and the page shows the general text.
#pragma once
#include <string>

#define SETUP_FAILURE_LIST(X)                                     \
    X(IsoRequired, "ISO_REQUIRED")                                \
    X(InstallCancelled, "INSTALL_CANCELLED")                      \
    X(InstallStateFailed, "INSTALL_STATE_FAILED")                 \
    X(InstallFailed, "INSTALL_FAILED")                            \
    X(LanguageIsoMismatch, "LANGUAGE_ISO_MISMATCH")               \
    X(LanguageVerifyFailed, "LANGUAGE_VERIFY_FAILED")             \
    X(LanguageDownloadIncomplete, "LANGUAGE_DOWNLOAD_INCOMPLETE") \
    X(PublicDownloadToolMissing, "PUBLIC_DOWNLOAD_TOOL_MISSING")  \
    X(PublicDownloadFailed, "PUBLIC_DOWNLOAD_FAILED")             \
    X(GithubHelperMissing, "GITHUB_HELPER_MISSING")               \
    X(RodaRequiresEnglish, "RODA_REQUIRES_ENGLISH")               \
    X(RodaArchiveInvalid, "RODA_ARCHIVE_INVALID")                 \
    X(TexturePackInvalid, "TEXTURE_PACK_INVALID")                 \
    X(LanguagePackUnavailable, "LANGUAGE_PACK_UNAVAILABLE")       \
    X(RodaPackUnavailable, "RODA_PACK_UNAVAILABLE")               \
    X(TexturePackUnavailable, "TEXTURE_PACK_UNAVAILABLE")

enum class SetupFailure {
#define SETUP_FAILURE_ID(id, code) id,
    SETUP_FAILURE_LIST(SETUP_FAILURE_ID)
#undef SETUP_FAILURE_ID
        Other,  // a sentence, or a word the list does not hold
};

// The failure's code word; "" for Other.
const char *SetupFailure_Code(SetupFailure failure);
// The failure a run's stop message stands for. PUBLIC_DOWNLOAD_FAILED may carry details after the
// word; every other code is the whole message.
SetupFailure SetupFailure_Of(const std::string &message);
