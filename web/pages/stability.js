'use strict';
// The deviations of /stability.json as rivo-stats --plot draws them: sigma against tau on
// log-log axes, each point with its 68 % interval as a bar, the bars of one tau set a little
// apart, the noise at each tau along the bottom; and the same figures as a table.
const COLOURS = {adev: '#1f5fbf', mdev: '#e0531f', hdev: '#1e9e4a', totdev: '#555555',
                 tdev: '#8e44ad'};
// The frequency deviations drawn together, in this order, where the document has them; any
// other deviation the document holds goes to the table after them.
const FREQUENCY = ['adev', 'mdev', 'hdev', 'totdev'];
const TIME = ['tdev'];
// How far each one's points stand from their tau, in decades (rivo-stats' own offsets).
const NUDGE = {adev: -0.018, mdev: -0.006, hdev: 0.006, totdev: 0.018};
// The noise codes (NOISE_CODES, noiseKey) are page_rules.js': the plot and the table use them,
// and the key under each spells them out.
// Row keys that are not figures of their own.
const NOT_FIGURES = ['tau_s', 'm', 'n', 'noise', 'noise_identified'];
const state = {bars: 0, doc: null, drawn: 0, charts: {}};
window.rivoStability = state;
const intervals = {};  // label -> tau -> [low, high]

// The deviations the rows hold: every name with its interval's ends beside it.
function measures(doc) {
  const names = [];
  for (const r of doc.deviations)
    for (const key of Object.keys(r))
      if (r[key + '_lo'] !== undefined && !names.includes(key)) names.push(key);
  const known = FREQUENCY.concat(TIME);
  return known.filter((n) => names.includes(n)).concat(names.filter((n) => !known.includes(n)));
}

// The other figures the rows hold without an interval (MTIE, TIE rms), by key.
function plainFigures(doc, names) {
  const own = (key) => names.some((n) => key === n || key.startsWith(n + '_'));
  const keys = [];
  for (const r of doc.deviations)
    for (const [key, v] of Object.entries(r))
      if (typeof v === 'number' && !NOT_FIGURES.includes(key) && !own(key) && !keys.includes(key))
        keys.push(key);
  return keys;
}

// "mtie_s" -> "MTIE, s"
function figureName(key) {
  const unit = key.endsWith('_s') ? ', s' : '';
  return key.replace(/_s$/, '').replace(/_/g, ' ').toUpperCase() + unit;
}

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

// A table of rows of cells; a cell is text, or {text, left: true} for words, or
// {text, under} for a value with a second line (a deviation's interval) below it.
function table(id, head, body) {
  const t = document.createElement('table');
  const row = (cells, tag) => {
    const tr = document.createElement('tr');
    for (const c of cells) {
      const td = document.createElement(tag);
      const words = c !== null && typeof c === 'object';
      td.textContent = words ? c.text : c === null || c === undefined ? '' : String(c);
      if (words && c.left) td.className = 'text';
      if (words && c.colour) {
        const box = document.createElement('span');
        box.className = 'box';
        box.style.background = c.colour;
        td.prepend(box);
      }
      if (words && c.under) {
        const under = document.createElement('div');
        under.className = 'under';
        under.textContent = c.under;
        td.appendChild(under);
      }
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

// Deviations to four significant figures, as rivo-stats prints them.
const sigma = (v) => v === null || v === undefined ? '' : figures(v, 4);
const tauText = (v) => figures(v, 4);

// The y range that holds every interval, widened by a factor.
function span(names, doc) {
  let low = Infinity, high = 0;
  for (const r of doc.deviations)
    for (const n of names)
      for (const v of [r[n], r[n + '_lo'], r[n + '_hi']])
        if (v > 0) { low = Math.min(low, v); high = Math.max(high, v); }
  return high > 0 ? [low / 2, high * 2] : null;
}

// The noise each tau's intervals assume, along the bottom of the plot ("?": assumed).
function noiseMarks(doc) {
  return (ctx, area, g) => {
    ctx.save();
    ctx.fillStyle = '#666';
    ctx.font = '11px sans-serif';
    ctx.textAlign = 'center';
    // The library's own toDomXCoord does not know that the x axis is logarithmic.
    const [low, high] = g.xAxisRange().map(Math.log10);
    for (const r of doc.deviations) {
      const x = area.x + (Math.log10(r.tau_s) - low) / (high - low) * area.w;
      if (!(x >= area.x && x <= area.x + area.w)) continue;
      const mark = noiseCode(r);
      ctx.fillText(mark, x, area.y + area.h - 5);
    }
    ctx.restore();
  };
}

// "WFM", "RWFM?": a row's noise as the plot marks it ("?": assumed, not identified).
function noiseCode(r) {
  return (NOISE_CODES[r.noise] || r.noise) + (r.noise_identified === false ? '?' : '');
}

function plot(id, names, doc, ylabel) {
  names = names.filter((n) => doc.deviations.some((r) => r[n] !== undefined));
  const data = [];
  // By the label the library names each series with; each point at its own nudged tau.
  names.forEach((name, k) => {
    const label = name.toUpperCase();
    intervals[label] = {};
    const factor = Math.pow(10, NUDGE[name] || 0);
    for (const r of doc.deviations) {
      const row = [r.tau_s * factor].concat(names.map(() => null));
      row[k + 1] = r[name] > 0 ? r[name] : null;
      intervals[label][row[0]] = [r[name + '_lo'], r[name + '_hi']];
      data.push(row);
    }
  });
  data.sort((a, b) => a[0] - b[0]);
  if (data.length === 0 || names.length === 0) {
    document.getElementById(id).textContent = doc.note || 'no deviations';
    return names;
  }
  state.charts[id] = new Dygraph(document.getElementById(id), data, {
    labels: ['tau'].concat(names.map((n) => n.toUpperCase())),
    colors: names.map((n) => COLOURS[n] || '#444'), logscale: true,
    connectSeparatedPoints: true,
    axes: {x: {logscale: true, axisLabelFormatter: (v) => tauText(v),
               valueFormatter: (v) => 'tau ' + tauText(v) + ' s'},
           y: {axisLabelFormatter: (v) => Number(v).toExponential(0), axisLabelWidth: 60,
               valueFormatter: (v) => sigma(v)}},
    plotter: [Dygraph.Plotters.linePlotter, barPlotter], xlabel: 'tau (s)',
    ylabel: ylabel, drawCallback: () => { state.drawn += 1; }, legend: 'always',
    labelsDiv: id + '-key', labelsSeparateLines: true, underlayCallback: noiseMarks(doc),
    // On log axes a margin is a factor, never a padding that could reach zero.
    dateWindow: [data[0][0] / 1.5, data[data.length - 1][0] * 1.5], valueRange: span(names, doc)});
  return names;
}

// What each lock state's key in the document is called on the page.
const STATE_NAMES = {locked: 'locked', recover: 'recover', hold: 'hold', power_up: 'power-up',
                     wait: 'waiting'};
// And its colour, the lock band's (page_rules.js).
const STATE_COLOURS = {locked: LOCK_COLOURS[4], recover: LOCK_COLOURS[3], hold: LOCK_COLOURS[2],
                       power_up: LOCK_COLOURS[1], wait: LOCK_COLOURS[0]};

// The deviations with their intervals, and beside them (a table of their own, so that both
// fit the window) the figures without one: MTIE, TIE rms.
function deviationTable(doc, names) {
  const plain = plainFigures(doc, names);
  const head = ['tau, s', 'terms'];
  for (const n of names) head.push({text: n.toUpperCase(), under: '68 % interval'});
  head.push('noise');
  table('deviations', head, doc.deviations.map((r) => {
    const cells = [tauText(r.tau_s), r.n];
    for (const n of names) {
      const known = r[n + '_lo'] !== undefined && r[n + '_lo'] !== null;
      cells.push({text: sigma(r[n]),
                  under: known ? sigma(r[n + '_lo']) + ' to ' + sigma(r[n + '_hi']) : ''});
    }
    cells.push({text: noiseCode(r), left: true});
    return cells;
  }));
  table('time-errors', ['tau, s'].concat(plain.map(figureName)),
        plain.length === 0 ? [] : doc.deviations.map((r) => [tauText(r.tau_s)].concat(
            plain.map((key) => sigma(r[key])))));
}

function lockTables(lock) {
  const total = lock.total_s;
  table('states', ['state', 'time', 'share'],
        Object.entries(lock.seconds_by_state).map(([key, s]) => [
          {text: STATE_NAMES[key] || key, left: true, colour: STATE_COLOURS[key]}, duration(s),
          total > 0 ? percent(s / total) : '']));
  table('lock', ['locked', 'losses of lock', 'longest lock', 'total'],
        [[percent(lock.locked_fraction), lock.losses, duration(lock.longest_lock_s),
          duration(lock.total_s)]]);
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
      : 'Run ' + doc.run + ' of ' + doc.runs.length + ' (tau0 ' + figures(doc.tau0_s) + ' s); ' +
        doc.reports + ' reports held. Another run: ?run=N.';
  // When the figures were computed, where the document says (computed_utc, or the like).
  const computed = Object.keys(doc).find((key) => /^computed/.test(key) && doc[key] !== null);
  if (computed)
    document.getElementById('computed').textContent =
        'Computed ' + utcText(doc[computed]) + '; recomputed at most once a minute.';
  const drawn = plot('frequency', FREQUENCY, doc, 'deviation (fractional frequency)');
  if (drawn.length > 0)
    document.getElementById('frequency-title').textContent =
        'Frequency stability: ' + drawn.map((n) => n.toUpperCase()).join(', ') +
        ' against tau (log-log); bars: 68 % confidence';
  plot('time', TIME, doc, 'TDEV (s)');
  deviationTable(doc, measures(doc));
  for (const id of ['frequency-noise', 'deviations-noise'])
    document.getElementById(id).textContent = 'Noise: ' + noiseKey() + '.';
  lockTables(doc.lock);
  table('holdovers', ['start', 'end', 'duration', 'states', 'EFC in', 'EFC out',
                      '1PPS after, ns', 'largest |1PPS| in the 30 min after, ns'],
        doc.holdovers.map((h) => [utcText(h.start), h.open ? 'still on' : utcText(h.end),
                                   duration(h.duration_s), {text: h.states.join(' > '), left: true},
                                   wholeFigures(h.efc_entry), wholeFigures(h.efc_exit),
                                   figures(h.pps_after_ns), figures(h.pps_max_after_ns)]));
  table('runs', ['run', 'start', 'end', 'reports', 'update interval, s'],
        doc.runs.map((r, i) => [i + 1, utcText(r.start), utcText(r.end), r.reports,
                                 figures(r.update_interval_s)]));
}
main();
