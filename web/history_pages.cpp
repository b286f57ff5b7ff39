/*
 * Holds two HTML pages as string constants and joins them on first use: time charts of the held
 * reports, and the stability figures as log plots and tables. Each page is a shared head, its own
 * body, a shared check for the charting library and its own script, in that order, and the pieces
 * are not valid HTML alone. The script runs in the browser, fetches JSON and draws into the body's
 * elements, which it finds by id. Ids, data attributes and JSON field names tie the pieces
 * together, unchecked by the compiler.
 */
#include "web/history_pages.hpp"

namespace rivo::outputs {

namespace {

// Shared by both pages: the head up to the page's own style, and the library's absence said.
constexpr const char* kHead = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="stylesheet" href="/js/dygraph.min.css">
<style>
body { font-family: sans-serif; margin: 1em 2em; color: #222; }
nav a { margin-right: 1em; }
.chart { width: 100%; height: 230px; margin: 0 0 1.2em 0; }
h2 { font-size: 1.05em; margin: 0.8em 0 0.3em 0; }
button.on { font-weight: bold; background: #cde; }
table { border-collapse: collapse; margin-bottom: 1em; }
td, th { border: 1px solid #bbb; padding: 0.2em 0.6em; text-align: right; }
.key span { display: inline-block; width: 1.2em; height: 0.8em; margin: 0 0.3em 0 1em; }
#missing { color: #a00; }
</style>
)";

// The library's script tag has neither async nor defer, so the browser runs it, or fails to load
// it, before going on to the next script; a plain typeof test is then enough. libraryMissing does
// nothing until a page's script calls it, and by then the body has been parsed, so the element
// with id missing exists. Both page scripts call it before touching Dygraph, because using that
// name while the file is absent would throw and leave the reader with no explanation.
constexpr const char* kLibraryCheck = R"(<script src="/js/dygraph.min.js"></script>
<script>
'use strict';
function libraryMissing() {
  if (typeof Dygraph !== 'undefined') return false;
  document.getElementById('missing').textContent =
    'The charts need the charting library the monitor serves from the libjs-dygraphs ' +
    'package, which is not installed on the monitor\'s machine.';
  return true;
}
</script>
)";

// Starts inside the head that kHead leaves open, so the title and the end of the head belong here.
// Each button's data-s is its range in seconds, 21600 being 6 times 3600; the script reads it for
// both the click and the highlight, so a new range needs just a button. The script starts at
// 86400, which must stay the value of one button or none is highlighted at first. The width of the
// pps div also sets how many points are asked for, and the colour key repeats LOCK_COLOURS by
// hand, so both change together.
constexpr const char* kHistoryBody = R"(<title>rivo-monitor: history</title></head><body>
<nav><a href="/">Status</a><a href="/stability">Stability</a></nav>
<h1>History</h1>
<noscript><p>The charts need JavaScript.</p></noscript>
<p id="missing"></p>
<p id="ranges">Range:
<button data-s="3600">1 h</button><button data-s="21600">6 h</button>
<button data-s="86400">1 d</button><button data-s="604800">7 d</button>
<button data-s="2592000">30 d</button>
&nbsp; drag across a chart to zoom, double-click to go back to the range; times are local.</p>
<p id="info"></p>
<h2>1PPS offset, ns (raw and smoothed; the band spans each point's lowest and highest)</h2>
<div id="pps" class="chart"></div>
<h2>EFC</h2><div id="efc" class="chart"></div>
<h2>Satellites tracked and in view</h2><div id="sats" class="chart"></div>
<h2>Lock state</h2><div id="lock" class="chart" style="height:70px"></div>
<p class="key"><span style="background:#2ca02c"></span>locked<span style="background:#f0c419"></span>recover<span style="background:#d62728"></span>hold<span style="background:#7f7f7f"></span>power-up<span style="background:#bdbdbd"></span>no state</p>
)";

// showRange finds the newest report's time, then load fetches and draw paints. load stores the
// span in view before fetching and drops an answer whose span has been replaced meanwhile, so a
// slow one cannot overwrite a newer. rows breaks the line at a gap: with 60 s buckets the limit is
// 180 s, so points at 100 s and 400 s get an empty row at 250 s. lockBand colours a bucket by its
// lowest code, so one holding codes 4 and 2 shows as 2. draw sets view.doc first because lockBand
// reads it on redraw.
constexpr const char* kHistoryScript = R"(<script>
'use strict';
const COLOURS = {pps: '#1f5fbf', smoothed: '#e0531f', efc: '#1e9e4a', tracked: '#8e44ad',
                 in_view: '#d49a00'};
const LOCK_COLOURS = {4: '#2ca02c', 3: '#f0c419', 2: '#d62728', 1: '#7f7f7f', 0: '#bdbdbd'};
const view = {range: 86400, from: null, to: null, doc: null, charts: {}, loads: 0};
window.rivoHistory = view;

function series(doc, name, i) {
  const s = doc.series[name];
  return [s.min[i], s.mean[i], s.max[i]];
}

// Rows for one chart, with an empty row where reports stop for a while, so no line crosses it.
function rows(doc, take) {
  const out = [];
  const gap = Math.max(3 * doc.bucket_s, 20);
  for (let i = 0; i < doc.t.length; ++i) {
    if (i > 0 && doc.t[i] - doc.t[i - 1] > gap)
      out.push([new Date((doc.t[i] + doc.t[i - 1]) * 500)].concat(take(null)));
    out.push([new Date(doc.t[i] * 1000)].concat(take(i)));
  }
  if (out.length === 0) out.push([new Date(view.from * 1000)].concat(take(null)));
  return out;
}

function nulls(n) { return Array(n).fill(null); }

function lockBand(ctx, area, g) {
  const doc = view.doc;
  if (!doc) return;
  const half = doc.bucket_s * 500;
  for (let i = 0; i < doc.t.length; ++i) {
    const code = doc.series.lock_code.min[i];
    if (code === null) continue;
    const x0 = g.toDomXCoord(doc.t[i] * 1000 - half);
    const x1 = g.toDomXCoord(doc.t[i] * 1000 + half);
    ctx.fillStyle = LOCK_COLOURS[code] || '#000';
    ctx.fillRect(x0, area.y, Math.max(1, x1 - x0), area.h);
  }
}

// Each point's lowest-to-highest span drawn as a bar in the trace's own colour, over the
// faint band: a single report far off the rest stays plain at any zoom.
function envelope(e) {
  const ctx = e.drawingContext;
  ctx.save();
  ctx.strokeStyle = e.color;
  ctx.lineWidth = 2;
  ctx.beginPath();
  for (const p of e.points) {
    if (p.yval_plus === undefined || p.yval_plus === null || p.yval_minus === null) continue;
    const top = e.dygraph.toDomYCoord(p.yval_plus);
    const bottom = e.dygraph.toDomYCoord(p.yval_minus);
    if (isNaN(top) || isNaN(bottom)) continue;
    if (bottom - top < 3) continue;
    const x = Math.round(p.canvasx);
    ctx.moveTo(x, top);
    ctx.lineTo(x, bottom);
  }
  ctx.stroke();
  ctx.restore();
}

function zoomed(minX, maxX) { load(minX / 1000, maxX / 1000); }

let interaction = null;  // the library's own, but a double-click goes back to the range

function chart(id, labels, colours, extra) {
  return new Dygraph(document.getElementById(id), [[new Date(), ...nulls(labels.length - 1)]],
    Object.assign({labels: labels, colors: colours, zoomCallback: zoomed,
                   interactionModel: interaction, connectSeparatedPoints: false,
                   legend: 'follow', labelsDivWidth: 320, xRangePad: 2, strokeWidth: 2},
                   extra));
}

function draw(doc) {
  view.doc = doc;
  const window_ = [view.from * 1000, view.to * 1000];
  const c = view.charts;
  const bars = (names) => (i) => names.map((n) => i === null ? null : series(doc, n, i));
  c.pps.updateOptions({file: rows(doc, bars(['pps_offset_ns', 'pps_offset_smoothed_ns'])),
                       dateWindow: window_});
  c.efc.updateOptions({file: rows(doc, bars(['efc'])), dateWindow: window_});
  c.sats.updateOptions({file: rows(doc, bars(['tracked', 'in_view'])), dateWindow: window_});
  c.lock.updateOptions({file: rows(doc, (i) => [i === null ? null : 0.5]),
                        dateWindow: window_});
  const held = doc.held;
  document.getElementById('info').textContent =
    held.reports + ' reports held' +
    (held.oldest ? ', from ' + new Date(held.oldest * 1000).toLocaleString() + ' to ' +
                   new Date(held.newest * 1000).toLocaleString() : '') +
    (held.log_read ? '' : '; still reading the data log\'s past rows');
  view.loads += 1;
}

async function load(from, to) {
  view.from = from;
  view.to = to;
  const width = document.getElementById('pps').clientWidth || 1000;
  const points = Math.max(100, Math.min(2000, Math.round(width)));
  const answer = await fetch('/history.json?from=' + from.toFixed(3) + '&to=' + to.toFixed(3) +
                             '&points=' + points);
  if (!answer.ok) throw new Error('/history.json: ' + answer.status);
  const doc = await answer.json();
  if (view.from === from && view.to === to) draw(doc);
}

async function newest() {
  const answer = await fetch('/history.json?points=1');
  const doc = await answer.json();
  return doc.held.newest === null ? Date.now() / 1000 : doc.held.newest;
}

async function showRange(seconds) {
  view.range = seconds;
  for (const b of document.querySelectorAll('#ranges button'))
    b.classList.toggle('on', Number(b.dataset.s) === seconds);
  const end = await newest();
  await load(end - seconds, end);
}

if (!libraryMissing()) {
  interaction = Object.assign({}, Dygraph.defaultInteractionModel,
                              {dblclick: () => showRange(view.range)});
  const bars = {customBars: true,
                plotter: [Dygraph.Plotters.fillPlotter, Dygraph.Plotters.errorPlotter, envelope,
                          Dygraph.Plotters.linePlotter]};
  view.charts.pps = chart('pps', ['time', '1PPS offset', 'smoothed'],
                          [COLOURS.pps, COLOURS.smoothed], bars);
  view.charts.efc = chart('efc', ['time', 'EFC'], [COLOURS.efc], bars);
  view.charts.sats = chart('sats', ['time', 'tracked', 'in view'],
                           [COLOURS.tracked, COLOURS.in_view], bars);
  view.charts.lock = chart('lock', ['time', 'lock'], ['#ffffff'],
                           {valueRange: [0, 1], strokeWidth: 0, drawAxesAtZero: false,
                            axes: {y: {drawAxis: false, drawGrid: false}},
                            underlayCallback: lockBand, legend: 'never'});
  for (const b of document.querySelectorAll('#ranges button'))
    b.addEventListener('click', () => showRange(Number(b.dataset.s)));
  showRange(view.range);
}
</script>
</body></html>
)";

// Like the history body, it starts inside the open head and leaves closing the page to the script
// that follows. The script fills the divs frequency and time with plots, and runs, holdovers and
// lock with tables, while the paragraph run takes the run's summary or the text of a failed
// answer. The chart heights are set inline, over the 230px of the shared chart class. The prose
// states things settled elsewhere: which deviations are plotted comes from the calls to plot, and
// the once-a-minute limit from the server, so a change there belongs here too.
constexpr const char* kStabilityBody = R"(<title>rivo-monitor: stability</title></head><body>
<nav><a href="/">Status</a><a href="/history">History</a></nav>
<h1>Stability</h1>
<p><strong>The receiver's own measure of its loop</strong>: computed from its own 1PPS offset,
that is the loop's tracking error, not an outside measurement of the oscillator. The figures
are recomputed at most once a minute; <a href="/stability.json">/stability.json</a> is the
same document <code>rivo-stats --json</code> prints for the same reports.</p>
<noscript><p>The charts and tables need JavaScript; /stability.json has the figures.</p></noscript>
<p id="missing"></p>
<p id="run"></p>
<h2>ADEV, MDEV and HDEV (fractional frequency) against tau, s; bars: 68 % confidence</h2>
<div id="frequency" class="chart" style="height:320px"></div>
<h2>TDEV, s, against tau, s</h2>
<div id="time" class="chart" style="height:260px"></div>
<h2>Runs</h2><div id="runs"></div>
<h2>Holdover episodes</h2><div id="holdovers"></div>
<h2>Lock summary</h2><div id="lock"></div>
)";

// main passes the page's own run parameter on to /stability.json, then plots and fills the tables.
// plot fills intervals before it makes the Dygraph, because barPlotter looks them up by upper-case
// label while drawing. Log axes cannot show zero, so deviations not above 0 become null and bars
// with such an end are skipped. Margins are factors: taus from 3 to 300 give a window from 2 to
// 450, and values from 2e-12 to 8e-11 a range from 1e-12 to 1.6e-10. table writes cells as
// textContent, so text from the server is never read as markup.
constexpr const char* kStabilityScript = R"(<script>
'use strict';
const COLOURS = {adev: '#1f5fbf', mdev: '#e0531f', hdev: '#1e9e4a', tdev: '#8e44ad'};
const state = {bars: 0, doc: null, drawn: 0, charts: {}};
window.rivoStability = state;
const intervals = {};  // name -> tau -> [low, high]

// Each point with its interval as a bar (and caps), over the line the library draws.
function barPlotter(e) {
  const ctx = e.drawingContext;
  const g = e.dygraph;
  const known = intervals[e.setName] || {};
  ctx.save();
  ctx.strokeStyle = e.color;
  ctx.fillStyle = e.color;
  ctx.lineWidth = 1.5;
  for (const p of e.points) {
    if (p.yval === null || isNaN(p.canvasy)) continue;
    ctx.beginPath();
    ctx.arc(p.canvasx, p.canvasy, 3, 0, 2 * Math.PI);
    ctx.fill();
    const range = known[p.xval];
    if (!range || !(range[0] > 0) || !(range[1] > 0)) continue;
    const top = g.toDomYCoord(range[1]), bottom = g.toDomYCoord(range[0]);
    ctx.beginPath();
    ctx.moveTo(p.canvasx, top); ctx.lineTo(p.canvasx, bottom);
    ctx.moveTo(p.canvasx - 4, top); ctx.lineTo(p.canvasx + 4, top);
    ctx.moveTo(p.canvasx - 4, bottom); ctx.lineTo(p.canvasx + 4, bottom);
    ctx.stroke();
    state.bars += 1;
  }
  ctx.restore();
}

function table(id, head, body) {
  const t = document.createElement('table');
  const row = (cells, tag) => {
    const tr = document.createElement('tr');
    for (const c of cells) {
      const td = document.createElement(tag);
      td.textContent = c === null || c === undefined ? '' : String(c);
      tr.appendChild(td);
    }
    t.appendChild(tr);
  };
  row(head, 'th');
  for (const b of body) row(b, 'td');
  const place = document.getElementById(id);
  place.textContent = '';
  if (body.length === 0) place.textContent = 'none';
  else place.appendChild(t);
}

const local = (iso) => new Date(iso).toLocaleString();
const fixed = (v, n) => v === null ? '' : Number(v).toPrecision(n);

// The y range that holds every interval, widened by a factor.
function span(names, doc) {
  let low = Infinity, high = 0;
  for (const r of doc.deviations)
    for (const n of names)
      for (const v of [r[n], r[n + '_lo'], r[n + '_hi']])
        if (v > 0) { low = Math.min(low, v); high = Math.max(high, v); }
  return high > 0 ? [low / 2, high * 2] : null;
}

function plot(id, names, doc, ylabel) {
  const data = [];
  // By the label the library names each series with.
  for (const name of names) intervals[name.toUpperCase()] = {};
  for (const r of doc.deviations) {
    const row = [r.tau_s];
    for (const name of names) {
      row.push(r[name] > 0 ? r[name] : null);
      intervals[name.toUpperCase()][r.tau_s] = [r[name + '_lo'], r[name + '_hi']];
    }
    data.push(row);
  }
  if (data.length === 0) {
    document.getElementById(id).textContent = doc.note || 'no deviations';
    return;
  }
  state.charts[id] = new Dygraph(document.getElementById(id), data, {
    labels: ['tau'].concat(names.map((n) => n.toUpperCase())),
    colors: names.map((n) => COLOURS[n]), logscale: true,
    axes: {x: {logscale: true, axisLabelFormatter: (v) => String(Number(v.toPrecision(3)))},
           y: {axisLabelFormatter: (v) => Number(v).toExponential(0), axisLabelWidth: 60}},
    plotter: [Dygraph.Plotters.linePlotter, barPlotter], xlabel: 'tau, s', ylabel: ylabel,
    drawCallback: () => { state.drawn += 1; }, legend: 'always', labelsSeparateLines: true,
    // On log axes a margin is a factor, never a padding that could reach zero.
    dateWindow: [data[0][0] / 1.5, data[data.length - 1][0] * 1.5], valueRange: span(names, doc)});
}

async function main() {
  if (libraryMissing()) return;
  const run = new URLSearchParams(location.search).get('run');
  const answer = await fetch('/stability.json' + (run ? '?run=' + encodeURIComponent(run) : ''));
  if (!answer.ok) {
    document.getElementById('run').textContent = await answer.text();
    return;
  }
  const doc = await answer.json();
  state.doc = doc;
  document.getElementById('run').textContent = doc.run === null
      ? (doc.note || 'no run')
      : 'Run ' + doc.run + ' of ' + doc.runs.length + ' (tau0 ' + doc.tau0_s + ' s); ' +
        doc.reports + ' reports held. Another run: ?run=N.';
  if (doc.computed_utc) {
    document.getElementById('run').textContent +=
        ' Computed ' + new Date(doc.computed_utc).toLocaleString() + '.';
  }
  plot('frequency', ['adev', 'mdev', 'hdev'], doc, 'deviation');
  plot('time', ['tdev'], doc, 'TDEV, s');
  table('runs', ['run', 'start', 'end', 'reports', 'update interval, s'],
        doc.runs.map((r, i) => [i + 1, local(r.start), local(r.end), r.reports,
                                 r.update_interval_s]));
  table('holdovers', ['start', 'end', 'duration, s', 'states', 'EFC in', 'EFC out',
                      '1PPS after, ns', 'largest 1PPS in 30 min after, ns'],
        doc.holdovers.map((h) => [local(h.start), h.open ? 'still on' : local(h.end),
                                   fixed(h.duration_s, 6), h.states.join(' '), h.efc_entry,
                                   h.efc_exit, h.pps_after_ns, h.pps_max_after_ns]));
  const lock = doc.lock;
  table('lock', ['locked fraction', 'losses of lock', 'longest lock, s', 'total, s'],
        [[fixed(lock.locked_fraction, 6), lock.losses, fixed(lock.longest_lock_s, 6),
          fixed(lock.total_s, 6)]]);
}
main();
</script>
</body></html>
)";

}  // namespace

// Joins the pieces once, at the first call; the language makes the initialising of a function's
// static thread-safe, so several threads may come first together and later calls build nothing.
// The reference stays valid until statics are destroyed at exit. The pieces are constants, so the
// text cannot depend on a request or on the store: what changes reaches the page through its
// fetches.
const std::string& history_page() {
    // The first piece is wrapped in std::string because two char pointers cannot be added. The
    // order matters to the browser: the elements must exist before the script looks them up, and
    // the library before the script that uses it.
    static const std::string page =
        std::string(kHead) + kHistoryBody + kLibraryCheck + kHistoryScript;
    return page;
}

// Built the same way as history_page, from the same head and library check, so an edit to either
// shared piece shows on both pages. The two page scripts must not be joined into one page: each
// declares COLOURS with const at the top level, and a second declaration would stop that script
// from running.
const std::string& stability_page() {
    static const std::string page =
        std::string(kHead) + kStabilityBody + kLibraryCheck + kStabilityScript;
    return page;
}

}  // namespace rivo::outputs
