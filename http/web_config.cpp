/*
 * Reads a web configuration file into a WebConfig, refusing what it does not know rather than
 * skipping it. The text is loaded whole by libyaml into a Document, whose each_pair() hands the
 * keys of a mapping to a callback; the top level passes its two sections to read_tls() and
 * read_users(). Errors leave as WebConfigError with the file's name and, where a place is known,
 * its line. File names are made relative to the configuration's own folder, but the files they
 * name are not opened here.
 */
#include "http/web_config.hpp"

#include <yaml.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace rivo::http {

namespace {

// A web configuration is a few lines; anything much longer is not one.
constexpr std::size_t kMostBytes = 1024 * 1024;

// These lists serve both to check a key or value and, for the values, to name the choices in the
// error. The comparison is exact, case included: "tls12" is refused.
constexpr std::array kClientAuthTypes{"NoClientCert", "RequestClientCert", "RequireAnyClientCert",
                                      "VerifyClientCertIfGiven", "RequireAndVerifyClientCert"};
constexpr std::array kTlsKeys{"cert_file", "key_file", "client_ca_file", "client_auth_type",
                              "min_version"};
constexpr std::array kVersions{"TLS10", "TLS11", "TLS12", "TLS13"};

// The parsed YAML document, walked only as deep as the format goes (aliases are shared nodes,
// never copies, so nothing in a file can make the walk long).
class Document {
  public:
    // Loads the first document, then tries for another to refuse a file that holds two. A
    // constructor that throws gets no destructor call, so each throw here first frees what was
    // made.
    Document(std::string_view text, const std::string& name) : name_(name) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
        if (yaml_parser_load(&parser_, &document_) == 0) {
            const std::string problem = parser_.problem != nullptr ? parser_.problem : "not YAML";
            const auto line = parser_.problem_mark.line + 1;
            yaml_parser_delete(&parser_);
            throw WebConfigError(name_ + ": line " + std::to_string(line) + ": " + problem);
        }
        yaml_document_t next;
        if (yaml_parser_load(&parser_, &next) != 0) {
            // At the end of the text the parser still succeeds, with a document that has no root,
            // so it is the root that tells whether something more came.
            const bool more = yaml_document_get_root_node(&next) != nullptr;
            yaml_document_delete(&next);
            if (more) {
                // Not yet made whole, so no destructor would free them.
                yaml_document_delete(&document_);
                yaml_parser_delete(&parser_);
                throw WebConfigError(name_ + ": holds more than one document");
            }
        }
        loaded_ = true;
    }
    ~Document() {
        if (loaded_) yaml_document_delete(&document_);
        yaml_parser_delete(&parser_);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    yaml_node_t* root() { return yaml_document_get_root_node(&document_); }
    yaml_node_t* node(int index) { return yaml_document_get_node(&document_, index); }

    [[noreturn]] void fail(const yaml_node_t* at, const std::string& why) {
        std::string where = name_;
        if (at != nullptr) where += ": line " + std::to_string(at->start_mark.line + 1);
        // The document is freed by the destructor as the exception leaves.
        throw WebConfigError(where + ": " + why);
    }

    static bool is_null(const yaml_node_t* n) {
        // Only a plain scalar can be null: cert_file: ~ gives no name, while a quoted "~" is a
        // file called ~.
        if (n->type != YAML_SCALAR_NODE || n->data.scalar.style != YAML_PLAIN_SCALAR_STYLE)
            return false;
        const std::string text = scalar(n);
        return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
    }

    static std::string scalar(const yaml_node_t* n) {
        // The node must be a scalar, as its data is a union. The length is used because the value
        // may hold zero bytes.
        return std::string(reinterpret_cast<const char*>(n->data.scalar.value),
                           n->data.scalar.length);
    }

    std::string text_of(const yaml_node_t* n, const std::string& key) {
        if (n->type != YAML_SCALAR_NODE) fail(n, key + " must be a single value");
        // A key written without a value thus reads as empty text, which the callers treat as not
        // given.
        if (is_null(n)) return "";
        return scalar(n);
    }

    // Each key of a mapping with its value, a key given twice refused.
    template <typename Take>
    void each_pair(yaml_node_t* mapping, const std::string& what, Take take) {
        if (mapping->type != YAML_MAPPING_NODE) fail(mapping, what + " must be a mapping");
        std::vector<std::string> seen;
        // top points one past the last pair, so an empty mapping calls take not once.
        for (yaml_node_pair_t* pair = mapping->data.mapping.pairs.start;
             pair < mapping->data.mapping.pairs.top; ++pair) {
            yaml_node_t* key = node(pair->key);
            yaml_node_t* value = node(pair->value);
            if (key->type != YAML_SCALAR_NODE) fail(key, "a key in " + what + " is not a name");
            const std::string name = scalar(key);
            // Names are compared as text, so a quoted and a plain spelling of one key count as the
            // same. This comes before take, which therefore never sees a name twice and need not
            // guard against overwriting.
            for (const std::string& earlier : seen)
                if (earlier == name) fail(key, "\"" + name + "\" is given twice in " + what);
            seen.push_back(name);
            take(key, name, value);
        }
    }

  private:
    std::string name_;
    yaml_parser_t parser_{};
    yaml_document_t document_{};
    bool loaded_ = false;
};

template <std::size_t N>
bool one_of(const std::string& value, const std::array<const char*, N>& names) {
    for (const char* name : names)
        if (value == name) return true;
    return false;
}

template <std::size_t N>
std::string listed(const std::array<const char*, N>& names) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) text += std::string(i > 0 ? ", " : "") + names[i];
    return text;
}

std::string in_folder(const std::string& file, const std::string& folder) {
    // With the folder /etc/rivo, cert.pem becomes /etc/rivo/cert.pem and /keys/a.pem stays as it
    // is. An empty name must stay empty, because read_tls() takes that to mean the key was not
    // given.
    if (file.empty() || file.front() == '/' || folder.empty()) return file;
    return folder + "/" + file;
}

void read_tls(Document& doc, yaml_node_t* mapping, const std::string& folder, WebConfig& config) {
    // Filled key by key and copied to config only at the end. Keys may come in any order, so the
    // rules that tie one to another wait until all of them have been read.
    TlsServerConfig tls;
    bool auth_type_given = false;
    const yaml_node_t* first_line = mapping;
    doc.each_pair(mapping, "tls_server_config",
                  [&](const yaml_node_t* key, const std::string& name, yaml_node_t* value) {
                      if (!one_of(name, kTlsKeys))
                          doc.fail(key, "unknown key \"" + name + "\" in tls_server_config");
                      const std::string text = doc.text_of(value, name);
                      if (name == "cert_file") {
                          tls.cert_file = in_folder(text, folder);
                      } else if (name == "key_file") {
                          tls.key_file = in_folder(text, folder);
                      } else if (name == "client_ca_file") {
                          tls.client_ca_file = in_folder(text, folder);
                      } else if (name == "client_auth_type") {
                          if (!text.empty() && !one_of(text, kClientAuthTypes))
                              doc.fail(value, "client_auth_type \"" + text + "\" is none of " +
                                                  listed(kClientAuthTypes));
                          // An empty value leaves the default in place.
                          if (!text.empty()) tls.client_auth_type = text;
                          // Kept apart from the value, so that a type written in the file can be
                          // told from the default when a client CA is named.
                          auth_type_given = !text.empty();
                      } else if (name == "min_version") {
                          if (!text.empty() && !one_of(text, kVersions))
                              doc.fail(value, "min_version \"" + text + "\" is none of " +
                                                  listed(kVersions));
                          if (!text.empty()) tls.min_version = text;
                      }
                  });
    // Neither certificate nor key: plain HTTP, as the exporters read such a file.
    if (tls.cert_file.empty() && tls.key_file.empty()) {
        // Plain HTTP cannot ask for client certificates, so such a file is refused rather than
        // quietly served without them. Any client_auth_type written out counts, NoClientCert too.
        if (!tls.client_ca_file.empty() || auth_type_given)
            doc.fail(first_line, "tls_server_config asks for client certificates but names no "
                                 "cert_file and key_file of the view's own");
        return;
    }
    if (tls.cert_file.empty()) doc.fail(first_line, "tls_server_config has no cert_file");
    if (tls.key_file.empty()) doc.fail(first_line, "tls_server_config has no key_file");
    // Naming a CA without saying how to use it gets the strictest type. One the file does give is
    // kept, even if it verifies nothing.
    if (!auth_type_given && !tls.client_ca_file.empty())
        tls.client_auth_type = "RequireAndVerifyClientCert";
    // The other types never check a certificate against a CA, so they can do without the file.
    const bool verifies = tls.client_auth_type == "VerifyClientCertIfGiven" ||
                          tls.client_auth_type == "RequireAndVerifyClientCert";
    if (verifies && tls.client_ca_file.empty())
        doc.fail(first_line, "client_auth_type " + tls.client_auth_type +
                                 " needs a client_ca_file to verify against");
    config.tls = tls;
}

void read_users(Document& doc, yaml_node_t* mapping, WebConfig& config) {
    doc.each_pair(mapping, "basic_auth_users",
                  [&](const yaml_node_t* key, const std::string& name, yaml_node_t* value) {
                      // Basic credentials travel as user:password and are split at the first
                      // colon, so a name holding one could never match.
                      if (name.empty() || name.find(':') != std::string::npos)
                          doc.fail(key, "a user name in basic_auth_users is empty or holds ':'");
                      const std::string hash = doc.text_of(value, "user " + name);
                      // A user left without a hash is an error, not a user without a password. The
                      // form of the hash is not looked at here.
                      if (hash.empty()) doc.fail(value, "user " + name + " has no password hash");
                      config.users.emplace_back(name, hash);
                  });
}

}  // namespace

WebConfig parse_web_config(std::string_view text, const std::string& name,
                           const std::string& folder) {
    // name is used only in error messages; folder is what relative file names in the text are
    // joined to. Nodes belong to doc, so what goes into config is copied out as strings.
    Document doc(text, name);
    WebConfig config;
    yaml_node_t* root = doc.root();
    if (root == nullptr || Document::is_null(root)) return config;  // an empty file: plain HTTP
    doc.each_pair(root, "the file",
                  [&](const yaml_node_t* key, const std::string& key_name, yaml_node_t* value) {
                      if (key_name == "tls_server_config") {
                          // A section with nothing under it counts as left out, so commenting out
                          // all its lines does not make the file unusable.
                          if (!Document::is_null(value)) read_tls(doc, value, folder, config);
                      } else if (key_name == "basic_auth_users") {
                          if (!Document::is_null(value)) read_users(doc, value, config);
                      } else {
                          doc.fail(key, "unknown key \"" + key_name + "\"");
                      }
                  });
    return config;
}

WebConfig read_web_config(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw WebConfigError("cannot read " + path + ": " + std::strerror(errno));
    std::string text;
    char buffer[64 * 1024];
    // The last read usually comes up short and fails, yet has bytes to give, which gcount()
    // catches: a file of 100000 bytes comes as 65536 and then 34464.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        // Checked after each piece, so an endless input is given up at most one buffer past the
        // limit.
        if (text.size() > kMostBytes) throw WebConfigError(path + ": too long for a web config");
    }
    // The loop ends alike at the end of the file and on a read error; only bad() tells a file cut
    // short by an error from a whole one.
    if (file.bad()) throw WebConfigError("cannot read " + path);
    const auto slash = path.rfind('/');
    // For web/view.yml the folder is web; for a bare view.yml it is empty, and the names inside
    // stay as written.
    return parse_web_config(text, path, slash == std::string::npos ? "" : path.substr(0, slash));
}

}  // namespace rivo::http
