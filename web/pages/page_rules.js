'use strict';
// What the history and stability pages share: how numbers and times read, and which range
// /history shows. Plain functions of their arguments, so node runs them in the tests
// (tests/web/page_rules_test.js) exactly as the browser does.

// A number to `digits` significant figures (6 unless told), without trailing zeros, in
// exponent form (two exponent digits at least) below 1e-4 and from 10^digits on: the form the
// status page's values take, so "10.999999" reads "11" and "8.026766e-06" "8.02677e-06".
function figures(value, digits) {
  if (value === null || value === undefined || value === '') return '';
  const v = Number(value);
  if (Number.isNaN(v)) return 'nan';
  if (!Number.isFinite(v)) return v > 0 ? 'inf' : '-inf';
  const n = digits || 6;
  if (v === 0) return '0';
  const rounded = Number(v.toPrecision(n));
  const exponent = Math.floor(Math.log10(Math.abs(rounded)));
  if (exponent < -4 || exponent >= n) {
    const [mantissa, power] = rounded.toExponential(n - 1).split('e');
    const sign = power[0] === '-' ? '-' : '+';
    const digitsOfPower = power.replace(/^[-+]/, '').padStart(2, '0');
    return stripZeros(mantissa) + 'e' + sign + digitsOfPower;
  }
  return stripZeros(rounded.toFixed(Math.max(0, n - 1 - exponent)));
}

// A count or a setting read as a whole, such as the EFC: a whole value below 1e15 in full
// ("100000", "1234567"), never in exponent form; anything else as figures() has it.
function wholeFigures(value) {
  if (value === null || value === undefined || value === '') return '';
  const v = Number(value);
  if (Number.isInteger(v) && Math.abs(v) < 1e15) return String(v);
  return figures(value);
}

function stripZeros(text) {
  return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
}

// A duration in seconds, as a person reads one: "54 s", "2 min 54 s", "3 h 05 min",
// "2 d 04 h"; tenths below ten seconds.
function duration(seconds) {
  if (seconds === null || seconds === undefined || !Number.isFinite(Number(seconds))) return '';
  const s = Number(seconds);
  if (s < 10) return figures(Math.round(s * 10) / 10, 3) + ' s';
  const whole = Math.round(s);
  const two = (n) => String(n).padStart(2, '0');
  if (whole < 60) return whole + ' s';
  if (whole < 3600) return Math.floor(whole / 60) + ' min ' + two(whole % 60) + ' s';
  if (whole < 86400) return Math.floor(whole / 3600) + ' h ' + two(Math.floor(whole / 60) % 60) + ' min';
  return Math.floor(whole / 86400) + ' d ' + two(Math.floor(whole / 3600) % 24) + ' h';
}

// A fraction as a percentage to two decimals: 0.134199 -> "13.42 %".
function percent(fraction) {
  if (fraction === null || fraction === undefined || !Number.isFinite(Number(fraction))) return '';
  return (Number(fraction) * 100).toFixed(2) + ' %';
}

// Every time on the pages, and on the charts' axes, is UTC in this one form:
// "2026-12-31 03:41:06 UTC". Takes seconds since 1970, a Date or an ISO 8601 text.
function utcText(time) {
  if (time === null || time === undefined || time === '') return '';
  const date = time instanceof Date ? time
             : typeof time === 'number' ? new Date(time * 1000) : new Date(time);
  if (Number.isNaN(date.getTime())) return String(time);
  return date.toISOString().slice(0, 19).replace('T', ' ') + ' UTC';
}

// A time on a chart's axis, UTC: "12:45" (with its seconds, "12:45:30", on a tick between
// whole minutes) while the range shown lies within one day, and with its date before it,
// "2027-01-04 12:45", where the range crosses a day, so that no two labels read alike.
// from_s and to_s: the range shown, seconds since 1970.
function axisTime(ms, from_s, to_s) {
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return '';
  const iso = date.toISOString();
  const clock = date.getUTCSeconds() === 0 ? iso.slice(11, 16) : iso.slice(11, 19);
  return crossesDay(from_s, to_s) ? iso.slice(0, 10) + ' ' + clock : clock;
}

// Whether the range from_s to to_s (seconds since 1970) holds more than one UTC day.
function crossesDay(from_s, to_s) {
  if (!Number.isFinite(from_s) || !Number.isFinite(to_s)) return true;
  return Math.floor(from_s / 86400) !== Math.floor(to_s / 86400);
}

// The lock band's colours, by lock code, and by the state's word (as the events carry it):
// green is locked and nothing else, on every page.
const LOCK_COLOURS = {4: '#2ca02c', 3: '#f0c419', 2: '#d62728', 1: '#7f7f7f', 0: '#bdbdbd'};
const LOCK_WORD_COLOURS = {'LOCKED': '#2ca02c', 'RECOVER': '#f0c419', 'HOLD': '#d62728',
                           'PWR UP': '#7f7f7f', 'WAIT': '#bdbdbd'};
// The events' dashed lines on /history: trouble red; lock regained green; a change of state
// while unlocked in the lock band's colour of the state it came to; the end of other trouble
// (the receiver answering again, the port back, a figure back within its limit) blue; the
// monitor's own start and stop grey.
const EVENT_LINE = {trouble: '#d62728', regained: '#2ca02c', cleared: '#1f5fbf',
                    monitor: '#7f7f7f'};
// An event as /events.json gives it: its name under "event".
function eventColour(event) {
  if (event.event === 'lock_regained') return EVENT_LINE.regained;
  if (event.event === 'state_changed') {
    const word = event.figures && event.figures.lock_state;
    return LOCK_WORD_COLOURS[word] || LOCK_COLOURS[0];
  }
  if (event.priority <= 4) return EVENT_LINE.trouble;
  if (event.priority === 5) return EVENT_LINE.cleared;
  return EVENT_LINE.monitor;
}

// The noise codes the stability plot and table mark each tau with, spelled out.
const NOISE_CODES = {'white PM': 'WPM', 'flicker PM': 'FPM', 'white FM': 'WFM',
                     'flicker FM': 'FFM', 'random walk FM': 'RWFM'};
function noiseKey() {
  return Object.entries(NOISE_CODES).map(([name, code]) => code + ' ' + name).join(', ') +
         '; "?": not identified at that tau, assumed (from the tau before, or white FM)';
}

// The ranges /history offers, by the name its address and buttons use.
const RANGES = {'1h': 3600, '6h': 21600, '1d': 86400, '7d': 604800, '30d': 2592000};

// The smallest range that holds everything held (oldest to newest, seconds since 1970); the
// largest when even that does not, the smallest when nothing is held.
function defaultRange(oldest, newest) {
  const names = Object.keys(RANGES);
  if (oldest === null || newest === null || oldest === undefined || newest === undefined)
    return names[0];
  const held = newest - oldest;
  return names.find((name) => RANGES[name] >= held) || names[names.length - 1];
}

// A time given in the address: seconds since 1970, or an ISO 8601 date and time (UTC unless
// it names its zone). NaN when it is neither.
function addressTime(text) {
  if (text === null || text === undefined || text.trim() === '') return NaN;
  const t = text.trim();
  if (/^[0-9]+(\.[0-9]*)?$/.test(t)) return Number(t);
  if (!/^\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?)?(Z|[+-]\d{2}:?\d{2}| ?UTC)?$/i.test(t))
    return NaN;
  let iso = t.replace(' ', 'T').replace(/ ?UTC$/i, 'Z');
  if (!/T/.test(iso)) iso += 'T00:00:00';
  if (!/(Z|[+-]\d{2}:?\d{2})$/i.test(iso)) iso += 'Z';
  const ms = Date.parse(iso);
  return Number.isNaN(ms) ? NaN : ms / 1000;
}

// What the address asks /history for: {range: name} or {from, to} (seconds), {} for nothing,
// or {error: why} for something it cannot show.
function addressRange(search) {
  const query = new URLSearchParams(search);
  const range = query.get('range');
  const from = query.get('from');
  const to = query.get('to');
  if (range !== null && (from !== null || to !== null))
    return {error: 'give either range= or from= and to=, not both'};
  if (range !== null) {
    if (Object.prototype.hasOwnProperty.call(RANGES, range)) return {range: range};
    return {error: 'range=' + range + ' is not one of ' + Object.keys(RANGES).join(', ')};
  }
  if (from === null && to === null) return {};
  if (from === null || to === null) return {error: 'from= and to= go together'};
  const start = addressTime(from);
  const end = addressTime(to);
  if (Number.isNaN(start)) return {error: 'from=' + from + ' is not a time'};
  if (Number.isNaN(end)) return {error: 'to=' + to + ' is not a time'};
  if (!(end > start)) return {error: 'to= is not after from='};
  return {from: start, to: end};
}

if (typeof module !== 'undefined') {
  module.exports = {figures, wholeFigures, duration, percent, utcText, axisTime, crossesDay,
                    LOCK_COLOURS, LOCK_WORD_COLOURS, EVENT_LINE, eventColour, NOISE_CODES,
                    noiseKey, RANGES, defaultRange, addressTime, addressRange};
}
