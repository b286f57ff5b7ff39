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
