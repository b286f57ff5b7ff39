'use strict';
// The pages' number, time and range rules (web/pages/page_rules.js), run in node:
//   node page_rules_test.js PATH/TO/page_rules.js
const assert = require('node:assert/strict');
const test = require('node:test');
const rules = require(process.argv[2]);

test('numbers read to six significant figures, as the status page has them', () => {
  const cases = [
    [10.999999, '11'], [8.026766e-06, '8.02677e-06'], [173.999, '173.999'], [54.001, '54.001'],
    [54.0010, '54.001'], [0.134199, '0.134199'], [-3.5e-10, '-3.5e-10'], [0, '0'],
    [1234567, '1.23457e+06'], [999999.6, '1e+06'], [0.0001, '0.0001'], [0.00001234, '1.234e-05'],
    [-12.5, '-12.5'], [NaN, 'nan'], [Infinity, 'inf'], [null, ''],
  ];
  for (const [value, text] of cases) assert.equal(rules.figures(value), text, String(value));
  assert.equal(rules.figures(2.205068042765384e-10, 3), '2.21e-10');
  assert.equal(rules.figures(0.134199, 3), '0.134');
});

test('durations, fractions and times read in one form', () => {
  assert.equal(rules.duration(173.999), '2 min 54 s');
  assert.equal(rules.duration(3.25), '3.3 s');
  assert.equal(rules.duration(3 * 3600 + 5 * 60 + 2), '3 h 05 min');
  assert.equal(rules.duration(2 * 86400 + 4 * 3600), '2 d 04 h');
  assert.equal(rules.percent(0.134199), '13.42 %');
  assert.equal(rules.utcText(1798688466), '2026-12-31 03:41:06 UTC');
  assert.equal(rules.utcText('2026-12-31T03:41:06.250Z'), '2026-12-31 03:41:06 UTC');
});

test('a whole figure such as an EFC reads in full, never in exponent form', () => {
  assert.equal(rules.wholeFigures(100000), '100000');
  assert.equal(rules.wholeFigures(1234567), '1234567');
  assert.equal(rules.wholeFigures(-19742), '-19742');
  assert.equal(rules.wholeFigures(1234.56789), '1234.57');
  assert.equal(rules.wholeFigures(1e15), '1e+15');
  assert.equal(rules.wholeFigures(null), '');
});

test('an axis dates its times where the range crosses a day', () => {
  const day = 1798675200;  // 2026-12-31 00:00:00 UTC
  assert.equal(rules.axisTime((day + 3 * 3600 + 45 * 60) * 1000, day + 3600, day + 7200 * 2),
               '03:45');
  assert.equal(rules.axisTime((day + 3 * 3600 + 30) * 1000, day + 3 * 3600, day + 3 * 3600 + 60),
               '03:00:30');
  assert.equal(rules.axisTime((day + 86400 + 60) * 1000, day + 80000, day + 90000),
               '2027-01-01 00:01');
  assert.equal(rules.axisTime((day + 3600) * 1000, day - 86400 * 6, day + 86400),
               '2026-12-31 01:00');
});

test('green is locked alone: the events take the lock band colours', () => {
  const colour = (name, priority, state) =>
      rules.eventColour({event: name, priority: priority, figures: {lock_state: state}});
  assert.equal(colour('lock_regained', 5, 'LOCKED'), rules.LOCK_COLOURS[4]);
  assert.equal(colour('state_changed', 5, 'RECOVER'), rules.LOCK_COLOURS[3]);
  assert.equal(colour('state_changed', 5, 'HOLD'), rules.LOCK_COLOURS[2]);
  assert.equal(colour('lock_lost', 4, 'HOLD'), rules.EVENT_LINE.trouble);
  assert.equal(colour('receiver_answering', 5), rules.EVENT_LINE.cleared);
  assert.equal(colour('started', 6), rules.EVENT_LINE.monitor);
  for (const [name, priority, state] of [['state_changed', 5, 'RECOVER'],
                                         ['receiver_answering', 5], ['pps_offset_normal', 5],
                                         ['started', 6]])
    assert.notEqual(colour(name, priority, state), rules.LOCK_COLOURS[4], name);
  assert.match(rules.noiseKey(), /WFM white FM/);
});

test('the default range is the smallest that holds everything held', () => {
  const now = 1798688466;
  const cases = [
    [null, null, '1h'], [now - 20 * 60, now, '1h'], [now - 3600, now, '1h'],
    [now - 3601, now, '6h'], [now - 7 * 3600, now, '1d'], [now - 2 * 86400, now, '7d'],
    [now - 20 * 86400, now, '30d'], [now - 90 * 86400, now, '30d'],
  ];
  for (const [oldest, newest, range] of cases)
    assert.equal(rules.defaultRange(oldest, newest), range, `${oldest}..${newest}`);
});

test('the address gives a range by name or by its two ends', () => {
  assert.deepEqual(rules.addressRange(''), {});
  assert.deepEqual(rules.addressRange('?range=1h'), {range: '1h'});
  assert.deepEqual(rules.addressRange('?range=30d'), {range: '30d'});
  assert.deepEqual(rules.addressRange('?from=1798680000&to=1798683600.5'),
                   {from: 1798680000, to: 1798683600.5});
  assert.deepEqual(rules.addressRange('?from=2026-12-31T02:00:00Z&to=2026-12-31%2003:00'),
                   {from: 1798682400, to: 1798686000});
  assert.deepEqual(rules.addressRange('?from=2026-12-31T03:00:00%2B01:00&to=2027-01-01'),
                   {from: 1798682400, to: 1798761600});
  for (const [search, says] of [
    ['?range=2h', 'range=2h is not one of 1h, 6h, 1d, 7d, 30d'],
    ['?range=1h&from=1', 'not both'],
    ['?from=1798680000', 'go together'],
    ['?from=yesterday&to=1798683600', 'from=yesterday is not a time'],
    ['?from=1798680000&to=2026-13-45', 'to=2026-13-45 is not a time'],
    ['?from=1798683600&to=1798680000', 'to= is not after from='],
  ]) {
    const answer = rules.addressRange(search);
    assert.ok(answer.error && answer.error.includes(says), `${search}: ${JSON.stringify(answer)}`);
  }
});
