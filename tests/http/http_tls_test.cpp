// The view over TLS and behind a login, as a web configuration file says: the handshake, the
// 401s, what a plain-HTTP client and a half-done handshake get, a flood of logins, and the
// file read again.
#include <crypt.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http/http_server.hpp"
#include "http/web_config.hpp"
#include "tests/http/http_test_client.hpp"

namespace rivo::http {
namespace {

namespace fs = std::filesystem;
using http_client::connect_to;
using http_client::read_to_end;
using http_client::send_all;
using http_client::set_patience;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Taken from the source folder, so the working directory does not matter. The trailing slash is
// needed because file names are appended directly.
const std::string kTls = RIVO_SOURCE_DIR "/tests/http/tls/";

// Makes a hash for basic_auth_users. Cost 4 is the lowest bcrypt allows and keeps the tests quick;
// one step more doubles the work. The null pointer lets the library draw its own random salt, so
// two hashes of one password differ. The result of crypt_r lies inside data, and the returned
// string copies it before data is freed.
std::string bcrypt(const std::string& password, unsigned long cost = 4) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    EXPECT_NE(crypt_gensalt_rn("$2y$", cost, nullptr, 0, setting, sizeof setting), nullptr);
    auto data = std::make_unique<crypt_data>();
    return crypt_r(password.c_str(), setting, data.get());
}

// A client of the view over TLS, checking its certificate against the tests' authority.
class TlsClient {
  public:
    // Connects the socket but leaves the handshake to handshake(), so that a test can expect it to
    // fail. A max_version of 0 sets no upper limit; TLS1_1_VERSION makes a client that offers
    // nothing newer than 1.1.
    explicit TlsClient(int port, int max_version = 0, bool verify = true) {
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
        if (max_version != 0) SSL_CTX_set_max_proto_version(context_, max_version);
        SSL_CTX_set_security_level(context_, 0);  // so that TLS 1.0 and 1.1 may be offered
        if (verify) {
            SSL_CTX_load_verify_locations(context_, (kTls + "ca.pem").c_str(), nullptr);
            // Without SSL_VERIFY_PEER a client finishes the handshake even when the certificate
            // does not lead back to ca.pem.
            SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        }
        fd_ = connect_to(port);
        set_patience(fd_, 30);  // a slow machine, valgrind: the flood's handshakes queue
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, fd_);
        // The certificate has to be valid for this address too, not merely signed by the right
        // authority.
        SSL_set1_host(ssl_, "127.0.0.1");
    }
    ~TlsClient() {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        // SSL_set_fd does not hand the socket over to OpenSSL, so SSL_free leaves it open and it
        // is closed here.
        if (fd_ >= 0) ::close(fd_);
    }
    bool handshake() {
        const bool done = SSL_connect(ssl_) == 1;
        // OpenSSL keeps its errors in a queue per thread; a refused handshake would otherwise
        // leave its entries to the next client used on the same thread.
        ERR_clear_error();
        return done;
    }
    std::string version() const { return SSL_get_version(ssl_); }
    std::string peer_name() const {
        // The get1 form returns a reference of its own, hence the X509_free below. Without a
        // certificate the name is empty.
        X509* peer = SSL_get1_peer_certificate(ssl_);
        if (peer == nullptr) return "";
        char name[256] = {};
        X509_NAME_oneline(X509_get_subject_name(peer), name, sizeof name);
        X509_free(peer);
        return name;
    }
    // Needs a finished handshake. A short text given in one call goes out as one TLS record, which
    // AnswersRequestsThatCameTogether depends on.
    void send(const std::string& bytes) {
        SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    }
    std::string read_to_end() {
        std::string answer;
        char buffer[16384];
        int n = 0;
        // Ends at the server's close, at an error or when a read gets nothing for thirty seconds,
        // so a request should ask for the connection to be closed.
        while ((n = SSL_read(ssl_, buffer, sizeof buffer)) > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
        ERR_clear_error();
        return answer;
    }
    // One request (closing the connection) and its whole answer.
    std::string get(const std::string& path, const std::string& authorization = "") {
        // This text begins like no status line, so a failed handshake shows up in the StartsWith
        // checks, and the flood counts it under other.
        if (!handshake()) return "no handshake";
        send("GET " + path + " HTTP/1.1\r\nHost: x\r\n" +
             (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") +
             "Connection: close\r\n\r\n");
        return read_to_end();
    }

  private:
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
};

const std::string kRight = "Basic cHJvbTpzM2NyZXQ=";  // prom:s3cret
// The right password with one character more, so a comparison that stopped at the shorter length
// would wrongly take it.
const std::string kWrong = "Basic cHJvbTpzM2NyZXQh";  // prom:s3cret!

// One path is enough to tell a 200 from a 404, and its fixed body shows that the route itself
// answered.
std::vector<HttpRoute> routes() {
    return {{"/metrics", [](const HttpRequest&) {
                 HttpResponse response;
                 response.set_body("fine\n", "text/plain");
                 return response;
             }}};
}

// A folder of web configuration files for one test.
class WebConfigFiles {
  public:
    // The process id keeps test programs running side by side apart, and the counter keeps apart
    // the folders made within one of them.
    WebConfigFiles()
        : folder_(fs::temp_directory_path() /
                  ("rivo-tls-" + std::to_string(::getpid()) + "-" + std::to_string(next_++))) {
        fs::create_directories(folder_);
    }
    ~WebConfigFiles() { fs::remove_all(folder_); }
    std::string write(const std::string& text, const std::string& name = "web.yml") {
        const fs::path path = folder_ / name;
        // The stream is a temporary, so the file is flushed and closed before the path is
        // returned. Writing again under the same name replaces the text, which is how the reload
        // test changes the file in use.
        std::ofstream(path) << text;
        return path.string();
    }
    // TLS with the tests' certificate, and the users given.
    std::string tls_with(const std::string& users) {
        // The users are ready YAML lines, indented by two spaces and ending in a newline. When
        // empty, the whole section is left out and the view asks for no login.
        return write("tls_server_config:\n  cert_file: " + kTls + "server.pem\n  key_file: " +
                     kTls + "server.key\n" + (users.empty() ? "" : "basic_auth_users:\n" + users));
    }

  private:
    static inline int next_ = 0;
    fs::path folder_;
};

// A running server under a given configuration file. The file is read before start, so the first
// connection already meets TLS and the login. errors stands before server because the server
// writes to it and has to be destroyed first.
struct Served {
    explicit Served(const std::string& web_config, HttpServer::Limits limits = {})
        : server(routes(), errors, limits) {
        server.use_web_config(web_config, "rivo-monitor");
        server.start(HttpAddress{"127.0.0.1", 0});
    }
    std::ostringstream errors;
    HttpServer server;
};

TEST(HttpTls, AnswersOverTls12And13WithItsCertificateAndRefusesOlderVersions) {
    WebConfigFiles files;
    Served served(files.tls_with(""));
    EXPECT_TRUE(served.server.serves_tls());
    // With no upper limit both sides settle on 1.3, a limit of 1.2 gives 1.2, and the two older
    // limits leave no version in common.
    const struct {
        int max_version;
        const char* version;  // empty: refused
    } rows[] = {{0, "TLSv1.3"}, {TLS1_2_VERSION, "TLSv1.2"}, {TLS1_1_VERSION, ""},
                {TLS1_VERSION, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.max_version);
        TlsClient client(served.server.port(), row.max_version);
        const bool done = client.handshake();
        EXPECT_EQ(done, std::string(row.version) != "");
        // A refused client has no session to ask about or send on.
        if (!done) continue;
        EXPECT_EQ(client.version(), row.version);
        EXPECT_EQ(client.peer_name(), "/CN=localhost");
        client.send("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const std::string answer = client.read_to_end();
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_THAT(answer, HasSubstr("\r\n\r\nfine\n"));
    }
}

// An exporter's file may allow TLS 1.0: the view takes the file, says so, and still asks 1.2.
TEST(HttpTls, RaisesALeastVersionBelowTls12AndSaysSo) {
    WebConfigFiles files;
    Served served(files.write("tls_server_config:\n  cert_file: " + kTls + "server.pem\n  key_file: " +
                              kTls + "server.key\n  min_version: TLS10\n"));
    EXPECT_THAT(served.errors.str(), HasSubstr("min_version TLS10 asks for less than TLS 1.2"));
    // This client offers at most 1.1, so its failure shows that the file's TLS10 was not what the
    // server went by.
    EXPECT_FALSE(TlsClient(served.server.port(), TLS1_1_VERSION).handshake());
    EXPECT_TRUE(TlsClient(served.server.port(), TLS1_2_VERSION).handshake());
}

TEST(HttpTls, AsksForTheLoginOnEveryPathAndAnswersARightOne) {
    WebConfigFiles files;
    Served served(files.tls_with("  prom: " + bcrypt("s3cret") + "\n"));
    // The order matters: the wrong logins come before the right one, and the right one comes
    // twice, so that its second check can use what the first one found.
    const struct {
        const char* path;
        std::string authorization;
        const char* status_line;
    } rows[] = {
        {"/metrics", "", "HTTP/1.1 401 Unauthorized\r\n"},
        {"/metrics", kWrong, "HTTP/1.1 401 Unauthorized\r\n"},
        {"/metrics", "Basic bWFsbG9yeTpzM2NyZXQ=", "HTTP/1.1 401 Unauthorized\r\n"},  // mallory
        {"/metrics", "Bearer abc", "HTTP/1.1 401 Unauthorized\r\n"},
        {"/nothing", "", "HTTP/1.1 401 Unauthorized\r\n"},  // the paths are not told
        {"/metrics", kRight, "HTTP/1.1 200 OK\r\n"},
        {"/metrics", kRight, "HTTP/1.1 200 OK\r\n"},  // the second time, from the kept verdict
        {"/nothing", kRight, "HTTP/1.1 404 Not Found\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + row.authorization);
        // A fresh connection for each row, so a login accepted on one connection cannot carry over
        // to the next.
        TlsClient client(served.server.port());
        const std::string answer = client.get(row.path, row.authorization);
        EXPECT_THAT(answer, StartsWith(row.status_line));
        if (std::string(row.status_line).find("401") != std::string::npos) {
            EXPECT_THAT(answer, HasSubstr("\r\nWWW-Authenticate: Basic realm=\"rivo\"\r\n"));
            // The refusal must not repeat the path, or it would help a client without a login to
            // learn which ones exist.
            EXPECT_THAT(answer, Not(HasSubstr("/metrics")));
        }
    }
}

// Two requests in one record: the second lies in TLS's buffer, not the socket's, and is
// answered all the same.
TEST(HttpTls, AnswersRequestsThatCameTogether) {
    WebConfigFiles files;
    Served served(files.tls_with(""));
    TlsClient client(served.server.port());
    ASSERT_TRUE(client.handshake());
    // The first request leaves the connection open, as HTTP/1.1 does by default, and the second
    // closes it so that read_to_end returns. A server that waited on the socket alone would see
    // nothing more to read after the first.
    client.send("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\nGET /metrics HTTP/1.1\r\nHost: x\r\n"
                "Connection: close\r\n\r\n");
    const auto answers = http_client::whole_answers(client.read_to_end());
    ASSERT_EQ(answers.size(), 2u);
    for (const std::string& answer : answers) EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK"));
}

TEST(HttpTls, AClientSpeakingPlainHttpGetsNoAnswer) {
    WebConfigFiles files;
    Served served(files.tls_with(""));
    const int fd = connect_to(served.server.port());
    send_all(fd, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    // An empty answer could also mean that three seconds passed in silence; closed tells the
    // server's hanging up from that.
    bool closed = false;
    const std::string answer = read_to_end(fd, 3.0, &closed);
    ::close(fd);
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(closed);
}

// Half-done handshakes wait like half requests: closed after the read timeout, and at the
// connection limit the longest waiting makes room for a client that finishes its own.
TEST(HttpTls, ShedsHalfDoneHandshakesLikeSlowClients) {
    WebConfigFiles files;
    HttpServer::Limits limits;
    // Eight stalled clients fill this limit exactly, so the TLS client below is the ninth and gets
    // in only if one of them is dropped.
    limits.connections = 8;
    limits.read_timeout_s = 1;
    Served served(files.tls_with(""), limits);
    std::vector<int> stalled;
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(connect_to(served.server.port()));
        // The length is given because the fifth byte is zero, where a plain C string would end.
        send_all(stalled.back(), std::string("\x16\x03\x01\x02\x00\x01", 6));  // a hello begun
        // The pauses give the connections distinct ages. Together they take about 160 ms, well
        // under the one-second read timeout, so the ninth client arrives before that timeout has
        // made room.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    TlsClient client(served.server.port());
    EXPECT_THAT(client.get("/metrics"), StartsWith("HTTP/1.1 200 OK\r\n"));
    for (int fd : stalled) {
        bool closed = false;
        // Four seconds outlast the read timeout of one, so each stalled client has been dropped by
        // then, whether to make room or for being late, and without having been sent a byte.
        EXPECT_EQ(read_to_end(fd, 4.0, &closed), "");
        EXPECT_TRUE(closed);
        ::close(fd);
    }
}

// Logins never seen are checked one at a time behind a short queue: past it, 503 at once,
// and a login already known is answered meanwhile.
TEST(HttpTls, AFloodOfNewLoginsIsRefusedPastItsQueueWhileAKnownOneIsAnswered) {
    WebConfigFiles files;
    HttpServer::Limits limits;
    limits.read_timeout_s = 30;  // the flood's handshakes are not what is tested
    // Cost 6 takes four times the work of cost 4, which makes a check slow enough for the queue
    // behind it to fill.
    Served served(files.tls_with("  prom: " + bcrypt("s3cret", 6) + "\n"), limits);
    // Makes the right login known before the flood begins; the later request relies on this to
    // pass the queue by.
    ASSERT_THAT(TlsClient(served.server.port()).get("/metrics", kRight),
                StartsWith("HTTP/1.1 200 OK"));
    std::atomic<int> refused{0}, busy{0}, other{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 40; ++i) {
        // i is captured by value because the loop goes on changing it; the server and the counters
        // are shared by reference and outlive the threads, which are joined below.
        flood.emplace_back([&, i] {
            // prom:wrongNNN, each a field never seen before.
            const std::string user_password = "prom:wrong" + std::to_string(100 + i);
            // Base64 turns three bytes, or a last part of them, into four characters, and
            // EVP_EncodeBlock adds a zero. prom:wrong100 has 13 bytes, so 4 * 5 + 1 = 21; the
            // resize below drops the zero and leaves 20.
            std::string encoded(4 * ((user_password.size() + 2) / 3) + 1, '\0');
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                            reinterpret_cast<const unsigned char*>(user_password.data()),
                            static_cast<int>(user_password.size()));
            encoded.resize(std::strlen(encoded.c_str()));
            const std::string answer =
                TlsClient(served.server.port()).get("/metrics", "Basic " + encoded);
            if (answer.rfind("HTTP/1.1 401", 0) == 0) {
                ++refused;
            } else if (answer.rfind("HTTP/1.1 503", 0) == 0 &&
                       answer.find("\r\nRetry-After: ") != std::string::npos) {
                ++busy;
            } else {
                // Takes in failed handshakes and a 503 without Retry-After, so that neither passes
                // for a proper refusal.
                ++other;
            }
        });
    }
    // Gives the flood time to get under way, so that the known login is asked for while new ones
    // are waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // An EXPECT, because an ASSERT would leave the function before the joins, and destroying a
    // thread that is still joinable ends the program.
    EXPECT_THAT(TlsClient(served.server.port()).get("/metrics", kRight),
                StartsWith("HTTP/1.1 200 OK"));
    for (std::thread& t : flood) t.join();
    EXPECT_EQ(other.load(), 0);
    // Some turned away and some checked: the queue has an end, yet it does not refuse everything.
    EXPECT_GT(busy.load(), 0);
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(refused.load() + busy.load(), 40);
}

TEST(HttpTls, ReadsTheFileAgainAndKeepsTheOneInUseWhenTheNewCannotBeUsed) {
    WebConfigFiles files;
    const std::string path = files.tls_with("  prom: " + bcrypt("s3cret") + "\n");
    Served served(path);
    // The outcome of a reload is seen in errors, so this polls until that holds the given number
    // of lines, counted from the start and not from this reload: hence 1, 2 and 3 below. After
    // about five seconds it gives up quietly and the checks that follow fail instead.
    const auto reload_and_wait = [&](std::size_t lines) {
        served.server.reload_web_config();
        for (int i = 0; i < 500; ++i) {
            const std::string said = served.errors.str();
            if (static_cast<std::size_t>(std::count(said.begin(), said.end(), '\n')) >= lines)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Replaces the web.yml in use with one whose key belongs to another certificate.
    files.write("tls_server_config:\n  cert_file: " + kTls + "server.pem\n  key_file: " + kTls +
                "other.key\n");
    reload_and_wait(1);
    EXPECT_THAT(served.errors.str(), HasSubstr("does not match the certificate"));
    EXPECT_THAT(served.errors.str(), HasSubstr("keeping the web config in use"));
    EXPECT_THAT(TlsClient(served.server.port()).get("/metrics", kRight), StartsWith("HTTP/1.1 200"));

    // Usable by itself, but it has no TLS section; taking it would send logins in the clear, so
    // the running view must refuse it.
    files.write("basic_auth_users:\n  prom: " + bcrypt("s3cret") + "\n");
    reload_and_wait(2);
    EXPECT_THAT(served.errors.str(), HasSubstr("would switch the view to plain HTTP"));
    EXPECT_TRUE(served.server.serves_tls());

    // prom's new password: the old one no longer opens the view.
    files.tls_with("  prom: " + bcrypt("n3w") + "\n");
    reload_and_wait(3);
    EXPECT_THAT(served.errors.str(), HasSubstr("read again"));
    // This login was accepted before the reload, so a verdict kept from then must not outlive the
    // old password.
    EXPECT_THAT(TlsClient(served.server.port()).get("/metrics", kRight), StartsWith("HTTP/1.1 401"));
    EXPECT_THAT(TlsClient(served.server.port()).get("/metrics", "Basic cHJvbTpuM3c="),
                StartsWith("HTTP/1.1 200"));  // prom:n3w
}

TEST(HttpTls, RefusesAtStartAFileItCannotUseWithTheReason) {
    WebConfigFiles files;
    // The rows that test a key use a good certificate, so the reason given can only be about the
    // key.
    const struct {
        std::string text;
        const char* says;
    } rows[] = {
        {"tls_server_config:\n  cert_file: " + kTls + "missing.pem\n  key_file: " + kTls +
             "server.key\n",
         "cannot read the certificate " RIVO_SOURCE_DIR "/tests/http/tls/missing.pem: No such file"},
        {"tls_server_config:\n  cert_file: " + kTls + "server.pem\n  key_file: " + kTls +
             "gone.key\n",
         "cannot read the key"},
        {"tls_server_config:\n  cert_file: " + kTls + "server.pem\n  key_file: " + kTls +
             "other.key\n",
         "does not match the certificate"},
        {"tls_server_config:\n  cert_file: " + kTls + "README\n  key_file: " + kTls +
             "server.key\n",
         "the certificate " RIVO_SOURCE_DIR "/tests/http/tls/README cannot be used"},
        {"basic_auth_users:\n  prom: s3cret\n", "the password of user prom is not a bcrypt hash"},
        {"tls_server_config:\n  cert: x\n", "unknown key \"cert\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string path = files.write(row.text);
        std::ostringstream errors;
        HttpServer server(routes(), errors);
        try {
            server.use_web_config(path, "rivo-monitor");
            // Records the failure without leaving the test, so the remaining rows are still tried.
            ADD_FAILURE() << "taken";
        } catch (const WebConfigError& e) {
            EXPECT_THAT(e.what(), HasSubstr(row.says));
            // The message has to open with the configuration file's own path, so that the reader
            // knows which file to mend.
            EXPECT_THAT(e.what(), StartsWith(path));
        }
    }
}

}  // namespace
}  // namespace rivo::http
