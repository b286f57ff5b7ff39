(function () {
  var picture = document.getElementById('picture');
  var values = document.getElementById('values');
  var fixedScale = Number(picture.dataset.scale);
  var shown = Number(picture.dataset.report);
  var portOpen = picture.dataset.port;
  var main = picture.parentNode;
  // The largest whole scale beside the values, or above them when the picture alone on the
  // window's width and height gets a larger one (the values then follow below it).
  function fit() {
    if (fixedScale > 0) return;
    var high = (window.innerHeight - 24) / 480;
    var beside = Math.floor(Math.min((window.innerWidth - 32 - values.offsetWidth) / 640, high));
    var alone = Math.floor(Math.min((window.innerWidth - 16) / 640, high));
    var below = alone > beside;
    main.classList.toggle('below', below);
    var scale = Math.max(1, below ? alone : beside);
    picture.width = 640 * scale;
    picture.height = 480 * scale;
  }
  function refreshValues() {
    fetch('/values', {cache: 'no-store'}).then(function (r) {
      if (r.ok) return r.text();
      throw new Error(r.status);
    }).then(function (html) { values.innerHTML = html; fit(); }).catch(function () {});
  }
  // A time as the page shows it: "2027-01-04 14:00:00 UTC".
  function pageTime(iso) { return iso.substr(0, 10) + ' ' + iso.substr(11, 8) + ' UTC'; }
  // The warning the server writes above the picture, from the status document.
  function bannerText(status) {
    if (status.receiver_answering === undefined) return '';
    var text = '';
    if (!status.receiver_answering && status.silent_since_utc) {
      // Silent since the start: no whole report came since.
      if (status.silent_since_utc === status.started_utc) {
        text = 'Receiver not answering yet: no whole status report since the start at ' +
          pageTime(status.started_utc) + '.';
      } else {
        text = 'Receiver silent since ' + pageTime(status.silent_since_utc) +
          ': no whole status report within ' + String(status.silence_limit_s) + ' s.';
      }
    }
    if (!status.port_open) {
      if (text) text += ' ';
      text += 'Serial port gone';
      if (status.port_closed_since_utc) text += ' since ' + pageTime(status.port_closed_since_utc);
      text += ': the device is not there.';
    }
    return text;
  }
  function showBanner(text) {
    var banner = document.getElementById('banner');
    if (!banner && text) {
      banner = document.createElement('p');
      banner.id = 'banner';
      banner.setAttribute('role', 'alert');
      document.body.insertBefore(banner, main);
    }
    if (!banner) return;
    banner.textContent = text;
    banner.hidden = !text;
  }
  function poll() {
    fetch('/status.json', {cache: 'no-store'}).then(function (r) { return r.json(); })
      .then(function (status) {
        var port = String(status.port_open);
        showBanner(bannerText(status));
        if (status.reports > 0 && status.reports !== shown) {
          var next = new Image();
          next.onload = function () {
            picture.src = next.src;
            picture.dataset.report = String(status.reports);
            shown = status.reports;
          };
          next.src = '/screen.png?report=' + status.reports;
          refreshValues();
        } else if (port !== portOpen) {
          refreshValues();
        }
        portOpen = port;
      }).catch(function () {}).then(function () { setTimeout(poll, 1000); });
  }
  window.addEventListener('resize', fit);
  fit();
  setTimeout(poll, 1000);
})();
