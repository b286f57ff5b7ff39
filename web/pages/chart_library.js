'use strict';
function libraryMissing() {
  if (typeof Dygraph !== 'undefined') return false;
  document.getElementById('missing').textContent =
    'The charts need the charting library the monitor serves from the libjs-dygraphs ' +
    'package, which is not installed on the monitor\'s machine.';
  return true;
}
