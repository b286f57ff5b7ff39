'use strict';
// The fleet page's cells from /fleet.json's rows, in node as the browser makes them: the
// pages' own forms (page_rules.js), and a link only to a web address.
const assert = require('assert');
const path = require('path');
const pages = path.join(__dirname, '..', '..', 'web', 'pages');
Object.assign(global, require(path.join(pages, 'page_rules.js')));
const {rowCells} = require(path.join(pages, 'fleet.js'));

const now = Date.parse('2027-01-04T12:00:00Z') / 1000;
const hold = rowCells({
  name: 'roof', state: 'holdover', since_utc: '2027-01-04T11:57:06.000Z', holdover_s: 174,
  pps_offset_ns: -12.345678, efc: 19751, tracked: 0, last_report_utc: '2027-01-04T11:59:54Z',
  view_url: 'http://roof.lan:8080/',
  last_event: {event: 'lock_lost', time: '2027-01-04T11:57:06.000Z', message: 'roof: lock lost'},
}, now);
assert.deepStrictEqual(
  [hold.state, hold.since, hold.holdover, hold.pps, hold.efc, hold.tracked, hold.age, hold.event,
   hold.view, hold.forgettable],
  ['holdover', '2027-01-04 11:57:06 UTC', '2 min 54 s', '-12.35', '19751', '0', '6 s ago',
   'lock_lost, 2027-01-04 11:57:06 UTC', 'http://roof.lan:8080/', false]);

// What a broker carries is anybody's: no script address becomes a link.
for (const url of ['javascript:alert(1)', ' http://x', 'data:text/html,x', null, ''])
  assert.strictEqual(rowCells({name: 'x', state: 'locked', view_url: url}, now).view, '', url);

// Nothing known: empty cells, not "NaN" or "null"; a receiver gone may be forgotten.
const bare = rowCells({name: 'new', state: 'offline', since_utc: null, holdover_s: null,
                       pps_offset_ns: null, efc: null, tracked: null, last_report_utc: null,
                       view_url: null, last_event: null}, now);
assert.deepStrictEqual([bare.since, bare.holdover, bare.pps, bare.age, bare.event, bare.forgettable],
                       ['', '', '', '', '', true]);
console.log('fleet page cells: ok');
