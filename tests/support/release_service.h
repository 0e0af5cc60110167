// A fake release service on the loopback kit (TLS, 127.0.0.1 only) for the self-update's tests:
// the latest-release reply, the release's assets (directly or through a redirect), the route
// file, and misbehaving assets (missing, cut short, slow, longer than listed). Archives are signed
// with the tests' key pair, whose public half (release_test_key.h) the service has the program
// trust when it starts.
#pragma once
#include <sodium.h>

#include <cstdint>
#include <memory>
#include <string>

#include "loop_server.h"
#include "release_test_key.h"

namespace loopkit {

// The tests' release key pair (seed bytes 0x5a); another seed byte makes a stranger's key.
struct ReleaseSigner {
    uint8_t pub[crypto_sign_PUBLICKEYBYTES];
    uint8_t sec[crypto_sign_SECRETKEYBYTES];
    explicit ReleaseSigner(uint8_t seedByte = 0x5a);
    // 128 lower-case hex digits of the detached signature.
    std::string SignatureHex(const std::string &bytes) const;
};

// How the published archive and its listing look.
struct ReleaseSpec {
    std::string tag = "v0.1.39.7";
    std::string body = "The newest release.";
    std::string archive = std::string(70000, 'z');
    bool listSignature = true;         // a ".sig" asset is listed
    std::string signatureText;         // the .sig file; empty: signed by `signer` with a line feed
    uint8_t signerSeed = 0x5a;
    std::string digest = "sha256";     // "sha256": the real one; "none": no digest; else this text
    long long listedSize = -1;         // the asset's listed size; negative: the archive's size
    enum class Serve { Direct, Redirect, Short, Slow, Missing } serve = Serve::Direct;
    std::string extra;                 // raw JSON members added to the release object
};

class ReleaseService {
public:
    // Writes the test CA into `dir`; from now on this test program trusts the tests' release key
    // (and plain http from the loopback address).
    explicit ReleaseService(const std::string &dir);
    // The reply to the latest-release request and the assets behind it.
    void Publish(const ReleaseSpec &spec);
    // A raw latest-release reply (status 200 unless given).
    void SetLatestReply(const std::string &body, int status = 200);
    // The route file of the online routing branch.
    void SetRouteFile(const std::string &body);
    // The API base the game is told through QOR_UPDATE_API.
    std::string ApiBase() const;
    std::string Url(const std::string &path) const;
    const std::string &CaPath() const { return pki_.CaPath(); }
    LoopServer &Server() { return *server_; }

    static constexpr const char *kLatestPath = "/repos/zarnoth-project/zarnoth/releases/latest";
    static constexpr const char *kRoutePath = "/zarnoth-project/zarnoth/online-routing/policy.json";

private:
    TestPki pki_;
    std::unique_ptr<LoopServer> server_;
};

}  // namespace loopkit
