#include "web/status_page.hpp"

#include "host/screen.hpp"

namespace rivo::web {

namespace {

constexpr int kLargestScale = 8;
constexpr int kReloadWithoutScript_s = 5;

// Polls the status, and on a new report loads the new picture beside the old one and swaps
// it in once it is complete, so the picture never flickers or shows half an image.
constexpr const char* kScript = R"js(
(function () {
  var picture = document.getElementById('picture');
  var values = document.getElementById('values');
  var fixedScale = Number(picture.dataset.scale);
  var shown = Number(picture.dataset.report);
  var portOpen = picture.dataset.port;
  var main = picture.parentNode;
  // The largest whole scale beside the values, or above them when the picture alone on the
  // window's width and height gets a larger one (the values then follow below it).
  function fit() {
    if (fixedScale > 0) return;
    var high = (window.innerHeight - 24) / 480;
    var beside = Math.floor(Math.min((window.innerWidth - 32 - values.offsetWidth) / 640, high));
    var alone = Math.floor(Math.min((window.innerWidth - 16) / 640, high));
    var below = alone > beside;
    main.classList.toggle('below', below);
    var scale = Math.max(1, below ? alone : beside);
    picture.width = 640 * scale;
    picture.height = 480 * scale;
  }
  function refreshValues() {
    fetch('/values', {cache: 'no-store'}).then(function (r) {
      if (r.ok) return r.text();
      throw new Error(r.status);
    }).then(function (html) { values.innerHTML = html; fit(); }).catch(function () {});
  }
  function poll() {
    fetch('/status.json', {cache: 'no-store'}).then(function (r) { return r.json(); })
      .then(function (status) {
        var port = String(status.port_open);
        if (status.reports > 0 && status.reports !== shown) {
          var next = new Image();
          next.onload = function () {
            picture.src = next.src;
            picture.dataset.report = String(status.reports);
            shown = status.reports;
          };
          next.src = '/screen.png?report=' + status.reports;
          refreshValues();
        } else if (port !== portOpen) {
          refreshValues();
        }
        portOpen = port;
      }).catch(function () {}).then(function () { setTimeout(poll, 1000); });
  }
  window.addEventListener('resize', fit);
  fit();
  setTimeout(poll, 1000);
})();
)js";

}  // namespace

int page_scale(const std::string& query_value) {
    if (query_value.size() != 1 || query_value[0] < '1' || query_value[0] > '0' + kLargestScale)
        return 0;
    return query_value[0] - '0';
}

std::string status_page(const WebSnapshot& snapshot, bool port_open, int scale) {
    const int shown_scale = scale > 0 ? scale : 1;
    const std::string report = std::to_string(snapshot.reports);
    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<title>rivo - receiver status</title>\n";
    page += "<meta name=\"viewport\" content=\"width=device-width\">\n";
    page += "<noscript><meta http-equiv=\"refresh\" content=\"" +
            std::to_string(kReloadWithoutScript_s) + "\"></noscript>\n";
    page +=
        "<style>\n"
        "body { margin: 8px; background: #202020; color: #e8e8e8; font: 15px/1.5 monospace; }\n"
        "main { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start; }\n"
        "main.below { flex-direction: column; }\n"
        "#picture { display: block; image-rendering: pixelated; background: #000; }\n"
        "dl { margin: 0; display: grid; grid-template-columns: max-content auto; gap: 0 12px; }\n"
        "dt { color: #a0a0a0; } dd { margin: 0; white-space: pre; }\n"
        "a { color: #8cc8ff; }\n"
        "</style>\n</head>\n<body>\n<main>\n";
    page += "<img id=\"picture\" alt=\"the monitor's picture\" width=\"" +
            std::to_string(kScreenWidth * shown_scale) + "\" height=\"" +
            std::to_string(kScreenHeight * shown_scale) + "\" data-scale=\"" +
            std::to_string(scale) + "\" data-report=\"" + report + "\" data-port=\"" +
            (port_open ? "true" : "false") + "\"";
    if (snapshot.reports > 0) page += " src=\"/screen.png?report=" + report + "\"";
    page += ">\n<dl id=\"values\">\n" + values_html(snapshot, port_open) + "</dl>\n</main>\n";
    page +=
        "<p id=\"more\"><a href=\"/history\">History</a> &middot; <a href=\"/stability\">"
        "Stability</a><noscript> &middot; the history and stability charts need "
        "JavaScript</noscript></p>\n";
    page += std::string("<script>") + kScript + "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace rivo::web
