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
