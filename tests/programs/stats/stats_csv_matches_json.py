#!/usr/bin/env python3
"""rivo-stats' CSV tables, read back by Python's csv module, hold the numbers of its --json.

Usage: stats_csv_matches_json.py RIVO_STATS

Writes a data log of locked reports, a holdover of HOLD and RECOVER and a relock (so that
every table has rows), then runs rivo-stats --json, --csv-dir and --csv TABLE on it. Each CSV
must be one header line and its rows, nothing else (a plain reader takes its first line as the
header), --csv TABLE must be DIR/TABLE.csv byte for byte, and every field must be the JSON's.
"""

import csv
import io
import json
import math
import os
import random
import subprocess
import sys
import tempfile

HEADER = ("host_time_utc,report,receiver_time,lock_code,lock_word,pps_offset_ns,"
          "pps_offset_smoothed_ns,efc,tracked,in_view,tracked_smoothed,in_view_smoothed,"
          "update_interval_s,complete")
WORDS = {4: "LOCKED", 3: "RECOVER", 2: "HOLD"}
TABLES = ["deviations", "runs", "holdovers", "states", "lock"]


def write_log(path):
    rng = random.Random(37)
    codes = [4] * 300 + [2] * 40 + [3] * 12 + [4] * 200
    phase, lines = 0.0, [HEADER]
    for i, code in enumerate(codes):
        phase += rng.gauss(0, 2)
        seconds = 1767225600 + 6 * i
        day, rest = divmod(seconds, 86400)
        stamp = "2026-01-%02dT%02d:%02d:%02d.036Z" % (1 + day - 20454, rest // 3600,
                                                      rest // 60 % 60, rest % 60)
        lines.append('%s,%d,"t",%d,"%s",%.6f,0,%d,8,11,8,11,12,1' % (
            stamp, i + 1, code, WORDS[code], phase, 19742 + i // 50))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def run(stats, *args):
    done = subprocess.run([stats, *args], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("rivo-stats %s: status %d: %s" % (" ".join(args), done.returncode, done.stderr))
    return done.stdout


def same(field, value, where):
    """A CSV field against the JSON's value: numbers to the digits both print, texts alike."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        assert field in ("", "nan"), "%s: %r in the CSV, nothing in the JSON" % (where, field)
    elif isinstance(value, bool):
        assert field == ("1" if value else "0"), "%s: %r against %r" % (where, field, value)
    elif isinstance(value, (int, float)):
        assert field != "", "%s: empty against %r" % (where, value)
        got = float(field)
        assert math.isclose(got, value, rel_tol=1e-9, abs_tol=0), \
            "%s: %r against %r" % (where, field, value)
    else:
        assert field == value, "%s: %r against %r" % (where, field, value)


def main():
    stats = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="rivo-stats-csv-")
    log = os.path.join(folder, "rivo.csv")
    write_log(log)
    doc = json.loads(run(stats, "--json", log))
    out = os.path.join(folder, "tables")
    run(stats, "--csv-dir", out, log)
    assert sorted(os.listdir(out)) == sorted(t + ".csv" for t in TABLES), os.listdir(out)
    tables = {}
    for name in TABLES:
        with open(os.path.join(out, name + ".csv"), newline="") as f:
            text = f.read()
        assert run(stats, "--csv", name, log) == text, "--csv %s is not its file" % name
        assert not text.startswith("#") and "\n#" not in text, name + ": a comment line"
        rows = list(csv.DictReader(io.StringIO(text)))
        header = text.splitlines()[0].split(",")
        assert all(len(r) == len(header) and None not in r for r in rows), name + ": ragged"
        tables[name] = rows

    deviations = tables["deviations"]
    assert len(deviations) == len(doc["deviations"]) >= 5, len(deviations)
    for row, want in zip(deviations, doc["deviations"]):
        where = "deviations tau %s" % row["tau_s"]
        for key in ("tau_s", "m", "mtie_s", "tie_rms_s", "noise"):
            same(row[key], want[key], where + " " + key)
        same(row["noise_identified"], "identified" if want["noise_identified"] else "assumed",
             where)
        same(row["run"], doc["run"], where + " run")
        for name in ("adev", "mdev", "tdev", "hdev", "totdev"):
            column = "tdev_s" if name == "tdev" else name
            same(row[column], want[name], where + " " + name)
            for end in ("lo", "hi", "lo95", "hi95"):
                same(row[name + "_" + end], want[name + "_" + end], where + " " + name + end)
            terms = "adev_terms" if name == "adev" else name + "_terms"
            if terms in row:
                same(row[terms], want[name + "_n"], where + " " + terms)
            if name + "_edf" in row:
                same(row[name + "_edf"], want[name + "_edf"], where + " " + name + " edf")
            assert float(row[name + "_lo95"]) < float(row[name + "_lo"]) < float(row[column]), \
                where + ": " + name + "'s 95 % interval does not hold the 68 % one"
            assert float(row[column]) < float(row[name + "_hi"]) < float(row[name + "_hi95"]), \
                where + ": " + name

    assert len(tables["runs"]) == len(doc["runs"]) == 2, tables["runs"]
    for i, (row, want) in enumerate(zip(tables["runs"], doc["runs"])):
        for key in ("start", "end", "reports", "update_interval_s", "span_s"):
            same(row[key], want[key], "run %d %s" % (i + 1, key))
        same(row["chosen"], i + 1 == doc["run"], "run %d chosen" % (i + 1))

    assert len(tables["holdovers"]) == len(doc["holdovers"]) == 1, tables["holdovers"]
    row, want = tables["holdovers"][0], doc["holdovers"][0]
    for key in ("start", "end", "duration_s", "open", "began_before", "efc_entry", "efc_exit",
                "pps_after_ns", "pps_max_after_ns", "after_window_s"):
        same(row[key], want[key], "holdover " + key)
    same(row["states"], " > ".join(want["states"]), "holdover states")

    lock = doc["lock"]
    states = {r["state"]: r for r in tables["states"]}
    assert set(states) == set(lock["seconds_by_state"]), states.keys()
    for key, seconds in lock["seconds_by_state"].items():
        same(states[key]["seconds"], seconds, "state " + key)
        same(states[key]["share"], seconds / lock["total_s"], "state share " + key)
    (summary,) = tables["lock"]
    for key in ("locked_fraction", "losses", "longest_lock_s", "total_s"):
        same(summary[key], lock[key], "lock " + key)
    print("every CSV table holds the JSON's figures: %d deviation rows, %d runs, %d holdover"
          % (len(deviations), len(tables["runs"]), len(tables["holdovers"])))


if __name__ == "__main__":
    main()
