#include "http/web_config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rivo::http {
namespace {

WebConfig parse(const std::string& text) {
    return parse_web_config(text, "web.yml", "/etc/rivo");
}

TEST(WebConfig, ReadsAnExportersFileWithTlsAndUsers) {
    const WebConfig config = parse(
        "# the view's own\n"
        "tls_server_config:\n"
        "  cert_file: server.pem\n"
        "  key_file: /etc/ssl/private/server.key\n"
        "  min_version: TLS13\n"
        "basic_auth_users:\n"
        "  prometheus: $2y$10$XzPeXVtSt3p3Bm0u7BDfLuv3Zl5vbp4yxiKa7jm6e6lWvJzYfEOn.\n"
        "  'alice': \"$2b$12$abcdefghijklmnopqrstuuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZa\"\n");
    ASSERT_TRUE(config.tls);
    EXPECT_EQ(config.tls->cert_file, "/etc/rivo/server.pem");  // beside the file, as exporters do
    EXPECT_EQ(config.tls->key_file, "/etc/ssl/private/server.key");
    EXPECT_EQ(config.tls->min_version, "TLS13");
    EXPECT_EQ(config.tls->client_auth_type, "NoClientCert");
    ASSERT_EQ(config.users.size(), 2u);
    EXPECT_EQ(config.users[0].first, "prometheus");
    EXPECT_EQ(config.users[1].first, "alice");
    EXPECT_EQ(config.users[1].second.substr(0, 7), "$2b$12$");
}

TEST(WebConfig, TakesEmptyAndNullPartsAsNotGiven) {
    const struct {
        const char* text;
        bool tls;
        std::size_t users;
    } rows[] = {
        {"", false, 0},
        {"# nothing yet\n", false, 0},
        {"tls_server_config:\nbasic_auth_users: ~\n", false, 0},
        {"tls_server_config: {cert_file: a.pem, key_file: a.key, client_ca_file: null}\n", true, 0},
        {"basic_auth_users: {u: $2y$04$abcdefghijklmnopqrstuuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZa}\n",
         false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const WebConfig config = parse(row.text);
        EXPECT_EQ(config.tls.has_value(), row.tls);
        EXPECT_EQ(config.users.size(), row.users);
    }
}

TEST(WebConfig, AClientCaAloneAsksForVerifiedClientCertificates) {
    const WebConfig config =
        parse("tls_server_config:\n  cert_file: s.pem\n  key_file: s.key\n  client_ca_file: ca.pem\n");
    ASSERT_TRUE(config.tls);
    EXPECT_EQ(config.tls->client_ca_file, "/etc/rivo/ca.pem");
    EXPECT_EQ(config.tls->client_auth_type, "RequireAndVerifyClientCert");
}

TEST(WebConfig, RefusesWhatItCannotUseNamingTheLineAndTheKey) {
    const struct {
        const char* text;
        const char* says;
    } rows[] = {
        {"tls_server_config:\n  cert_file: a\n  key_file: b\n  cert: inline\n",
         "web.yml: line 4: unknown key \"cert\" in tls_server_config"},
        {"http_server_config:\n  http2: false\n", "line 1: unknown key \"http_server_config\""},
        {"basic_auth_users: [a, b]\n", "line 1: basic_auth_users must be a mapping"},
        {"- just\n- a list\n", "the file must be a mapping"},
        {"tls_server_config:\n  cert_file: a\n", "tls_server_config has no key_file"},
        {"tls_server_config:\n  key_file: a\n", "tls_server_config has no cert_file"},
        {"tls_server_config:\n  cert_file: a\n  key_file: b\n  min_version: TLS14\n",
         "line 4: min_version \"TLS14\" is none of TLS10, TLS11, TLS12, TLS13"},
        {"tls_server_config:\n  cert_file: a\n  key_file: b\n  client_auth_type: Always\n",
         "client_auth_type \"Always\" is none of NoClientCert"},
        {"tls_server_config:\n  cert_file: a\n  key_file: b\n  client_auth_type: "
         "VerifyClientCertIfGiven\n",
         "needs a client_ca_file"},
        {"tls_server_config:\n  client_ca_file: ca.pem\n", "names no cert_file and key_file"},
        {"tls_server_config:\n  cert_file: [a, b]\n  key_file: b\n", "cert_file must be a single value"},
        {"basic_auth_users:\n  u: x\n  u: y\n", "line 3: \"u\" is given twice in basic_auth_users"},
        {"basic_auth_users:\n  u:\n", "user u has no password hash"},
        {"basic_auth_users:\n  'a:b': x\n", "is empty or holds ':'"},
        {"tls_server_config:\n  cert_file: 'a\n", "web.yml: line"},  // not YAML
        {"a: 1\n---\nb: 2\n", "holds more than one document"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        try {
            parse(row.text);
            ADD_FAILURE() << "taken";
        } catch (const WebConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("web.yml", 0), 0u) << e.what();
        }
    }
}

TEST(WebConfig, AFileThatCannotBeReadSaysSo) {
    try {
        read_web_config("/nonexistent/web.yml");
        ADD_FAILURE() << "taken";
    } catch (const WebConfigError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read /nonexistent/web.yml: No such file or directory");
    }
}

}  // namespace
}  // namespace rivo::http
