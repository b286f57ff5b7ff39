#include "http/basic_auth.hpp"

#include <crypt.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace rivo::http {
namespace {

// A bcrypt hash of password at the least cost, made by the system's crypt as htpasswd would.
std::string bcrypt(const std::string& password) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    EXPECT_NE(crypt_gensalt_rn("$2y$", 4, nullptr, 0, setting, sizeof setting), nullptr);
    auto data = std::make_unique<crypt_data>();
    return crypt_r(password.c_str(), setting, data.get());
}

std::string basic(const std::string& base64) {
    return "Basic " + base64;
}

TEST(BasicAuth, DecodesTheUserAndPasswordOfABasicField) {
    const struct {
        const char* field;
        bool basic;
        const char* user;
        const char* password;
    } rows[] = {
        {"Basic dTpw", true, "u", "p"},                      // u:p
        {"basic dTpw", true, "u", "p"},                      // the scheme in any case
        {"Basic  dTpw", true, "u", "p"},                     // spaces before the credentials
        {"Basic cHJvbTpzM2M6cmV0", true, "prom", "s3c:ret"},  // a colon in the password
        {"Basic OnA=", true, "", "p"},                       // an empty user
        {"Basic dTo=", true, "u", ""},                       // an empty password
        {"Basic dXNlcg==", false, "", ""},                   // no colon
        {"Basic dTpw=", false, "", ""},                      // not whole groups of four
        {"Basic d*pw", false, "", ""},                       // not base64
        {"Basic dT=w", false, "", ""},                       // padding inside
        {"Bearer dTpw", false, "", ""},
        {"Basic", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        std::string user = "left", password = "left";
        EXPECT_EQ(BasicAuth::decode(row.field, user, password), row.basic);
        if (row.basic) {
            EXPECT_EQ(user, row.user);
            EXPECT_EQ(password, row.password);
        }
    }
}

TEST(BasicAuth, AllowsOnlyAUserWithItsOwnPasswordAndKeepsEachVerdict) {
    BasicAuth login({{"prom", bcrypt("s3cret")}, {"alice", bcrypt("wonder")}});
    const std::string right = basic("cHJvbTpzM2NyZXQ=");         // prom:s3cret
    const std::string wrong = basic("cHJvbTpzM2NyZXQh");         // prom:s3cret!
    const std::string crossed = basic("YWxpY2U6czNjcmV0");       // alice:s3cret
    const std::string stranger = basic("bWFsbG9yeTpzM2NyZXQ=");  // mallory:s3cret
    for (const std::string& field : {right, wrong, crossed, stranger})
        EXPECT_EQ(login.remembered(field), BasicAuth::Verdict::Unknown) << field;
    EXPECT_TRUE(login.check(right));
    EXPECT_FALSE(login.check(wrong));
    EXPECT_FALSE(login.check(crossed));
    EXPECT_FALSE(login.check(stranger));  // checked against the dummy hash, never allowed
    EXPECT_TRUE(login.check(basic("YWxpY2U6d29uZGVy")));  // alice:wonder
    EXPECT_EQ(login.remembered(right), BasicAuth::Verdict::Allowed);
    EXPECT_EQ(login.remembered(wrong), BasicAuth::Verdict::Denied);
    EXPECT_EQ(login.remembered(stranger), BasicAuth::Verdict::Denied);
    // Not a Basic login at all: denied without a check.
    EXPECT_EQ(login.remembered("Bearer abc"), BasicAuth::Verdict::Denied);
    // A NUL in the password is not the password whose hash is kept.
    EXPECT_FALSE(login.check(basic("cHJvbTpzM2NyZXQAeA==")));  // prom:s3cret\0x
}

TEST(BasicAuth, RefusesAHashThatIsNotBcrypt) {
    for (const std::string& hash :
         {std::string("{SHA}W6ph5Mm5Pz8GgiULbPgzG37mj9g="), std::string("$apr1$x$y"),
          std::string("$2y$03$abcdefghijklmnopqrstuuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZa"),
          bcrypt("x").substr(0, 59), std::string("plain")}) {
        SCOPED_TRACE(hash);
        try {
            BasicAuth login({{"u", hash}});
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("user u is not a bcrypt hash"), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace rivo::http
