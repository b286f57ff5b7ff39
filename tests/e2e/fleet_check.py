#!/usr/bin/env python3
"""What the end-to-end fleet case asks of a running rivo-fleet's view.

  wait URL SECONDS NAME=STATE...  until /fleet.json shows each receiver in its state (the first
                                  pair in the first row); prints the row names and states
  first URL SECONDS STATE         until the first row is in STATE; prints the moment it was
                                  seen (seconds since 1970)
  rows URL                        the rows as "name state since_utc last_event", one a line
  same BEFORE.json AFTER.json     two /fleet.json documents show the same table: the order, the
                                  states and last events, each start within a second
  shot URL OUT.png                a Chromium screenshot of the page at URL, once its table has
                                  rows
"""
import json
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from history_check import navigate, open_browser, screenshot, wait_for  # noqa: E402
from web_check import fail, fetch  # noqa: E402


def fleet(base):
    return json.loads(fetch(base + "/fleet.json"))


def states(doc):
    return [(r["name"], r["state"]) for r in doc["receivers"]]


def wait(base, timeout_s, wanted):
    pairs = [tuple(w.split("=", 1)) for w in wanted]
    deadline = time.time() + timeout_s
    doc = None
    while time.time() < deadline:
        doc = fleet(base)
        got = dict(states(doc))
        if all(got.get(n) == s for n, s in pairs) and states(doc)[:1] == [pairs[0]]:
            print(" ".join("%s=%s" % p for p in states(doc)))
            return
        time.sleep(0.2)
    fail("/fleet.json did not show %s within %s s: %s" % (wanted, timeout_s,
                                                          states(doc) if doc else None))


def first(base, timeout_s, state):
    deadline = time.time() + timeout_s
    while time.time() < deadline:
        doc = fleet(base)
        if doc["receivers"] and doc["receivers"][0]["state"] == state:
            print("%.3f" % time.time())
            return
        time.sleep(0.02)
    fail("no first row %s within %s s" % (state, timeout_s))


def rows(base):
    for r in fleet(base)["receivers"]:
        event = r["last_event"]["event"] if r["last_event"] else "-"
        # To the second: a holdover's start, worked out from its length, may move by a
        # millisecond from one report to the next.
        print(r["name"], r["state"], (r["since_utc"] or "-")[:19], event)


def same(before_path, after_path):
    before = json.load(open(before_path))["receivers"]
    after = json.load(open(after_path))["receivers"]
    def row(r):
        return (r["name"], r["state"], (r["last_event"] or {}).get("event"))
    if [row(r) for r in before] != [row(r) for r in after]:
        fail("before %s, after %s" % ([row(r) for r in before], [row(r) for r in after]))
    for b, a in zip(before, after):
        if (b["since_utc"] is None) != (a["since_utc"] is None) or (
                b["since_utc"] and abs(time_of(b["since_utc"]) - time_of(a["since_utc"])) > 1):
            fail("%s: since %s before, %s after" % (b["name"], b["since_utc"], a["since_utc"]))
    print("the same %d rows" % len(after))


def time_of(text):
    import datetime
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(
        tzinfo=datetime.timezone.utc).timestamp()


def shot(url, path):
    out_dir = os.path.dirname(os.path.abspath(path))
    tools, profile, log = open_browser(out_dir)
    try:
        navigate(tools, url)
        wait_for(tools, "document.getElementById('rows').children.length > 0",
                 "the fleet page showed no rows")
        time.sleep(0.3)
        screenshot(tools, path)
    finally:
        tools.close()
        log.close()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    command, base = sys.argv[1], sys.argv[2].rstrip("/")
    if command == "wait":
        wait(base, float(sys.argv[3]), sys.argv[4:])
    elif command == "first":
        first(base, float(sys.argv[3]), sys.argv[4])
    elif command == "rows":
        rows(base)
    elif command == "same":
        same(sys.argv[2], sys.argv[3])
    elif command == "shot":
        shot(base + "/", sys.argv[3])
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main()
