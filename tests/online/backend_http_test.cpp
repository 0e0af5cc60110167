// Backend HTTPS requests against the loopback fake backend: size limits before sending, answer
// limits, statuses, headers, certificates and the address rules.
#include <string>

#include "loop_server.h"
#include "online_fixture.h"
#include "port/signal/backend_http.h"
#include "port/signal/online_settings.h"
#include "test_support.h"

namespace {

using loopkit::LoopServer;
using loopkit::Reply;

// Members are built in the order they are declared: the certificates need the directory and the
// server keeps a pointer to them. Destruction runs in reverse, so the server goes first.
class BackendHttp : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        Online_Reset(pki.CaPath());
        server.SetReply("/v5/api", Reply{200, R"({"ok":true})"});
        server.SetReply("/v5/quelm-tube/replay", Reply{200, R"({"ok":true})"});
    }
    // There is no scheme here, and the client then speaks HTTPS; the plain HTTP test has to spell
    // out its scheme.
    std::string Host() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    // Sends without a token and with both flags false. The API key test needs the other values, so
    // it calls http directly.
    bool Post(const std::string &path, const Sj &body, Sj &answer, const char *host) {
        return krvsignal::http(path, body, false, answer, false, host, nullptr);
    }
    std::string dir = Test_TempDir("backend_http");
    loopkit::TestPki pki{dir, "ca"};
    LoopServer server{LoopServer::Kind::Http, &pki};
};

struct SizeCase {
    const char *name;
    const char *path;
    size_t body;
    bool sent;
};

class BackendHttpBody : public BackendHttp, public ::testing::WithParamInterface<SizeCase> {};

// The return value, the server's request list and the stored status must agree, so a request that
// was sent and then failed cannot pass for one refused beforehand.
TEST_P(BackendHttpBody, OverLongRequestsNeverLeave) {
    const SizeCase &c = GetParam();
    Sj body = Sj::parse(JsonOfSize(c.body));
    Sj answer;
    std::string host = Host();
    EXPECT_EQ(Post(c.path, body, answer, host.c_str()), c.sent);
    EXPECT_EQ(server.Requests().size(), c.sent ? 1u : 0u);
    EXPECT_EQ(krvsignal::lastHttpStatus, c.sent ? 200 : 0);
}

// Both limits are inclusive and depend on the path: 152128 bytes pass for the replay path and
// 152129 do not, while /v5/api stops after 20000.
INSTANTIATE_TEST_SUITE_P(Table, BackendHttpBody,
                         ::testing::Values(SizeCase{"ReplayOver", "/v5/quelm-tube/replay", 152129, false},
                                           SizeCase{"ReplayAt", "/v5/quelm-tube/replay", 152128, true},
                                           SizeCase{"ApiAt", "/v5/api", 20000, true},
                                           SizeCase{"ApiOver", "/v5/api", 20001, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both calls use the same path and get the same 2,000,000 byte answer, so only the op in the
// request body can decide which limit applies.
TEST_F(BackendHttp, LargeAnswerOnlyForProfileMedia) {
    std::string big = JsonOfSize(2000000);
    server.SetOpReply("profile_media_get", Reply{200, big});
    server.SetOpReply("profile_card_get", Reply{200, big});
    std::string host = Host();
    // A marker value: an answer refused for its size must leave the caller's object untouched, and
    // the status stays 0 although the server replied 200.
    Sj answer = "kept";
    EXPECT_TRUE(Post("/v5/api", Sj{{"op", "profile_media_get"}}, answer, host.c_str()));
    EXPECT_EQ(answer.dump().size(), big.size());
    answer = "kept";
    EXPECT_FALSE(Post("/v5/api", Sj{{"op", "profile_card_get"}}, answer, host.c_str()));
    EXPECT_EQ(answer, "kept");
    EXPECT_EQ(krvsignal::lastHttpStatus, 0);
}

TEST_F(BackendHttp, RejectedTokenKeepsTheErrorObject) {
    server.SetOpReply("nickname_get", Reply{401, R"({"error":"AUTH_REQUIRED"})"});
    server.SetOpReply("counts", Reply{204, ""});
    std::string host = Host();
    Sj answer;
    EXPECT_FALSE(Post("/v5/api", Sj{{"op", "nickname_get"}}, answer, host.c_str()));
    EXPECT_EQ(krvsignal::lastHttpStatus, 401);
    EXPECT_EQ(krvsignal::str(answer, "error"), "AUTH_REQUIRED");
    // A 204 counts as a failure here although it is a 2xx status, but the status itself is still
    // stored.
    EXPECT_FALSE(Post("/v5/api", Sj{{"op", "counts"}}, answer, host.c_str()));
    EXPECT_EQ(krvsignal::lastHttpStatus, 204);
    // Server data nested past the bound is not JSON to the client.
    server.SetOpReply("ranked_top", Reply{200, std::string(5000, '[') + std::string(5000, ']')});
    EXPECT_FALSE(Post("/v5/api", Sj{{"op", "ranked_top"}}, answer, host.c_str()));
    // The stored 200 tells this case from an oversized answer, which leaves 0. Here the answer is
    // overwritten with a discarded value.
    EXPECT_EQ(krvsignal::lastHttpStatus, 200);
    EXPECT_TRUE(answer.is_discarded());
}

TEST_F(BackendHttp, ApiKeyOnlyForTheProject) {
    Port_SettingTextSave("online_primary_host", Host().c_str());
    Port_SettingTextSave("online_primary_key", "krv_pub_test");
    server.SetReply("/rest/v1/rpc/x", Reply{200, "{}"});
    std::string token = "tok";
    Sj answer;
    // A null host selects the saved primary host and adds its key. The next call names the same
    // server explicitly and must go without the key.
    ASSERT_TRUE(krvsignal::http("/rest/v1/rpc/x", Sj::object(), true, answer, true, nullptr, &token));
    std::string host = Host();
    ASSERT_TRUE(krvsignal::http("/v5/api", Sj::object(), true, answer, true, host.c_str(), &token));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers["apikey"], "krv_pub_test");
    EXPECT_EQ(requests[0].headers["authorization"], "Bearer tok");
    EXPECT_EQ(requests[0].headers["content-type"], "application/json");
    EXPECT_EQ(requests[0].body, "{}");
    // Uses count because operator[] would insert an empty header and could not show that it is
    // absent.
    EXPECT_EQ(requests[1].headers.count("apikey"), 0u);
    EXPECT_EQ(requests[1].method, "POST");
}

TEST_F(BackendHttp, CertificateOfAnotherAuthorityFails) {
    loopkit::TestPki other(dir, "other");
    // The server still presents a certificate from the first authority, so the handshake fails
    // before any HTTP request can be recorded.
    Online_Reset(other.CaPath());
    std::string host = Host();
    Sj answer;
    EXPECT_FALSE(Post("/v5/api", Sj::object(), answer, host.c_str()));
    EXPECT_EQ(krvsignal::lastHttpStatus, 0);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(BackendHttp, PlainHttpOnlyToThisMachine) {
    LoopServer plain(LoopServer::Kind::Http);
    plain.SetReply("/v5/api", Reply{200, R"({"ok":1})"});
    Sj answer;
    std::string local = plain.Url("http");
    EXPECT_TRUE(Post("/v5/api", Sj::object(), answer, local.c_str()));
    // Refused before any connection is tried.
    for (const char *host : {"http://10.0.0.1", "http://127.0.0.1.example", "user@127.0.0.1", "a b", ""}) {
        EXPECT_FALSE(Post("/v5/api", Sj::object(), answer, host)) << host;
        // The accepted call before the loop left a success status, so 0 shows that a refused call
        // also clears the old one.
        EXPECT_EQ(krvsignal::lastHttpStatus, 0);
    }
    EXPECT_EQ(plain.Requests().size(), 1u);
}

TEST_F(BackendHttp, OverLongUrlIsRefused) {
    std::string host = Host();
    Sj answer;
    // The path alone is kOnlineUrlMax + 8 characters, so it is too long whatever the host adds.
    std::string path = "/v5/api?" + std::string(kOnlineUrlMax, 'q');
    EXPECT_FALSE(Post(path, Sj::object(), answer, host.c_str()));
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
