'use strict';
// The fleet's table: /fleet.json every few seconds, one row a receiver, worst first as the
// document lists them. Numbers and times read as on the monitor's pages (page_rules.js).

const REFRESH_MS = 5000;
const WORDS = {
  offline: 'monitor offline', silent: 'receiver silent', port_gone: 'port gone',
  not_heard: 'not heard', holdover: 'holdover', recover: 'recovering', power_up: 'power-up',
  wait: 'no state shown', unknown: 'unknown', alarm: 'locked, alarm', locked: 'locked',
};

// The text of each cell of a receiver's row; `now` is the document's time (seconds).
function rowCells(receiver, now) {
  const time = (text) => (text ? Date.parse(text) / 1000 : null);
  const lastReport = time(receiver.last_report_utc);
  const event = receiver.last_event;
  return {
    name: receiver.name,
    state: WORDS[receiver.state] || receiver.state,
    since: utcText(receiver.since_utc),
    holdover: receiver.holdover_s > 0 ? duration(receiver.holdover_s) : '',
    pps: figures(receiver.pps_offset_ns, 4),
    efc: figures(receiver.efc),
    tracked: figures(receiver.tracked),
    age: lastReport === null ? '' : duration(Math.max(0, now - lastReport)) + ' ago',
    event: event ? event.event + ', ' + utcText(event.time) : '',
    eventMessage: event ? event.message : '',
    // Only a web address is made a link: a name from the broker is no place to run script.
    view: /^https?:\/\//i.test(receiver.view_url || '') ? receiver.view_url : '',
    // A receiver gone from the fleet can be forgotten; one that reports cannot.
    forgettable: receiver.state === 'offline' || receiver.state === 'not_heard' ||
      receiver.state === 'unknown',
  };
}

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

function show(doc) {
  const now = Date.parse(doc.generated_utc) / 1000;
  const body = document.getElementById('rows');
  const rows = [];
  for (const receiver of doc.receivers) {
    const c = rowCells(receiver, now);
    const tr = document.createElement('tr');
    tr.className = receiver.state;
    cell(tr, c.name);
    cell(tr, c.state, 'state');
    cell(tr, c.since);
    cell(tr, c.holdover, 'number');
    cell(tr, c.pps, 'number');
    cell(tr, c.efc, 'number');
    cell(tr, c.tracked, 'number');
    cell(tr, c.age);
    cell(tr, c.event).title = c.eventMessage;
    const view = cell(tr, '');
    if (c.view) {
      const a = document.createElement('a');
      a.href = c.view;
      a.rel = 'noopener noreferrer';
      a.textContent = 'view';
      view.appendChild(a);
    }
    if (c.forgettable) {
      const button = document.createElement('button');
      button.textContent = 'forget';
      button.title = 'drop ' + c.name + ' from the table (it comes back when it is heard of again)';
      button.addEventListener('click', () => forget(c.name));
      cell(tr, '').appendChild(button);
    }
    rows.push(tr);
  }
  body.replaceChildren(...rows);
  const counts = Object.entries(doc.counts).filter(([, n]) => n > 0)
    .map(([state, n]) => n + ' ' + (WORDS[state] || state));
  document.getElementById('summary').textContent = doc.receivers.length + ' receivers' +
    (counts.length ? ': ' + counts.join(', ') : '') + '; as of ' + utcText(doc.generated_utc);
}

function problem(text) {
  document.getElementById('problem').textContent = text;
}

function load() {
  return fetch('/fleet.json', {cache: 'no-store'})
    .then((r) => (r.ok ? r.json() : Promise.reject(new Error(r.status + ' ' + r.statusText))))
    .then((doc) => {
      problem('');
      show(doc);
    })
    .catch((error) => problem('Cannot read /fleet.json: ' + error.message));
}

function forget(name) {
  if (!window.confirm('Forget ' + name + '? It comes back when its monitor is heard of again.'))
    return;
  fetch('/forget?receiver=' + encodeURIComponent(name), {method: 'POST'})
    .then((r) => (r.ok ? r.text() : r.text().then((t) => Promise.reject(new Error(t)))))
    .then(() => setTimeout(load, 500))
    .catch((error) => problem('Cannot forget ' + name + ': ' + error.message));
}

function refresh() {
  load().finally(() => setTimeout(refresh, REFRESH_MS));
}

if (typeof document !== 'undefined') refresh();
if (typeof module !== 'undefined') module.exports = {rowCells, WORDS};
