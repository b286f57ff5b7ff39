#!/usr/bin/env python3
"""Checks of the HTTP view's history for the end-to-end cases (standard library and web_check's
browser driver only).

  history_check.py pages URL OUT_DIR        /history and /stability drawn in headless chromium
  history_check.py shots URL OUT_DIR        whole-page screenshots of /history (as opened, and
                                            ?range=1h) and /stability, to look at
  history_check.py fits URL OUT_DIR         /, /history, /stability and /events in a window
                                            1280 px wide: no page wider than the window, no
                                            table reaching past it (one may scroll in a box of
                                            its own); a screenshot of each at 1280x1600
  history_check.py spike URL                /history.json over 30 days keeps the one 5 us spike
  history_check.py wait-log URL TIMEOUT_S   until the data log's past has been read in
  history_check.py covers URL ISO_TIME N    the history held reaches back to that time, N
                                            reports at least
  history_check.py set-aside URL FUTURE TOO_OLD N
                                            held.set_aside counts those rows, N reports are
                                            held, and ranges within the held days find theirs
  history_check.py same-stability URL LOG RIVO_STATS OUT_DIR
                                            /stability.json is rivo-stats --json of the log's
                                            rows it was computed from
"""
import json
import re
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_check import DevTools, fail, fetch  # noqa: E402

COLOURS = {"raw offset": "#1f5fbf", "smoothed offset": "#e0531f", "EFC": "#1e9e4a",
           "tracked": "#8e44ad", "in view": "#d49a00", "locked": "#2ca02c",
           "ADEV": "#1f5fbf", "MDEV": "#e0531f", "HDEV": "#1e9e4a", "TOTDEV": "#555555",
           "TDEV": "#8e44ad"}

# How many pixels of the element's canvases are within a few steps of each colour given.
PIXELS = """((id, colours) => {
  const counts = {};
  for (const name in colours) counts[name] = 0;
  const want = Object.entries(colours).map(([name, hex]) =>
      [name, parseInt(hex.slice(1, 3), 16), parseInt(hex.slice(3, 5), 16), parseInt(hex.slice(5, 7), 16)]);
  for (const canvas of document.getElementById(id).querySelectorAll('canvas')) {
    if (!canvas.width || !canvas.height) continue;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 3] < 200) continue;
      for (const [name, r, g, b] of want)
        if (Math.abs(data[i] - r) < 12 && Math.abs(data[i + 1] - g) < 12 && Math.abs(data[i + 2] - b) < 12)
          counts[name] += 1;
    }
  }
  return counts;
})"""

# Pixels of the raw offset's own colour above the height of a value, within the offset chart's
# plot: a spike of 5 us shows there as its bucket's bar, offsets of 10 ns do not.
BAND_ABOVE = """((value) => {
  const g = window.rivoHistory.charts.pps;
  const area = g.getArea();
  const top = g.toDomYCoord(value);
  let found = 0;
  for (const canvas of document.getElementById('pps').querySelectorAll('canvas')) {
    if (!canvas.width) continue;
    const data = canvas.getContext('2d').getImageData(area.x, area.y, area.w, Math.max(1, top - area.y)).data;
    for (let i = 0; i < data.length; i += 4)
      if (data[i + 3] > 200 && Math.abs(data[i] - 0x1f) < 40 && Math.abs(data[i + 1] - 0x5f) < 40 &&
          Math.abs(data[i + 2] - 0xbf) < 40) found += 1;
  }
  return {found: found, top: top, range: g.yAxisRange()};
})"""


def wait_for(tools, expression, what, timeout_s=40):
    deadline = time.time() + timeout_s
    while time.time() < deadline:
        value = tools.evaluate(expression)
        if value:
            return value
        time.sleep(0.25)
    fail("%s within %s s" % (what, timeout_s))


def open_browser(out_dir, width=1400, height=1000):
    profile = tempfile.mkdtemp(prefix="rivo-chromium.")
    log = open(os.path.join(out_dir, "chromium-history.log"), "wb")
    tools = DevTools(profile, log)
    targets = tools.call("Target.getTargets")["targetInfos"]
    page = next(t for t in targets if t["type"] == "page")
    tools.session = tools.call("Target.attachToTarget", targetId=page["targetId"],
                               flatten=True)["sessionId"]
    tools.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
               deviceScaleFactor=1, mobile=False)
    tools.call("Page.enable")
    return tools, profile, log


def navigate(tools, url):
    tools.call("Page.navigate", url=url)
    tools.wait_event("Page.loadEventFired")


def colours_present(tools, element, names, out_dir, shot_name):
    counts = tools.evaluate("%s(%s, %s)" % (PIXELS, json.dumps(element),
                                            json.dumps({n: COLOURS[n] for n in names})))
    missing = [n for n in names if counts.get(n, 0) < 10]
    if missing:
        shot = tools.call("Page.captureScreenshot", format="png")
        import base64
        with open(os.path.join(out_dir, shot_name + ".png"), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        fail("#%s: no pixels of %s on its canvases (%s)" % (element, ", ".join(missing), counts))
    print("#%s: pixels of each trace: %s" % (element, counts), flush=True)


def click_range(tools, label):
    loads = tools.evaluate("window.rivoHistory.loads")
    tools.evaluate("""[...document.querySelectorAll('#ranges button')]
                        .find((b) => b.textContent === %s).click()""" % json.dumps(label))
    wait_for(tools, "window.rivoHistory.loads > %d" % loads, "no new draw after the %s button" % label)
    return tools.evaluate("""(() => { const v = window.rivoHistory;
        const x = v.charts.pps.xAxisRange();
        return {from: v.from, to: v.to, shown: (x[1] - x[0]) / 1000}; })()""")


def mouse(tools, kind, x, y, clicks=1):
    tools.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=clicks,
               buttons=1 if kind != "mouseReleased" else 0)


def zoom_and_reset(tools):
    """A drag across the offset chart zooms every chart in (finer buckets asked for), a
    double-click goes back to the range."""
    area = tools.evaluate("""(() => { const g = window.rivoHistory.charts.pps;
        const a = g.getArea(); const r = document.getElementById('pps').getBoundingClientRect();
        return {x: r.left + a.x, y: r.top + a.y + a.h / 2, w: a.w}; })()""")
    loads = tools.evaluate("window.rivoHistory.loads")
    y = area["y"]
    x0, x1 = area["x"] + area["w"] * 0.3, area["x"] + area["w"] * 0.5
    mouse(tools, "mousePressed", x0, y)
    for step in range(1, 11):
        mouse(tools, "mouseMoved", x0 + (x1 - x0) * step / 10, y)
    mouse(tools, "mouseReleased", x1, y)
    wait_for(tools, "window.rivoHistory.loads > %d" % loads, "no new draw after a drag")
    zoomed = tools.evaluate("""(() => { const v = window.rivoHistory;
        const e = v.charts.efc.xAxisRange();
        return {span: v.to - v.from, efc: (e[1] - e[0]) / 1000}; })()""")
    if not (600 < zoomed["span"] < 850) or abs(zoomed["efc"] - zoomed["span"]) > 1:
        fail("a drag over a fifth of the hour did not zoom every chart to it: %s" % zoomed)
    loads = tools.evaluate("window.rivoHistory.loads")
    mouse(tools, "mousePressed", x0, y, 1)
    mouse(tools, "mouseReleased", x0, y, 1)
    mouse(tools, "mousePressed", x0, y, 2)
    mouse(tools, "mouseReleased", x0, y, 2)
    wait_for(tools, "window.rivoHistory.loads > %d" % loads, "no new draw after a double-click")
    span = tools.evaluate("window.rivoHistory.to - window.rivoHistory.from")
    if abs(span - 3600) > 0.01:
        fail("a double-click did not go back to the hour: %s s shown" % span)
    print("a drag zoomed every chart to %.0f s; a double-click went back to the hour"
          % zoomed["span"], flush=True)


def legends_and_band(tools):
    """Each chart's legend names its lines without a hover, and the lock band's time axis is
    the charts': the same plot area across, the same time at the same x."""
    keys = tools.evaluate("""({pps: document.getElementById('pps-key').textContent,
        sats: document.getElementById('sats-key').textContent})""")
    for chart, names in (("pps", ["1PPS offset", "smoothed"]), ("sats", ["tracked", "in view"])):
        if any(n not in keys[chart] for n in names):
            fail("the %s chart's legend does not name %s: %r" % (chart, names, keys[chart]))
    axes = tools.evaluate("""(() => { const c = window.rivoHistory.charts;
        const place = (g, id) => { const a = g.getArea();
            const r = document.getElementById(id).getBoundingClientRect();
            const t = (window.rivoHistory.from + window.rivoHistory.to) * 500;
            return {x: r.left + a.x, w: a.w, mid: r.left + g.toDomXCoord(t)}; };
        return {pps: place(c.pps, 'pps'), lock: place(c.lock, 'lock')}; })()""")
    if any(abs(axes["pps"][k] - axes["lock"][k]) > 0.5 for k in ("x", "w", "mid")):
        fail("the lock band's time axis is not the charts': %s" % axes)
    print("legends shown without a hover; the lock band on the charts' time axis: %s" % axes,
          flush=True)


def pages(base, out_dir):
    tools, profile, log = open_browser(out_dir)
    try:
        navigate(tools, base + "/history")
        wait_for(tools, "window.rivoHistory && window.rivoHistory.loads > 0", "/history drew nothing")
        opened = tools.evaluate("window.rivoHistory.to - window.rivoHistory.from")
        if abs(opened - 30 * 86400) > 1:
            fail("/history with 30 days held opens on %s s, not the 30 days" % opened)
        legends_and_band(tools)
        colours_present(tools, "pps", ["raw offset", "smoothed offset"], out_dir, "history-pps")
        colours_present(tools, "efc", ["EFC"], out_dir, "history-efc")
        colours_present(tools, "sats", ["tracked", "in view"], out_dir, "history-sats")
        colours_present(tools, "lock", ["locked"], out_dir, "history-lock")
        month = click_range(tools, "30 d")
        if abs(month["shown"] - 30 * 86400) > 60:
            fail("the 30 d button shows %s s" % month["shown"])
        spike = tools.evaluate("%s(4000)" % BAND_ABOVE)
        if spike["range"][1] < 5000 or spike["found"] < 3:
            fail("on the 30-day range the 5 us spike is not drawn: %s" % spike)
        print("30 d: the spike drawn above 4 us (%d band pixels; y axis to %.0f ns)"
              % (spike["found"], spike["range"][1]), flush=True)
        colours_present(tools, "lock", ["locked"], out_dir, "history-lock-30d")
        hour = click_range(tools, "1 h")
        if abs(hour["shown"] - 3600) > 1 or abs(hour["to"] - hour["from"] - 3600) > 0.01:
            fail("the 1 h button shows %s s" % hour["shown"])
        if tools.evaluate("location.search") != "?range=1h":
            fail("the 1 h button left the address at %s" % tools.evaluate("location.href"))
        print("the range buttons change the range: 30 d shows %.0f s, 1 h %.0f s"
              % (month["shown"], hour["shown"]), flush=True)
        zoom_and_reset(tools)
        for query, span in (("?range=6h", 6 * 3600), ("?range=1h", 3600)):
            navigate(tools, base + "/history" + query)
            wait_for(tools, "window.rivoHistory && window.rivoHistory.loads > 0",
                     "/history%s drew nothing" % query)
            shown = tools.evaluate("window.rivoHistory.to - window.rivoHistory.from")
            if abs(shown - span) > 0.01:
                fail("/history%s shows %s s" % (query, shown))
        print("/history?range=6h and ?range=1h open on their ranges", flush=True)
        newest = tools.evaluate("window.rivoHistory.to")
        start = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(newest) - 7200))
        navigate(tools, "%s/history?from=%s&to=%d" % (base, start, int(newest) - 3600))
        wait_for(tools, "window.rivoHistory && window.rivoHistory.loads > 0",
                 "/history?from=&to= drew nothing")
        given = tools.evaluate("[window.rivoHistory.from, window.rivoHistory.to]")
        if given != [int(newest) - 7200, int(newest) - 3600]:
            fail("/history?from=%s&to=%d shows %s" % (start, int(newest) - 3600, given))
        print("/history?from=%s&to=%d shows just that hour" % (start, int(newest) - 3600),
              flush=True)

        navigate(tools, base + "/stability")
        wait_for(tools, "window.rivoStability && window.rivoStability.drawn > 1",
                 "/stability drew no deviations")
        bars = tools.evaluate("window.rivoStability.bars")
        points = tools.evaluate("window.rivoStability.doc.deviations.length")
        if bars < points or points < 3:
            fail("/stability drew %d error bars for %d deviation rows" % (bars, points))
        colours_present(tools, "frequency", ["ADEV", "MDEV", "HDEV", "TOTDEV"], out_dir,
                        "stability-frequency")
        colours_present(tools, "time", ["TDEV"], out_dir, "stability-time")
        print("/stability: %d taus drawn with %d error bars" % (points, bars), flush=True)
        tables = tools.evaluate("""(() => {
            const rows = (id) => [...document.querySelectorAll('#' + id + ' tr')]
                .map((tr) => [...tr.children].map((c) => c.textContent));
            return {deviations: rows('deviations'), states: rows('states')}; })()""")
        head, body = tables["deviations"][0], tables["deviations"][1:]
        if (len(body) != points or "noise" not in head or
                any(n + "68 % interval" not in head for n in ("ADEV", "MDEV", "HDEV", "TOTDEV"))):
            fail("the deviations' table: %s" % tables["deviations"][:2])
        if [r[0] for r in tables["states"][1:]] != ["locked", "recover", "hold", "power-up",
                                                    "waiting"]:
            fail("the time per lock state: %s" % tables["states"])
        shown = tools.evaluate("""[window.rivoStability.doc.computed_utc,
            document.getElementById('computed').textContent]""")
        if shown[0] is not None:
            when = shown[0][:10] + " " + shown[0][11:19] + " UTC"
            if ("Computed " + when) not in shown[1]:
                fail("/stability does not say when it was computed (%s): %r" % (shown[0], shown[1]))
        print("/stability: %r" % shown[1], flush=True)
        print("/stability: a table of %d deviations (%s), time per lock state %s"
              % (len(body), ", ".join(head), tables["states"][1]), flush=True)
    finally:
        tools.close()
        log.close()
        shutil.rmtree(profile, ignore_errors=True)


def screenshot(tools, path):
    import base64
    size = tools.evaluate("[document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
    shot = tools.call("Page.captureScreenshot", format="png", captureBeyondViewport=True,
                      clip={"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 1})
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    print("wrote " + path, flush=True)


def shots(base, out_dir):
    tools, profile, log = open_browser(out_dir)
    try:
        for name, query in (("history", ""), ("history-1h", "?range=1h")):
            navigate(tools, base + "/history" + query)
            wait_for(tools, "window.rivoHistory && window.rivoHistory.loads > 0",
                     "/history%s drew nothing" % query)
            time.sleep(0.5)
            screenshot(tools, os.path.join(out_dir, name + ".png"))
        navigate(tools, base + "/stability")
        wait_for(tools, "window.rivoStability && window.rivoStability.drawn > 1",
                 "/stability drew no deviations")
        time.sleep(0.5)
        screenshot(tools, os.path.join(out_dir, "stability.png"))
    finally:
        tools.close()
        log.close()
        shutil.rmtree(profile, ignore_errors=True)


# What reaches past the window's right edge: the page itself when it is wider than the window
# (the browser would give it a horizontal scrollbar), and each table, picture or chart whose
# box does, where its box is the element itself or the nearest one around it that scrolls
# sideways (a table may scroll inside a box of its own).
OVERFLOW = """(() => {
  const width = document.documentElement.clientWidth;
  const found = [];
  const page = document.documentElement.scrollWidth;
  if (page > width) found.push('the page is ' + page + ' px wide');
  const name = (e) => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') +
      (e.parentElement && e.parentElement.id ? ' in #' + e.parentElement.id : '') +
      (e.tagName === 'TABLE' ? ' (head: ' + (e.rows[0] ? e.rows[0].innerText : '')
          .replace(/\\s+/g, ' ').slice(0, 60) + ')' : '');
  for (const e of document.querySelectorAll('table, img, canvas, pre, p, h1, h2, nav')) {
    let box = e;
    for (let a = e.parentElement; a && a !== document.body; a = a.parentElement) {
      const o = getComputedStyle(a).overflowX;
      if (o === 'auto' || o === 'scroll' || o === 'hidden') { box = a; break; }
    }
    const right = Math.ceil(box.getBoundingClientRect().right);
    if (right > width) found.push(name(e) + ' reaches ' + right + ' px');
  }
  return {width: width, found: found};
})()"""

# A table far wider than any window, put into the page shown, to see the check find it.
TOO_WIDE = """(() => {
  const t = document.createElement('table');
  t.id = 'too-wide';
  const row = t.insertRow();
  for (let i = 0; i < 40; ++i) row.insertCell().textContent = 'a column of its own ' + i;
  row.style.whiteSpace = 'nowrap';
  document.body.appendChild(t);
  return true;
})()"""


def fits(base, out_dir, width=1280, height=1600):
    tools, profile, log = open_browser(out_dir, width, height)
    wrong = []
    try:
        pages = (("status", "/", "document.getElementById('picture').complete"),
                 ("history", "/history", "window.rivoHistory && window.rivoHistory.loads > 0"),
                 ("stability", "/stability",
                  "window.rivoStability && window.rivoStability.drawn > 1"),
                 ("events", "/events", "document.readyState === 'complete'"))
        for name, path, drawn in pages:
            navigate(tools, base + path)
            wait_for(tools, drawn, "%s drew nothing" % path)
            time.sleep(0.5)
            shot = tools.call("Page.captureScreenshot", format="png")
            import base64
            with open(os.path.join(out_dir, "fit-%s.png" % name), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            seen = tools.evaluate(OVERFLOW)
            print("%s at %d px: %s" % (path, seen["width"], "; ".join(seen["found"]) or "fits"),
                  flush=True)
            wrong += ["%s: %s" % (path, f) for f in seen["found"]]
            if path == "/history":
                # The events' lines take the colours the key gives, from /events.json itself.
                marks = tools.evaluate("""window.rivoHistory.events.map(
                    (e) => [e.event, eventColour(e), LOCK_COLOURS[4]])""")
                kinds = {name for name, _, _ in marks}
                if "lock_regained" not in kinds:
                    fail("/history has no lock_regained to mark: %s" % marks)
                for name, colour, green in marks:
                    if (name == "lock_regained") != (colour == green):
                        wrong.append("/history: %s drawn %s" % (name, colour))
                print("/history: the events' lines %s" % sorted(set(map(tuple, marks))), flush=True)
        # The check itself finds a table that does not fit.
        tools.evaluate(TOO_WIDE)
        seen = tools.evaluate(OVERFLOW)
        if not any("table#too-wide" in f for f in seen["found"]):
            fail("a table 40 columns wide was not found past the window: %s" % seen)
    finally:
        tools.close()
        log.close()
        shutil.rmtree(profile, ignore_errors=True)
    if wrong:
        fail("wider than a window of %d px: %s" % (width, "; ".join(wrong)))


def history(base, query=""):
    return json.loads(fetch(base + "/history.json" + query))


def spike(base):
    doc = history(base, "?points=2000")
    if doc["held"]["oldest"] is None or doc["held"]["newest"] - doc["held"]["oldest"] < 29 * 86400:
        fail("less than 29 days held: %s" % doc["held"])
    highs = doc["series"]["pps_offset_ns"]["max"]
    over = [v for v in highs if v is not None and v >= 5000]
    if len(doc["t"]) > 2000 or len(over) != 1 or max(v for v in highs if v is not None) != 5000:
        fail("30 days at 2,000 points: %d buckets, %d at 5 us or more" % (len(doc["t"]), len(over)))
    print("30 days at 2,000 points: %d buckets, the 5 us spike the maximum of one" % len(doc["t"]))


def wait_log(base, timeout_s):
    deadline = time.time() + timeout_s
    while time.time() < deadline:
        if history(base, "?points=1")["held"]["log_read"]:
            return
        time.sleep(0.2)
    fail("the data log's past was not read within %s s" % timeout_s)


def covers(base, iso, reports):
    import datetime
    want = datetime.datetime.fromisoformat(iso.replace("Z", "+00:00")).timestamp()
    doc = history(base, "?points=1")
    held = doc["held"]
    if held["oldest"] is None or held["oldest"] > want + 0.001:
        fail("the history held starts at %s, after %s" % (held["oldest"], iso))
    if held["reports"] < reports or sum(doc["count"]) < reports - 2:
        fail("%d reports held, %d in the buckets, fewer than the %d the log held"
             % (held["reports"], sum(doc["count"]), reports))
    print("the history reaches back to %s: %d reports held of the log's %d and since"
          % (iso, held["reports"], reports))


def set_aside(base, future, too_old, reports):
    doc = history(base, "?points=1")
    held = doc["held"]
    if held["set_aside"] != {"future": future, "too_old": too_old, "clock_step": 0}:
        fail("held.set_aside is %s, not %d future and %d too old" % (held["set_aside"], future, too_old))
    if held["reports"] < reports or held["newest"] - held["oldest"] < 29 * 86400:
        fail("the history holds %s, not the %d reports of the log's 30 days" % (held, reports))
    # A day in the middle, asked for by its times, finds its reports (a report every 6 s).
    middle = held["oldest"] + 15 * 86400
    day = history(base, "?points=24&from=%d&to=%d" % (middle, middle + 86400))
    if sum(day["count"]) < 14000:
        fail("a day within the history holds %d reports" % sum(day["count"]))
    print("held: %d reports over %.1f days, set aside %s; a day in the middle: %d reports"
          % (held["reports"], (held["newest"] - held["oldest"]) / 86400, held["set_aside"],
             sum(day["count"])))


def same_stability(base, log_path, stats, out_dir):
    served = fetch(base + "/stability.json").decode()
    # The view says when it computed the document; the rest is rivo-stats' document exactly.
    computed = re.match(r'\{"computed_utc":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z",', served)
    if not computed:
        fail("/stability.json does not begin with its computed time: " + served[:80])
    served = "{" + served[computed.end():]
    reports = json.loads(served)["reports"]
    # The log's first rows, as many as the document counts, header rows kept.
    cut = os.path.join(out_dir, "stability-rows.csv")
    with open(log_path) as source, open(cut, "w") as target:
        rows = 0
        for line in source:
            if line.startswith("host_time_utc,"):
                target.write(line)
                continue
            if rows == reports:
                break
            target.write(line)
            rows += 1
    printed = subprocess.run([stats, "--json", cut], capture_output=True, text=True).stdout
    with open(os.path.join(out_dir, "stability-served.json"), "w") as f:
        f.write(served)
    with open(os.path.join(out_dir, "stability-printed.json"), "w") as f:
        f.write(printed)
    if served != printed:
        fail("/stability.json differs from rivo-stats --json on the same %d reports" % reports)
    print("/stability.json is rivo-stats --json on the same %d reports, byte for byte" % reports)


def main():
    command, base = sys.argv[1], sys.argv[2].rstrip("/")
    if command == "pages":
        pages(base, sys.argv[3])
    elif command == "fits":
        fits(base, sys.argv[3])
    elif command == "shots":
        shots(base, sys.argv[3])
    elif command == "spike":
        spike(base)
    elif command == "wait-log":
        wait_log(base, float(sys.argv[3]))
    elif command == "covers":
        covers(base, sys.argv[3], int(sys.argv[4]))
    elif command == "set-aside":
        set_aside(base, int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    elif command == "same-stability":
        same_stability(base, sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main()
