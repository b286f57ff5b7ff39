/*
 * Adds the routes for the held history and the stability figures, and wraps the answer of /metrics
 * so that the history's text follows it. An expensive answer is made from one snapshot, a
 * HistoryView or a shared Figures, and kept in an AnswerCache under a key that carries the
 * snapshot's number, so new data leads to a new key instead of an old answer. The two JSON routes
 * have a second function that answers only what needs no computing and otherwise returns nothing.
 * The cache is shared between the handlers and the caller.
 */
#include "web/history_routes.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "web/answer_cache.hpp"
#include "web/history_json.hpp"
#include "web/history_metrics.hpp"
#include "web/page_files.hpp"

namespace rivo::web {

namespace {

// Reads the file anew at each call, so a library installed while the program runs is found without
// a restart. An empty file counts as absent, since a browser would load it without an error and
// still have no charts.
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

// The history's part of /metrics as last made, and what it was made of.
struct MetricsMade {
    std::mutex mutex;
    // In order: history generation, lock losses, holdovers, figures number (0 without figures). It
    // starts as four zeros, which could match a real state, so text being null is what marks that
    // nothing is made yet.
    std::array<std::uint64_t, 4> of{};
    std::shared_ptr<const std::string> text;
};

// The run asked for: none (0), or plain digits from 1; otherwise the answer refusing it.
std::optional<http::HttpResponse> stability_run(const std::string& text, std::size_t& run) {
    run = 0;
    if (text.empty()) return std::nullopt;
    // Signs, spaces and letters fail the digit test, and zeros alone the second: 12a, -1 and 0 all
    // get 400.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        text.find_first_not_of('0') == std::string::npos)
        return http::plain_response(400, "run is not a whole number from 1");
    // No history holds a billion runs.
    if (text.size() - text.find_first_not_of('0') > 9)
        return http::plain_response(404, "there is no run " + text);
    // At most nine digits after leading zeros are left, so stoul cannot throw: 007 gives 7 and
    // 999999999 passes, while 1000000000 was refused above with 404.
    run = std::stoul(text);
    return std::nullopt;
}

}  // namespace

// The routes must already hold /metrics, or the history's figures are added nowhere. The handlers
// capture plain pointers, so store, counts and stability must outlive the routes; the cache is
// held by shared pointer and lives as long as they do.
std::shared_ptr<AnswerCache> add_history_routes(std::vector<http::HttpRoute>& routes,
                                                const HistoryStore& store,
                                                const HistoryOutput& counts,
                                                StabilityView& stability,
                                                std::string library_folder) {
    const HistoryStore* h = &store;
    const HistoryOutput* c = &counts;
    StabilityView* s = &stability;
    for (http::HttpRoute& route : routes) {
        if (route.path != "/metrics") continue;
        // The history's figures walk every report held (a year of them takes longer than a
        // scrape should): made once for each state of the history, the counts and the
        // stability figures, and shared by the scrapes until one of them changes.
        auto made = std::make_shared<MetricsMade>();
        // The old handler is moved into the new one, which calls it first and appends to its body;
        // base must therefore give a response with a body, as it is dereferenced below.
        route.answer = [h, c, s, made,
                        base = std::move(route.answer)](const http::HttpRequest& request) {
            http::HttpResponse response = base(request);
            const auto figures = s->figures();
            const HistoryView view = h->view();
            const std::array<std::uint64_t, 4> made_of = {
                view.generation(), static_cast<std::uint64_t>(c->lock_losses()),
                static_cast<std::uint64_t>(c->holdovers()), figures ? figures->number : 0};
            std::shared_ptr<const std::string> text;
            {
                std::lock_guard lock(made->mutex);
                if (made->text && made->of == made_of) text = made->text;
            }
            // Made outside the lock so that other scrapes are not held up for the whole walk. Two
            // scrapes of a new state may both make it; the last to finish is kept, with the state
            // it was made for.
            if (!text) {
                text = std::make_shared<const std::string>(
                    history_metrics_text(view, c->lock_losses(), c->holdovers(), figures.get()));
                std::lock_guard lock(made->mutex);
                made->text = text;
                made->of = made_of;
            }
            response.set_body(*response.body + *text, response.content_type);
            return response;
        };
    }
    routes.push_back(page_route("/history", "history.html"));
    routes.push_back(page_route("/stability", "stability.html"));
    for (const PageFile& file : page_files()) {
        if (file.name.ends_with(".js") || file.name.ends_with(".css"))
            routes.push_back(page_route("/pages/" + std::string(file.name), file.name));
    }
    // The same question about the same reports is answered once, within a minute.
    auto cache = std::make_shared<AnswerCache>([s] { return s->now_s(); });
    // Times are written with six decimals and an absent one as a dash: from 100 with no end, 500
    // points and generation 7 gives /history.json?100.000000,-,500#7.
    const auto history_key = [](const HistoryQuery& q, std::uint64_t generation) {
        const auto time = [](const std::optional<double>& t) {
            return t ? std::to_string(*t) : std::string("-");
        };
        return "/history.json?" + time(q.from_s) + "," + time(q.to_s) + "," +
               std::to_string(q.points) + "#" + std::to_string(generation);
    };
    const auto history_query = [](const http::HttpRequest& request, std::string& why) {
        return parse_history_query(request.query_value("from"), request.query_value("to"),
                                   request.query_value("points"), why);
    };
    routes.push_back({"/history.json",
                      [h, cache, history_key, history_query](const http::HttpRequest& request) {
                          std::string why;
                          const auto query = history_query(request, why);
                          if (!query) return http::plain_response(400, why);
                          // One view supplies both the key's generation and the records, so the
                          // records are not kept under the number of another state of the store.
                          const HistoryView view = h->view();
                          return cache->get(history_key(*query, view.generation()), [&] {
                              http::HttpResponse response;
                              response.set_body(
                                  history_json(view, *query, h->past_done(), h->span_s()),
                                  "application/json");
                              return response;
                          });
                      },
                      http::HttpCost::Expensive,
                      [h, cache, history_key, history_query](
                          const http::HttpRequest& request) -> std::optional<http::HttpResponse> {
                          std::string why;
                          const auto query = history_query(request, why);
                          if (!query) return http::plain_response(400, why);
                          // Asks the store for its generation alone, without gathering a view; a
                          // report stored since the answer was made changes the key, and the
                          // answer is not found.
                          if (auto kept = cache->find(history_key(*query, h->generation())))
                              return kept;
                          if (request.method == "HEAD") return head_only_answer("application/json");
                          return std::nullopt;
                      }});
    const auto stability_answer = [](const std::shared_ptr<const StabilityView::Figures>& f) {
        http::HttpResponse response;
        // The answer shares the figures' document, keeping them alive while it is sent.
        response.body = std::shared_ptr<const std::string>(f, &f->json);
        response.content_type = "application/json";
        return response;
    };
    const auto run_key = [](std::size_t run, const StabilityView::Figures& f) {
        return "/stability.json?run=" + std::to_string(run) + "#" + std::to_string(f.number);
    };
    routes.push_back(
        {"/stability.json",
         [s, cache, stability_answer, run_key](const http::HttpRequest& request) {
             std::size_t run = 0;
             if (auto refusal = stability_run(request.query_value("run"), run)) return *refusal;
             // A document older than a minute is not shown: the new one is waited for.
             const auto figures = s->fresh_figures(30);
             if (!figures) {
                 http::HttpResponse response =
                     http::plain_response(503, "the stability figures are being computed");
                 response.fields.emplace_back("Retry-After", "5");
                 return response;
             }
             // Run 0, no run asked for, takes the run the figures were made for, whose document is
             // ready; another run's is computed from the same figures and kept under their number.
             if (run == 0 || figures->run == run) return stability_answer(figures);
             return cache->get(run_key(run, *figures), [&] {
                 const auto doc = s->document_of_run(*figures, run);
                 if (!doc.error.empty()) return http::plain_response(404, doc.error);
                 http::HttpResponse response;
                 response.set_body(StabilityView::with_computed_time(analysis::stability_json(doc),
                                                                     figures->computed_utc_s),
                                   "application/json");
                 return response;
             });
         },
         http::HttpCost::Expensive,
         [s, cache, stability_answer,
          run_key](const http::HttpRequest& request) -> std::optional<http::HttpResponse> {
             std::size_t run = 0;
             if (auto refusal = stability_run(request.query_value("run"), run)) return refusal;
             const auto figures = s->figures();
             // Stale figures are passed over here, leaving the full handler to wait for new ones.
             if (figures && s->is_fresh(*figures)) {
                 if (run == 0 || figures->run == run) return stability_answer(figures);
                 if (auto kept = cache->find(run_key(run, *figures))) return kept;
             }
             // Comes after the refusal and the ready answers, so a HEAD request with a malformed
             // run still gets its 400, and one that would need computing is answered without it.
             if (request.method == "HEAD") return head_only_answer("application/json");
             return std::nullopt;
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
    return cache;
}

}  // namespace rivo::web
