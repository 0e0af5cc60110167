// The project pair's anonymous sign-in against the fake project: the renewal interval, one
// sign-up per installation, renewal with the stored refresh token, the fall-back to a new account
// when the service forgot the token, and answers that store nothing.
#include "supabase_support.h"

namespace {

using krvsignal::identity;

std::string IdentityText(const std::string &refresh, const std::string &user) {
    return Sj{{"refresh_token", refresh}, {"user_id", user}}.dump();
}

TEST(SupaRenewal, IntervalFollowsExpiresIn) {
    struct {
        Sj answer;
        uint64_t ms;
    } cases[] = {
        {{{"expires_in", 1000}}, 940000},   {{{"expires_in", 120}}, 60000},    {{{"expires_in", 4000}}, 3540000},
        {{{"expires_in", "soon"}}, 240000}, {{{"expires_in", 3600}}, 3540000}, {{{"expires_in", 3601}}, 3540000},
        {{{"expires_in", 119}}, 60000},     {{{"expires_in", 30}}, 60000},     {{{"expires_in", 0}}, 60000},
        {{{"expires_in", -5}}, 240000},     {{{"expires_in", 900.5}}, 240000}, {Sj::object(), 240000},
        {Sj::array({1}), 240000},
    };
    for (auto &c : cases) EXPECT_EQ(krvsignal::RenewAfterMs(c.answer), c.ms) << c.answer.dump();
}

TEST_F(SupaTest, FreshInstallSignsUpOnceAndRenewsLater) {
    ASSERT_TRUE(krvsignal::authenticate());
    ASSERT_EQ(primary.Count("/auth/v1/signup"), 1);
    EXPECT_EQ(primary.Bodies("/auth/v1/signup")[0], Sj::parse(R"({"data":{"client":"Zarnoth"}})"));
    const loopkit::Request signUp = primary.Server().Requests()[0];
    EXPECT_EQ(signUp.headers.at("apikey"), primary.Key());
    EXPECT_EQ(signUp.headers.count("authorization"), 0u);
    const krvsignal::Identity &id = identity(kIdentityPrimary);
    std::vector<std::string> tokens = primary.Tokens();
    EXPECT_EQ(id.access, tokens[0]);
    EXPECT_EQ(id.user, primary.User(1));
    EXPECT_EQ(id.renewAt, gWorkerNow + 3540000);
    // The folder is private, the file holds the refresh token and user id only.
    std::string file = Test_ReadFile(id.file);
    EXPECT_EQ(Sj::parse(file), Sj::parse(IdentityText(tokens[1], primary.User(1))));
    EXPECT_EQ(ModeOf(id.file), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);

    // Before its renewal time the token is used as it is.
    gWorkerNow += 3539999;
    EXPECT_TRUE(krvsignal::authenticate());
    EXPECT_EQ(primary.Server().Requests().size(), 1u);
    gWorkerNow += 1;
    EXPECT_TRUE(krvsignal::authenticate());
    ASSERT_EQ(primary.Count("/auth/v1/token"), 1);
    EXPECT_EQ(primary.Bodies("/auth/v1/token")[0], (Sj{{"refresh_token", tokens[1]}}));
    EXPECT_EQ(primary.Server().Requests()[1].path, "/auth/v1/token?grant_type=refresh_token");
    EXPECT_EQ(primary.Count("/auth/v1/signup"), 1);
    EXPECT_EQ(id.access, primary.Tokens()[2]);
}

TEST_F(SupaTest, RenewalTimeComesFromTheAnswer) {
    struct {
        Sj expiresIn;
        uint64_t ms;
    } cases[] = {{1000, 940000}, {120, 60000}, {4000, 3540000}, {"soon", 240000}, {nullptr, 240000}};
    for (auto &c : cases) {
        krvsignal::ResetIdentitiesForTest();
        primary.SetExpiresIn(c.expiresIn);
        ASSERT_TRUE(krvsignal::authenticate()) << c.expiresIn;
        EXPECT_EQ(identity(kIdentityPrimary).renewAt - gWorkerNow, c.ms) << c.expiresIn;
    }
}

struct DeadCase {
    const char *name;
    const char *code;
    bool signUp;
};

class SupaDeadRefresh : public SupaTest, public ::testing::WithParamInterface<DeadCase> {};

TEST_P(SupaDeadRefresh, OnlyAForgottenTokenGivesANewAccount) {
    const DeadCase &c = GetParam();
    const std::string stored = "stored-refresh", user = "00000001-0000-4000-8000-000000000099";
    Test_WriteFile(folder + "/127-0.json", IdentityText(stored, user));
    primary.SetPathAnswer("/auth/v1/token", 400, Sj{{"error_code", c.code}, {"msg", "refused"}});
    EXPECT_EQ(krvsignal::authenticate(), c.signUp);
    EXPECT_EQ(primary.Count("/auth/v1/token"), 1);
    EXPECT_EQ(primary.Bodies("/auth/v1/token")[0], (Sj{{"refresh_token", stored}}));
    EXPECT_EQ(primary.Count("/auth/v1/signup"), c.signUp ? 1 : 0);
    const krvsignal::Identity &id = identity(kIdentityPrimary);
    if (c.signUp) {
        EXPECT_EQ(primary.Bodies("/auth/v1/signup")[0], Sj::parse(R"({"data":{"client":"Zarnoth"}})"));
        EXPECT_EQ(id.user, primary.User(1));
        EXPECT_EQ(Sj::parse(Test_ReadFile(folder + "/127-0.json")),
                  Sj::parse(IdentityText(primary.Tokens()[1], id.user)));
    } else {
        // The token stays for the next attempt; the file is untouched.
        EXPECT_EQ(id.refresh, stored);
        EXPECT_TRUE(id.access.empty());
        EXPECT_EQ(Test_ReadFile(folder + "/127-0.json"), IdentityText(stored, user));
        EXPECT_FALSE(krvsignal::authenticate());
        EXPECT_EQ(primary.Bodies("/auth/v1/token")[1], (Sj{{"refresh_token", stored}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, SupaDeadRefresh,
                         ::testing::Values(DeadCase{"NotFound", "refresh_token_not_found", true},
                                           DeadCase{"AlreadyUsed", "refresh_token_already_used", true},
                                           DeadCase{"SessionNotFound", "session_not_found", false},
                                           DeadCase{"OverRequestRate", "over_request_rate_limit", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SupaTest, FailedSignUpAfterAForgottenTokenFails) {
    Test_WriteFile(folder + "/127-0.json", IdentityText("stored-refresh", ""));
    primary.SetPathAnswer("/auth/v1/token", 400, Sj{{"error_code", "refresh_token_not_found"}});
    primary.SetPathAnswer("/auth/v1/signup", 500, Sj{{"msg", "down"}});
    EXPECT_FALSE(krvsignal::authenticate());
    EXPECT_EQ(primary.Count("/auth/v1/signup"), 1);
    EXPECT_TRUE(identity(kIdentityPrimary).access.empty());
}

TEST_F(SupaTest, AnswerOutsideItsLimitsStoresNothing) {
    const std::string user36 = primary.User(7);
    auto answer = [&](const std::string &access, const std::string &refresh, const Sj &user) {
        return Sj{{"access_token", access}, {"refresh_token", refresh}, {"user", user}, {"expires_in", 3600}};
    };
    struct {
        const char *name;
        Sj body;
        bool ok;
    } cases[] = {
        {"user37", answer("a", "r", Sj{{"id", user36 + "x"}}), false},
        {"user35", answer("a", "r", Sj{{"id", user36.substr(1)}}), false},
        {"userNotObject", answer("a", "r", Sj(user36)), false},
        {"noAccess", answer("", "r", Sj{{"id", user36}}), false},
        {"accessTooLong", answer(std::string(8193, 'a'), "r", Sj{{"id", user36}}), false},
        {"refreshTooLong", answer("a", std::string(1025, 'r'), Sj{{"id", user36}}), false},
        {"array", Sj::array({1, 2}), false},
        {"atTheLimits", answer(std::string(8192, 'a'), std::string(1024, 'r'), Sj{{"id", user36}}), true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        krvsignal::ResetIdentitiesForTest();
        unlink((folder + "/127-0.json").c_str());
        primary.SetPathAnswer("/auth/v1/signup", 200, c.body);
        EXPECT_EQ(krvsignal::authenticate(), c.ok);
        const krvsignal::Identity &id = identity(kIdentityPrimary);
        EXPECT_EQ(id.user.empty(), !c.ok);
        EXPECT_EQ(id.access.empty(), !c.ok);
        EXPECT_EQ(ModeOf(folder + "/127-0.json") != 0, c.ok);
    }
}

}  // namespace
