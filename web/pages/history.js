'use strict';
const COLOURS = {pps: '#1f5fbf', smoothed: '#e0531f', efc: '#1e9e4a', tracked: '#8e44ad',
                 in_view: '#d49a00'};
// The lock band's colours and the events' (LOCK_COLOURS, eventColour) are page_rules.js'.
// range: the name of the range shown (RANGES), or null for times the address or a drag gave;
// home: what a double-click goes back to; events: those of the range shown (/events.json).
const view = {range: null, home: null, from: null, to: null, doc: null, events: [], charts: {},
              loads: 0};
window.rivoHistory = view;
// Room for the y axis' labels, the same on every chart (the lock band's too, with no labels),
// so that one time is at one x on all of them.
const AXIS_WIDTH = 64;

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

// A thin line across the chart at each event (/events.json), its colour by what it says
// (eventColour: the key below the charts).
function eventMarks(ctx, area, g) {
  ctx.save();
  ctx.lineWidth = 1;
  ctx.setLineDash([4, 3]);
  for (const e of view.events) {
    const x = Math.round(g.toDomXCoord(e.host_utc_s * 1000)) + 0.5;
    if (x < area.x || x > area.x + area.w) continue;
    ctx.strokeStyle = eventColour(e);
    ctx.beginPath();
    ctx.moveTo(x, area.y);
    ctx.lineTo(x, area.y + area.h);
    ctx.stroke();
  }
  ctx.restore();
}

// Each bucket's state as a solid span from its start to the next bucket's start (its own end
// where the reports stop for a while), on whole pixels, so no white shows between states.
function lockBand(ctx, area, g) {
  const doc = view.doc;
  if (!doc) return;
  const half = doc.bucket_s * 500;
  const gap = Math.max(3 * doc.bucket_s, 20);
  const left = area.x, right = area.x + area.w;
  for (let i = 0; i < doc.t.length; ++i) {
    const code = doc.series.lock_code.min[i];
    if (code === null) continue;
    const next = i + 1 < doc.t.length && doc.t[i + 1] - doc.t[i] <= gap
        ? doc.t[i + 1] * 1000 - half : doc.t[i] * 1000 + half;
    const x0 = Math.max(left, Math.floor(g.toDomXCoord(doc.t[i] * 1000 - half)));
    const x1 = Math.min(right, Math.ceil(g.toDomXCoord(next)));
    if (x1 <= x0) continue;
    ctx.fillStyle = LOCK_COLOURS[code] || '#000';
    ctx.fillRect(x0, area.y, x1 - x0, area.h);
  }
  eventMarks(ctx, area, g);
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

// A drag shows its span, and the address says so.
function zoomed(minX, maxX) {
  view.range = null;
  markButtons();
  remember('?from=' + new Date(minX).toISOString() + '&to=' + new Date(maxX).toISOString());
  load(minX / 1000, maxX / 1000);
}

let interaction = null;  // the library's own, but a double-click goes back to the range

// Times on the axes by the one rule (axisTime: dated where the range crosses a day), the
// legend's in the pages' one form.
const timeAxis = {axisLabelWidth: 80, pixelsPerLabel: 90,
                  axisLabelFormatter: (d) => axisTime(d.getTime(), view.from, view.to),
                  valueFormatter: (ms) => utcText(new Date(ms))};

// Dated labels take more room, so fewer of them.
function axisRoom() {
  const dated = crossesDay(view.from, view.to);
  return {axisLabelWidth: dated ? 136 : 80, pixelsPerLabel: dated ? 150 : 90};
}

function chart(id, labels, colours, extra) {
  return new Dygraph(document.getElementById(id), [[new Date(), ...nulls(labels.length - 1)]],
    Object.assign({labels: labels, colors: colours, zoomCallback: zoomed,
                   interactionModel: interaction, connectSeparatedPoints: false,
                   legend: 'always', labelsDiv: id + '-key', labelsSeparateLines: true,
                   labelsUTC: true, xRangePad: 2, strokeWidth: 2,
                   axes: {x: timeAxis, y: {axisLabelWidth: AXIS_WIDTH,
                                           valueFormatter: (v) => figures(v)}}},
                   extra));
}

function draw(doc) {
  view.doc = doc;
  const window_ = [view.from * 1000, view.to * 1000];
  const c = view.charts;
  const bars = (names) => (i) => names.map((n) => i === null ? null : series(doc, n, i));
  const x = Object.assign({}, timeAxis, axisRoom());
  const axes = {x: x};
  c.pps.updateOptions({file: rows(doc, bars(['pps_offset_ns', 'pps_offset_smoothed_ns'])),
                       dateWindow: window_, axes: axes});
  c.efc.updateOptions({file: rows(doc, bars(['efc'])), dateWindow: window_, axes: axes});
  c.sats.updateOptions({file: rows(doc, bars(['tracked', 'in_view'])), dateWindow: window_,
                        axes: axes});
  c.lock.updateOptions({file: rows(doc, (i) => [i === null ? null : 0.5]),
                        dateWindow: window_, axes: {x: Object.assign({drawGrid: false}, x)}});
  const held = doc.held;
  document.getElementById('info').textContent =
    'Shown: ' + utcText(view.from) + ' to ' + utcText(view.to) + '. ' +
    held.reports + ' reports held' +
    (held.oldest ? ', from ' + utcText(held.oldest) + ' to ' + utcText(held.newest) : '') +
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
  // The events of the same range; a view without them (an older monitor) marks none.
  let events = [];
  try {
    const marks = await fetch('/events.json?from=' + from.toFixed(3) + '&to=' + to.toFixed(3));
    if (marks.ok) events = (await marks.json()).events;
  } catch (e) {
    events = [];
  }
  if (view.from === from && view.to === to) {
    view.events = events;
    draw(doc);
  }
}

async function held() {
  const answer = await fetch('/history.json?points=1');
  if (!answer.ok) throw new Error('/history.json: ' + answer.status);
  return (await answer.json()).held;
}

function markButtons() {
  for (const b of document.querySelectorAll('#ranges button'))
    b.classList.toggle('on', b.dataset.range === view.range);
}

// The address says what is shown, without a new entry in the browser's history.
function remember(search) {
  history.replaceState(null, '', location.pathname + search);
}

function problem(text) {
  document.getElementById('problem').textContent = text;
}

// The newest range's worth of what is held.
async function showRange(name, keep) {
  view.range = name;
  view.home = {range: name};
  markButtons();
  if (keep !== false) remember('?range=' + name);
  const h = await held();
  const end = h.newest === null ? Date.now() / 1000 : h.newest;
  await load(end - RANGES[name], end);
}

function goHome() {
  if (view.home && view.home.range === undefined) {
    view.range = null;
    markButtons();
    remember('?from=' + new Date(view.home.from * 1000).toISOString() + '&to=' +
             new Date(view.home.to * 1000).toISOString());
    return load(view.home.from, view.home.to);
  }
  return showRange(view.home ? view.home.range : '1h');
}

// What the address asks for, else the smallest range that holds everything held.
async function start() {
  const asked = addressRange(location.search);
  if (asked.error) problem('The address: ' + asked.error + '; shown instead: the range that ' +
                           'holds everything held.');
  if (asked.from !== undefined) {
    view.home = {from: asked.from, to: asked.to};
    return goHome();
  }
  if (asked.range) return showRange(asked.range);
  const h = await held();
  return showRange(defaultRange(h.oldest, h.newest), false);
}

if (!libraryMissing()) {
  interaction = Object.assign({}, Dygraph.defaultInteractionModel, {dblclick: () => goHome()});
  const bars = {customBars: true,
                underlayCallback: eventMarks,
                plotter: [Dygraph.Plotters.fillPlotter, Dygraph.Plotters.errorPlotter, envelope,
                          Dygraph.Plotters.linePlotter]};
  view.charts.pps = chart('pps', ['time', '1PPS offset', 'smoothed'],
                          [COLOURS.pps, COLOURS.smoothed], bars);
  // The EFC is a whole number the receiver sets: read in full, never in exponent form.
  view.charts.efc = chart('efc', ['time', 'EFC'], [COLOURS.efc],
                          Object.assign({}, bars, {axes: {x: timeAxis, y: {
                              axisLabelWidth: AXIS_WIDTH, valueFormatter: (v) => wholeFigures(v),
                              axisLabelFormatter: (v) => wholeFigures(v)}}}));
  view.charts.sats = chart('sats', ['time', 'tracked', 'in view'],
                           [COLOURS.tracked, COLOURS.in_view], bars);
  // The band has the others' gutter (an axis with no labels) and time axis.
  view.charts.lock = chart('lock', ['time', 'lock'], ['#ffffff'],
                           {valueRange: [0, 1], strokeWidth: 0, drawAxesAtZero: false,
                            axes: {x: Object.assign({drawGrid: false}, timeAxis),
                                   y: {axisLabelWidth: AXIS_WIDTH, drawGrid: false,
                                       axisLabelFormatter: () => '', pixelsPerLabel: 1000}},
                            underlayCallback: lockBand, legend: 'never', labelsDiv: null});
  for (const b of document.querySelectorAll('#ranges button'))
    b.addEventListener('click', () => showRange(b.dataset.range));
  start().catch((e) => problem(String(e)));
}
