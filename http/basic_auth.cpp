#include "http/basic_auth.hpp"

#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace rivo::http {

namespace {

// Kept verdicts of each kind; past it those of that kind are all forgotten at once (each then
// costs one check again).
constexpr std::size_t kMostAllowed = 256;
constexpr std::size_t kMostDenied = 4096;

constexpr std::string_view kBcryptAlphabet =
    "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// "$2y$10$" and 53 characters of bcrypt's alphabet (22 of salt, 31 of hash); the cost, or -1.
int bcrypt_cost(std::string_view hash) {
    if (hash.size() != 60 || hash.substr(0, 2) != "$2" || hash[3] != '$' || hash[6] != '$')
        return -1;
    if (hash[2] != 'a' && hash[2] != 'b' && hash[2] != 'y') return -1;
    if (hash[4] < '0' || hash[4] > '3' || hash[5] < '0' || hash[5] > '9') return -1;
    const int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
    if (cost < 4 || cost > 31) return -1;
    for (const char c : hash.substr(7))
        if (kBcryptAlphabet.find(c) == std::string_view::npos) return -1;
    return cost;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with its padding; false on anything else.
bool base64_decode(std::string_view text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        unsigned bits = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            int value = 0;
            if (c == '=' && last && j >= 2) {
                ++padding;
            } else if (padding > 0 || (value = base64_value(c)) < 0) {
                return false;
            }
            bits = bits << 6 | static_cast<unsigned>(value);
        }
        out += static_cast<char>(bits >> 16 & 0xff);
        if (padding < 2) out += static_cast<char>(bits >> 8 & 0xff);
        if (padding < 1) out += static_cast<char>(bits & 0xff);
    }
    return true;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

}  // namespace

BasicAuth::BasicAuth(std::vector<std::pair<std::string, std::string>> users)
    : users_(std::move(users)) {
    int most = 4;
    for (const auto& [name, hash] : users_) {
        const int cost = bcrypt_cost(hash);
        if (cost < 0)
            throw std::invalid_argument("the password of user " + name +
                                        " is not a bcrypt hash ($2y$, $2b$ or $2a$)");
        most = std::max(most, cost);
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(most), nullptr, 0, setting,
                         sizeof setting) == nullptr)
        throw std::runtime_error("cannot make a bcrypt setting: " + std::string(strerror(errno)));
    dummy_setting_ = setting;
    if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1)
        throw std::runtime_error("cannot make the login's digest key");
}

std::size_t BasicAuth::DigestHash::operator()(const Digest& d) const {
    std::size_t h = 0;
    std::memcpy(&h, d.data(), sizeof h);  // a keyed digest: its bytes are already spread
    return h;
}

BasicAuth::Digest BasicAuth::digest_of(std::string_view authorization) const {
    Digest digest{};
    unsigned length = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
         reinterpret_cast<const unsigned char*>(authorization.data()), authorization.size(),
         digest.data(), &length);
    return digest;
}

bool BasicAuth::decode(std::string_view authorization, std::string& user, std::string& password) {
    const auto space = authorization.find(' ');
    if (space == std::string_view::npos || !equal_ignoring_case(authorization.substr(0, space), "basic"))
        return false;
    std::string_view encoded = authorization.substr(space + 1);
    while (!encoded.empty() && encoded.front() == ' ') encoded.remove_prefix(1);
    std::string pair;
    if (!base64_decode(encoded, pair)) return false;
    const auto colon = pair.find(':');
    if (colon == std::string::npos) return false;
    user = pair.substr(0, colon);
    password = pair.substr(colon + 1);
    return true;
}

BasicAuth::Verdict BasicAuth::remembered(std::string_view authorization) const {
    std::string user, password;
    if (!decode(authorization, user, password)) return Verdict::Denied;
    const Digest digest = digest_of(authorization);
    std::lock_guard lock(mutex_);
    if (allowed_.contains(digest)) return Verdict::Allowed;
    if (denied_.contains(digest)) return Verdict::Denied;
    return Verdict::Unknown;
}

bool BasicAuth::verify(const std::string& user, const std::string& password) const {
    const std::string* hash = nullptr;
    for (const auto& entry : users_)
        if (entry.first == user) hash = &entry.second;
    // crypt's working space is large (tens of kilobytes): on the heap, one for each check.
    auto data = std::make_unique<crypt_data>();
    const char* result =
        crypt_r(password.c_str(), hash != nullptr ? hash->c_str() : dummy_setting_.c_str(),
                data.get());
    if (hash == nullptr || result == nullptr) return false;
    const std::size_t length = std::strlen(result);
    return length == hash->size() && CRYPTO_memcmp(result, hash->data(), length) == 0;
}

bool BasicAuth::check(std::string_view authorization) {
    std::string user, password;
    if (!decode(authorization, user, password)) return false;
    // A password with a NUL in it is not the one any hash was made of.
    const bool allowed = password.find('\0') == std::string::npos && verify(user, password);
    const Digest digest = digest_of(authorization);
    std::lock_guard lock(mutex_);
    auto& kept = allowed ? allowed_ : denied_;
    if (kept.size() >= (allowed ? kMostAllowed : kMostDenied)) kept.clear();
    kept.insert(digest);
    return allowed;
}

}  // namespace rivo::http
