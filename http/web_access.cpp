/*
 * Turns a web configuration file into the TLS context and login that the server answers with,
 * leaving null whichever the file does not ask for.
 */
#include "http/web_access.hpp"

namespace rivo::http {

WebAccess WebAccess::load(const std::string& path) {
    const WebConfig config = read_web_config(path);
    WebAccess access;
    // Reading stays outside the try because its errors already name the path.
    try {
        if (config.tls) {
            auto tls = std::make_shared<const TlsContext>(*config.tls);
            access.note = tls->note();
            access.tls = std::move(tls);
        }
        if (!config.users.empty()) access.login = std::make_shared<BasicAuth>(config.users);
    } catch (const WebConfigError& e) {
        throw WebConfigError(path + ": " + e.what());
    } catch (const std::invalid_argument& e) {
        throw WebConfigError(path + ": " + e.what());
    }
    return access;
}

}  // namespace rivo::http
