#include "http/tls_context.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rivo::http {

namespace {

// OpenSSL's reason for the last failure, in its own words ("no start line"), then cleared.
std::string openssl_reason() {
    std::string reason;
    while (const unsigned long code = ERR_get_error()) {
        const char* text = ERR_reason_error_string(code);
        if (reason.empty() && text != nullptr) reason = text;
    }
    return reason.empty() ? "not usable" : reason;
}

// A file that is not there or cannot be read says so in the system's words, before OpenSSL
// reads it and says something less plain.
void check_readable(const std::string& path, const std::string& what) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw WebConfigError("cannot read the " + what + " " + path + ": " + std::strerror(errno));
    std::fclose(file);
}

int least_version(const std::string& name) {
    return name == "TLS13" ? TLS1_3_VERSION : TLS1_2_VERSION;
}

// RequireAnyClientCert asks for a certificate and takes any: its chain is not checked.
int take_any_certificate(int, X509_STORE_CTX*) {
    return 1;
}

}  // namespace

TlsContext::TlsContext(const TlsServerConfig& config) {
    check_readable(config.cert_file, "certificate");
    check_readable(config.key_file, "key");
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr) throw WebConfigError("cannot set up TLS: " + openssl_reason());
    try {
        SSL_CTX_set_min_proto_version(context_, least_version(config.min_version));
        if (config.min_version == "TLS10" || config.min_version == "TLS11")
            note_ = "min_version " + config.min_version + " asks for less than TLS 1.2, the "
                    "least this view speaks";
        // No renegotiation (a client could make the server work again and again on one
        // connection), the server's order of ciphers, and idle connections' buffers given
        // back: a crowd of kept-alive connections costs no 34 KB each.
        SSL_CTX_set_options(context_, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
        SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE |
                                       SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                       SSL_MODE_RELEASE_BUFFERS);
        static const unsigned char kSessionContext[] = "rivo";
        SSL_CTX_set_session_id_context(context_, kSessionContext, sizeof kSessionContext - 1);
        if (SSL_CTX_use_certificate_chain_file(context_, config.cert_file.c_str()) != 1)
            throw WebConfigError("the certificate " + config.cert_file +
                                 " cannot be used: " + openssl_reason());
        const std::string mismatch =
            "the key " + config.key_file + " does not match the certificate " + config.cert_file;
        if (SSL_CTX_use_PrivateKey_file(context_, config.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
            // A key of another certificate is found out already as it is taken.
            if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH) {
                ERR_clear_error();
                throw WebConfigError(mismatch);
            }
            throw WebConfigError("the key " + config.key_file + " cannot be used: " +
                                 openssl_reason());
        }
        if (SSL_CTX_check_private_key(context_) != 1) {
            ERR_clear_error();
            throw WebConfigError(mismatch);
        }
        const std::string& type = config.client_auth_type;
        if (!config.client_ca_file.empty()) {
            check_readable(config.client_ca_file, "client CA file");
            if (SSL_CTX_load_verify_locations(context_, config.client_ca_file.c_str(), nullptr) !=
                1)
                throw WebConfigError("the client CA file " + config.client_ca_file +
                                     " cannot be used: " + openssl_reason());
            if (STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(config.client_ca_file.c_str()))
                SSL_CTX_set_client_CA_list(context_, names);
        }
        if (type == "RequestClientCert") {
            SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, take_any_certificate);
        } else if (type == "RequireAnyClientCert") {
            SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                               take_any_certificate);
        } else if (type == "VerifyClientCertIfGiven") {
            SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        } else if (type == "RequireAndVerifyClientCert") {
            SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                               nullptr);
        } else {
            SSL_CTX_set_verify(context_, SSL_VERIFY_NONE, nullptr);
        }
    } catch (...) {
        SSL_CTX_free(context_);
        throw;
    }
}

TlsContext::~TlsContext() {
    SSL_CTX_free(context_);
}

}  // namespace rivo::http
