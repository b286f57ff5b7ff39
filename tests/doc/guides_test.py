#!/usr/bin/env python3
"""The README and the task guides in doc/ hold what they show to the programs and files.

    guides_test.py SOURCE_DIR commands   every command line shown for a rivo program (or
                                         scripts/demo, or in RIVO_OPTIONS=) names only options
                                         the program knows: it is run with --help after it
    guides_test.py SOURCE_DIR links      every relative link reaches its file (and heading), and
                                         the README links every guide
    guides_test.py SOURCE_DIR service    the service guides' files and variables are the unit's

The programs come from the environment: RIVO_MONITOR, RIVO_SIM, RIVO_STATS, and for any other
rivo-NAME the variable RIVO_NAME.
"""
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

# The guides, one per task; the README links each of them.
GUIDES = ["service", "web-view", "being-told", "several-receivers", "stability", "simulator"]


def documents(src):
    return [src / "README.md"] + [src / "doc" / f"{name}.md" for name in GUIDES]


def code_lines(path):
    """(line number, text) of each line inside a code block: fenced, or indented by four."""
    fenced = False
    language = ""
    previous_blank = True
    in_indented = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("```"):
            fenced = not fenced
            language = line[3:].strip()
            continue
        if fenced:
            if language in ("", "sh", "bash", "console"):
                yield number, line
            continue
        if line.startswith("    ") and (previous_blank or in_indented):
            in_indented = True
            yield number, line[4:]
        elif line.strip():
            in_indented = False
        previous_blank = not line.strip()


def simple_commands(text):
    """The simple commands of one shell line, as lists of words, redirections left out."""
    lexer = shlex.shlex(text, posix=True, punctuation_chars=True)
    lexer.commenters = "#"
    lexer.whitespace_split = True
    words, commands, skip_next = [], [], False
    for token in lexer:
        if skip_next:
            skip_next = False
            continue
        if token in ("&&", "||", "|", ";", "&", "(", ")"):
            if words:
                commands.append(words)
            words = []
        elif token in (">", ">>", "<", "2>", ">&"):
            skip_next = True
        else:
            words.append(token)
    if words:
        commands.append(words)
    return commands


def program_for(name):
    variable = "RIVO_" + name[len("rivo-"):].upper().replace("-", "_")
    return os.environ.get(variable), variable


def check_commands(src):
    wrong = []
    seen = 0
    for path in documents(src):
        for number, line in code_lines(path):
            try:
                commands = simple_commands(line)
            except ValueError:
                continue  # not a shell line (a YAML value, a JSON line)
            for words in commands:
                while words and words[0] in ("sudo", "exec"):
                    words = words[1:]
                if not words:
                    continue
                if words[0].startswith("RIVO_OPTIONS="):
                    words = ["rivo-monitor"] + shlex.split(words[0][len("RIVO_OPTIONS="):]) + words[1:]
                name = Path(words[0]).name
                if words[0] == "scripts/demo":
                    program = str(src / "scripts" / "demo")
                elif name.startswith("rivo-") and "." not in name and "@" not in name:
                    program, variable = program_for(name)
                    if not program:
                        wrong.append(f"{path.name}:{number}: {name} is shown but the test has no "
                                     f"program for it: give it {variable} in tests/CMakeLists.txt")
                        continue
                else:
                    continue
                seen += 1
                shown = " ".join(words)
                run = subprocess.run([program] + words[1:] + ["--help"], capture_output=True,
                                     text=True, timeout=30, stdin=subprocess.DEVNULL)
                if run.returncode != 0 or "Usage:" not in run.stdout:
                    why = (run.stderr.strip().splitlines() or [f"status {run.returncode}"])[0]
                    wrong.append(f"{path.relative_to(src)}:{number}: `{shown}`: {why}")
    if seen < 10:
        wrong.append(f"only {seen} command lines found in the guides: is the reader broken?")
    return wrong


def slug(heading):
    """The anchor a heading gets: lower case, punctuation dropped, spaces as hyphens."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    return {slug(line.lstrip("#")) for line in path.read_text(encoding="utf-8").splitlines()
            if line.startswith("#") and not line.startswith("#!")}


def check_links(src):
    wrong = []
    readme_links = set()
    for path in documents(src):
        if not path.exists():
            wrong.append(f"{path.relative_to(src)} is missing")
            continue
        text = path.read_text(encoding="utf-8")
        for number, line in enumerate(text.splitlines(), 1):
            for target in re.findall(r"\]\(([^)\s]+)\)", line):
                if re.match(r"[a-z]+:", target):
                    continue  # http:, mailto:
                file_part, _, anchor = target.partition("#")
                linked = (path.parent / file_part).resolve() if file_part else path
                if path.name == "README.md":
                    readme_links.add(linked)
                if not linked.exists():
                    wrong.append(f"{path.relative_to(src)}:{number}: link to {target}: no such file")
                elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                    wrong.append(f"{path.relative_to(src)}:{number}: link to {target}: "
                                 f"{linked.name} has no heading #{anchor}")
        # A path of the source tree named in code (`tests/sessions/`) is there too.
        tops = {p.name for p in src.iterdir() if p.is_dir() and not p.name.startswith((".", "build"))}
        for number, line in enumerate(text.splitlines(), 1):
            for named in re.findall(r"`([A-Za-z0-9_.-]+/[A-Za-z0-9_./-]*)`", line):
                if named.split("/")[0] in tops and not (src / named).exists():
                    wrong.append(f"{path.relative_to(src)}:{number}: `{named}`: no such path "
                                 "in the source tree")
    for name in GUIDES:
        if (src / "doc" / f"{name}.md").resolve() not in readme_links:
            wrong.append(f"README.md does not link doc/{name}.md")
    return wrong


def check_service(src):
    """The instance's files and variables the guides write are the ones the unit reads."""
    wrong = []
    unit = (src / "doc" / "rivo-monitor@.service.in").read_text(encoding="utf-8")
    # rivo-fleet's unit reads its own variables (RIVO_MQTT) from /etc/rivo/fleet.env.
    unit += (src / "doc" / "rivo-fleet.service.in").read_text(encoding="utf-8")
    for kind in ("set", "env"):
        if f"/etc/rivo/%i.{kind}" not in unit:
            wrong.append(f"the unit does not read /etc/rivo/%i.{kind}, which the guides name")
    read_elsewhere = "".join(p.read_text(encoding="utf-8", errors="replace")
                             for p in src.rglob("*")
                             if p.suffix in (".cpp", ".hpp", ".sh") and p.is_file()
                             and not {"tests", "build", "fuzz", "bench"} & set(p.relative_to(src).parts))
    for path in [src / "doc" / "service.md", src / "doc" / "several-receivers.md",
                 src / "doc" / "being-told.md"]:
        for number, line in code_lines(path):
            for variable in re.findall(r"\b(RIVO_[A-Z_]+)=", line):
                if re.search(r"\$\{?" + variable + r"\b", unit):
                    continue
                if f'"{variable}"' in read_elsewhere or f"${{{variable}" in read_elsewhere \
                        or f"${variable}" in read_elsewhere:
                    continue
                wrong.append(f"{path.relative_to(src)}:{number}: {variable} is set, but neither "
                             "the unit nor the programs nor the examples read it")
            for match in re.finditer(r"systemctl (?:enable --now|status|reload|stop) ((?:rivo-monitor@[\w-]+ ?)+)", line):
                for instance in re.findall(r"rivo-monitor@([\w-]+)", match.group(1)):
                    if f"/etc/rivo/{instance}.set" not in path.read_text(encoding="utf-8"):
                        wrong.append(f"{path.relative_to(src)}:{number}: rivo-monitor@{instance} "
                                     f"is started, but the guide writes no /etc/rivo/{instance}.set")
    return wrong


def main():
    src = Path(sys.argv[1]).resolve()
    check = {"commands": check_commands, "links": check_links, "service": check_service}[sys.argv[2]]
    wrong = check(src)
    for line in wrong:
        print("FAIL:", line)
    if not wrong:
        print("PASS")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
