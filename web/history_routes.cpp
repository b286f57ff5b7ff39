#include "web/history_routes.hpp"

#include <fstream>
#include <sstream>

#include "web/history_json.hpp"
#include "web/history_metrics.hpp"
#include "web/page_files.hpp"

namespace rivo::web {

namespace {

// The pages run their own script and the library's, all from this monitor.
constexpr const char* kPageSecurity =
    "default-src 'none'; img-src 'self' data:; connect-src 'self'; style-src 'self' "
    "'unsafe-inline'; script-src 'self' 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// A page, script or style of the pages' own, as built in; the pages in it name the others by
// their route.
http::HttpRoute page_route(std::string path, std::string_view file) {
    const auto text = std::make_shared<const std::string>(page_file(file));
    const char* type = page_file_type(file);
    const bool html = file.ends_with(".html");
    return {std::move(path), [text, type, html](const http::HttpRequest&) {
                http::HttpResponse response;
                response.body = text;
                response.content_type = type;
                if (html) response.fields.emplace_back("Content-Security-Policy", kPageSecurity);
                // A new build's page never runs an older build's script from a cache.
                response.fields.emplace_back("Cache-Control", "no-cache");
                return response;
            }};
}

http::HttpResponse library_file(const std::string& path, const char* type) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || text.str().empty()) {
        return http::plain_response(404, path +
                                             " is not there: the history and stability charts "
                                             "need the libjs-dygraphs package installed");
    }
    http::HttpResponse response;
    response.set_body(text.str(), type);
    response.fields.emplace_back("Cache-Control", "max-age=3600");
    return response;
}

}  // namespace

void add_history_routes(std::vector<http::HttpRoute>& routes, const HistoryStore& store,
                        const HistoryOutput& counts, StabilityView& stability,
                        std::string library_folder) {
    const HistoryStore* h = &store;
    const HistoryOutput* c = &counts;
    StabilityView* s = &stability;
    for (http::HttpRoute& route : routes) {
        if (route.path != "/metrics") continue;
        route.answer = [h, c, s, base = std::move(route.answer)](const http::HttpRequest& request) {
            http::HttpResponse response = base(request);
            const auto figures = s->figures();
            response.set_body(*response.body + history_metrics_text(h->view(), c->lock_losses(),
                                                                    c->holdovers(), figures.get()),
                              response.content_type);
            return response;
        };
    }
    routes.push_back(page_route("/history", "history.html"));
    routes.push_back(page_route("/stability", "stability.html"));
    for (const PageFile& file : page_files()) {
        if (file.name.ends_with(".js") || file.name.ends_with(".css"))
            routes.push_back(page_route("/pages/" + std::string(file.name), file.name));
    }
    routes.push_back(
        {"/history.json", [h](const http::HttpRequest& request) {
             std::string why;
             const auto query =
                 parse_history_query(request.query_value("from"), request.query_value("to"),
                                     request.query_value("points"), why);
             if (!query) return http::plain_response(400, why);
             http::HttpResponse response;
             response.set_body(history_json(h->view(), *query, h->past_done(), h->span_s()),
                               "application/json");
             return response;
         }});
    routes.push_back({"/stability.json", [s](const http::HttpRequest& request) {
                          const auto figures = s->figures(30);
                          if (!figures) {
                              http::HttpResponse response = http::plain_response(
                                  503, "the stability figures are being computed");
                              response.fields.emplace_back("Retry-After", "5");
                              return response;
                          }
                          const std::string run = request.query_value("run");
                          http::HttpResponse response;
                          if (run.empty()) {
                              response.set_body(figures->json, "application/json");
                              return response;
                          }
                          std::size_t n = 0;
                          std::size_t used = 0;
                          try {
                              n = std::stoul(run, &used);
                          } catch (const std::exception&) {
                              used = 0;
                          }
                          if (used != run.size() || n == 0 || run[0] == '-' || run[0] == '+')
                              return http::plain_response(400, "run is not a whole number from 1");
                          const auto doc = s->document_of_run(*figures, n);
                          if (!doc.error.empty()) return http::plain_response(404, doc.error);
                          response.set_body(analysis::stability_json(doc), "application/json");
                          return response;
                      }});
    const std::string folder = std::move(library_folder);
    routes.push_back({"/js/dygraph.min.js", [folder](const http::HttpRequest&) {
                          return library_file(folder + "/dygraph.min.js",
                                              "text/javascript; charset=utf-8");
                      }});
    routes.push_back({"/js/dygraph.min.css", [folder](const http::HttpRequest&) {
                          return library_file(folder + "/dygraph.min.css",
                                              "text/css; charset=utf-8");
                      }});
}

}  // namespace rivo::web
