// The fake release service (see release_service.h).
#include "release_service.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "port/update/update_net.h"

namespace loopkit {
namespace {
constexpr int kSlowMs = 30000;
constexpr const char *kArchiveName = "Zarnoth-linux-x64.zip";
}  // namespace

// Fills the whole seed with one repeated byte, so the same byte yields the same key pair on every
// run. That is what lets the public half be kept as a constant in release_test_key.h.
ReleaseSigner::ReleaseSigner(uint8_t seedByte) {
    uint8_t seed[crypto_sign_SEEDBYTES];
    for (auto &b : seed) b = seedByte;
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and several signers can be made in one process.
    if (sodium_init() < 0) abort();
    crypto_sign_seed_keypair(pub, sec, seed);
}

std::string ReleaseSigner::SignatureHex(const std::string &bytes) const {
    uint8_t sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), sec);
    // Two digits for each signature byte plus the terminating zero that sodium_bin2hex writes: 2 *
    // 64 + 1 = 129.
    char hex[2 * crypto_sign_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, sig, sizeof sig);
    return hex;
}

// `server_` is handed the address of `pki_`, so `pki_` must stay declared before it in the class:
// members are built in declaration order and destroyed in reverse.
ReleaseService::ReleaseService(const std::string &dir)
    : pki_(dir, "release-ca.pem"), server_(std::make_unique<LoopServer>(LoopServer::Kind::Http, &pki_)) {
    updnet::TrustTestService(kReleaseTestKeyHex);
}

std::string ReleaseService::ApiBase() const { return server_->Url("https"); }

std::string ReleaseService::Url(const std::string &path) const { return server_->Url("https", path); }

void ReleaseService::SetLatestReply(const std::string &body, int status) { server_->SetReply(kLatestPath, {status, body}); }

void ReleaseService::SetRouteFile(const std::string &body) { server_->SetReply(kRoutePath, {200, body}); }

// Sets the replies for the archive and its signature first and the latest-release reply last, so a
// client that sees the new listing finds its assets already in place.
void ReleaseService::Publish(const ReleaseSpec &spec) {
    const std::string archivePath = "/download/" + spec.tag + "/" + kArchiveName;
    const std::string sigPath = archivePath + ".sig";
    // Zero counts as a claimed size; only a negative value falls back to the archive's real
    // length.
    long long listed = spec.listedSize >= 0 ? spec.listedSize : static_cast<long long>(spec.archive.size());
    char digest[crypto_hash_sha256_BYTES * 2 + 1];
    uint8_t raw[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(raw, reinterpret_cast<const uint8_t *>(spec.archive.data()), spec.archive.size());
    sodium_bin2hex(digest, sizeof digest, raw, sizeof raw);

    nlohmann::json zip = {{"name", kArchiveName}, {"size", listed}};
    std::string listedUrl = archivePath;
    switch (spec.serve) {
    case ReleaseSpec::Serve::Direct: server_->SetReply(archivePath, {200, spec.archive, "", -1, 0, "application/zip"}); break;
    case ReleaseSpec::Serve::Redirect:
        listedUrl = "/redirect/" + spec.tag + "/" + kArchiveName;
        server_->SetReply(listedUrl, {302, "", Url(archivePath), -1, 0, "text/plain"});
        server_->SetReply(archivePath, {200, spec.archive, "", -1, 0, "application/zip"});
        break;
    // With the default 70000-byte archive, 69999 bytes are sent against a promised length of
    // 70000.
    case ReleaseSpec::Serve::Short:
        // Promises the whole archive and ends one byte early.
        server_->SetReply(archivePath, {200, spec.archive.substr(0, spec.archive.size() - 1), "",
                                        static_cast<long long>(spec.archive.size()), 0, "application/zip"});
        break;
    case ReleaseSpec::Serve::Slow: server_->SetReply(archivePath, {200, spec.archive, "", -1, kSlowMs, "application/zip"}); break;
    case ReleaseSpec::Serve::Missing: break;
    }
    zip["browser_download_url"] = Url(listedUrl);
    // Any other text goes into the listing verbatim, so a test can present a wrong or malformed
    // digest.
    if (spec.digest == "sha256") zip["digest"] = std::string("sha256:") + digest;
    else if (spec.digest != "none") zip["digest"] = spec.digest;
    nlohmann::json assets = nlohmann::json::array({zip});
    if (spec.listSignature) {
        // The signature covers the full archive even when the body is served short.
        std::string text = spec.signatureText.empty() ? ReleaseSigner(spec.signerSeed).SignatureHex(spec.archive) + "\n"
                                                       : spec.signatureText;
        server_->SetReply(sigPath, {200, text, "", -1, 0, "text/plain"});
        assets.push_back({{"name", std::string(kArchiveName) + ".sig"},
                          {"size", text.size()},
                          {"browser_download_url", Url(sigPath)}});
    }
    nlohmann::json release = {{"tag_name", spec.tag},
                              {"body", spec.body},
                              {"html_url", Url("/releases/tag/" + spec.tag)},
                              {"assets", assets}};
    std::string text = release.dump();
    // Spliced in as text, without parsing: {"a":1} with extra "b":2 becomes {"a":1,"b":2}. `extra`
    // therefore carries no leading comma, and may repeat a key that a json object would hold only
    // once.
    if (!spec.extra.empty()) text = text.substr(0, text.size() - 1) + "," + spec.extra + "}";
    SetLatestReply(text);
}

}  // namespace loopkit
