#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rivo::http {

// The login of a web configuration's basic_auth_users: names with bcrypt hashes, checked by
// the system's crypt (libxcrypt) and compared in constant time. A name nobody has is checked
// against a hash of the same cost, so an answer takes as long whether or not the name exists.
//
// bcrypt is slow on purpose (tens of milliseconds); an HTTP client sends its credentials with
// every request. So a verdict, once reached, is kept under a keyed digest of the whole
// Authorization field (HMAC-SHA-256 with a key made at start and never shown): the next
// request with the same field costs one digest, a right login and a repeated wrong one alike.
// Only a field never seen costs a bcrypt check.
class BasicAuth {
  public:
    // Throws std::invalid_argument naming the user whose hash is not bcrypt's.
    explicit BasicAuth(std::vector<std::pair<std::string, std::string>> users);

    enum class Verdict { Allowed, Denied, Unknown };

    // The verdict kept for this Authorization field (the whole value, "Basic ..."), or Unknown
    // when it must be checked. A field that is not a Basic login at all is Denied at once.
    Verdict remembered(std::string_view authorization) const;

    // Checks it (bcrypt: slow) and keeps the verdict; true when it names a user and its
    // password.
    bool check(std::string_view authorization);

    // The user and password a Basic field carries; false when it carries none.
    static bool decode(std::string_view authorization, std::string& user, std::string& password);

  private:
    using Digest = std::array<unsigned char, 32>;
    struct DigestHash {
        std::size_t operator()(const Digest& d) const;
    };
    Digest digest_of(std::string_view authorization) const;
    bool verify(const std::string& user, const std::string& password) const;

    std::vector<std::pair<std::string, std::string>> users_;
    std::string dummy_setting_;  // a bcrypt setting of the users' greatest cost
    std::array<unsigned char, 32> key_{};
    mutable std::mutex mutex_;
    // Kept apart, so that a flood of wrong logins never pushes out a right one.
    std::unordered_set<Digest, DigestHash> allowed_, denied_;
};

}  // namespace rivo::http
