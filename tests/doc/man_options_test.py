#!/usr/bin/env python3
"""A program's manual page lists exactly the options of its option table, as --help shows them.

    man_options_test.py PROGRAM MAN_PAGE

The option table is read from PROGRAM --help (which is written from it); the manual page's
entries are the top-level .TP entries of its OPTIONS section, one option each. For every
option the two must agree: the same name, the same value name, and the entry's first sentence
is the --help text (its first letter may be a capital), so that a reader of either reads the
same thing. The rest of the entry is the page's own detail.
"""
import re
import subprocess
import sys
from pathlib import Path

# Escapes of the manual pages, as plain text.
NAMED_CHARACTERS = {
    "mu": "×", "em": "—", "en": "–", "aq": "'", "dq": '"', "co": "©", "+-": "±", "de": "°",
    "lq": "“", "rq": "”", "bu": "•", "*m": "µ", "<=": "≤", ">=": "≥", "->": "→", "ti": "~",
    "ha": "^", "rs": "\\",
}


def plain(text):
    """A line of troff text with its escapes resolved and its fonts dropped."""
    text = re.sub(r"\\f(\(..|\[[^]]*\]|.)", "", text)
    text = re.sub(r"\\\((..)", lambda m: NAMED_CHARACTERS.get(m.group(1), m.group(0)), text)
    text = re.sub(r"\\\[([^]]*)\]", lambda m: NAMED_CHARACTERS.get(m.group(1), m.group(0)), text)
    for escape, replacement in (("\\-", "-"), ("\\e", "\\"), ("\\&", ""), ("\\|", ""),
                                ("\\^", ""), ("\\ ", " "), ("\\~", " "), ("\\%", "")):
        text = text.replace(escape, replacement)
    return text


def macro_arguments(rest):
    """The arguments of a macro line: words, or "quoted words" with "" for a quote."""
    arguments, i = [], 0
    while i < len(rest):
        if rest[i] == " ":
            i += 1
        elif rest[i] == '"':
            j, word = i + 1, ""
            while j < len(rest):
                if rest[j] == '"' and rest[j + 1:j + 2] == '"':
                    word, j = word + '"', j + 2
                elif rest[j] == '"':
                    break
                else:
                    word, j = word + rest[j], j + 1
            arguments.append(word)
            i = j + 1
        else:
            j = rest.find(" ", i)
            j = len(rest) if j < 0 else j
            arguments.append(rest[i:j])
            i = j
    return arguments


FONT_MACROS_SPACED = {"B", "I", "SM", "SB"}
FONT_MACROS_ALTERNATING = {"BR", "BI", "IB", "IR", "RB", "RI"}


def text_of(line):
    """The text a line prints, or None for a line that breaks the paragraph."""
    if line.startswith('.\\"') or line.startswith("'\\\""):
        return ""
    if not line.startswith("."):
        return plain(line)
    name, _, rest = line[1:].partition(" ")
    if name in FONT_MACROS_SPACED:
        return plain(" ".join(macro_arguments(rest)))
    if name in FONT_MACROS_ALTERNATING:
        return plain("".join(macro_arguments(rest)))
    return None


def help_options(program):
    """Option name -> (the option as --help shows it, its help text), in --help's order."""
    run = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    if run.returncode != 0:
        sys.exit(f"FAIL: {program} --help ended with status {run.returncode}")
    options, current = {}, None
    lines = run.stdout.splitlines()
    start = lines.index("Options:") + 1
    for line in lines[start:]:
        if not line.strip():
            break
        if line.startswith("  -"):
            shown, _, text = line.strip().partition("  ")
            current = [shown.strip(), text.strip()]
            options[shown.split()[0]] = current
        elif current is not None:
            current[1] = (current[1] + " " + line.strip()).strip()
    return {name: tuple(value) for name, value in options.items()}


def man_entries(page):
    """The top-level .TP entries of the OPTIONS section: (line number, tags, first paragraph)."""
    lines = page.read_text(encoding="utf-8").splitlines()
    entries, in_options, depth = [], False, 0
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(".SH"):
            in_options = line.split(None, 1)[1:] == ["OPTIONS"]
        elif in_options and line.startswith(".RS"):
            depth += 1
        elif in_options and line.startswith(".RE"):
            depth -= 1
        elif in_options and depth == 0 and line == ".TP" and i + 1 < len(lines):
            number, tags = i + 2, [text_of(lines[i + 1]) or ""]
            i += 2
            while i + 1 < len(lines) and lines[i] == ".TQ":
                tags.append(text_of(lines[i + 1]) or "")
                i += 2
            body = []
            while i < len(lines) and not lines[i].startswith(".SH"):
                text = text_of(lines[i])
                if text is None:
                    break
                body.append(text)
                i += 1
            entries.append((number, tags, " ".join(" ".join(body).split())))
            continue
        i += 1
    return entries


def synopsis_options(page):
    """The options the SYNOPSIS names, when it names them all (no "[options]" in it)."""
    text = page.read_text(encoding="utf-8")
    match = re.search(r"^\.SH SYNOPSIS\n(.*?)^\.SH", text, re.S | re.M)
    if not match or re.search(r"\boptions\b|\bOPTION", match.group(1)):
        return set()
    return set(re.findall(r"--[a-z0-9-]+", plain(match.group(1))))


def troff_name(option):
    return option.replace("-", "\\-")


def begins_with(body, text):
    """Whether body's first sentence is text: the same words, then the end or a stop."""
    if not text:
        return True
    first = text[0].upper() + text[1:]
    for candidate in (text, first):
        if body.startswith(candidate) and (len(body) == len(candidate)
                                           or body[len(candidate)] in ".;:,"):
            return True
    return False


def where_they_part(body, text):
    first = text[0].upper() + text[1:]
    same = 0
    while same < min(len(body), len(first)) and (body[same] == first[same]
                                                 or (same == 0 and body[0].lower() == text[0])):
        same += 1
    return same


def main():
    program, page = sys.argv[1], Path(sys.argv[2])
    name = Path(program).name
    table = help_options(program)
    wrong, described = [], {}
    for number, tags, body in man_entries(page):
        if len(tags) > 1:
            wrong.append(f"{page.name}:{number}: {' and '.join(tags)} share one entry: give "
                         "each option an entry of its own, whose first sentence is its --help text")
        for tag in tags:
            for shown in tag.split(", "):
                option = shown.split()[0] if shown.split() else shown
                if option not in table:
                    wrong.append(f"{page.name}:{number}: the page lists {shown!r}, which {name} "
                                 "does not take (not in its --help)")
                    continue
                if option in described:
                    wrong.append(f"{page.name}:{number}: {option} is listed twice in OPTIONS "
                                 f"(also line {described[option]})")
                described[option] = number
                table_shown, text = table[option]
                if shown != table_shown:
                    wrong.append(f"{page.name}:{number}: {option}: the page shows {shown!r}, "
                                 f"--help shows {table_shown!r}")
                if len(tags) == 1 and not begins_with(body, text):
                    at = where_they_part(body, text)
                    wrong.append(f"{page.name}:{number}: {option}: the entry's first sentence is "
                                 f"not its --help text; they part at character {at}:\n"
                                 f"    --help: {text}\n    page:   {body[:len(text) + 40]}")
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if re.search(r"(^|[^\\])--", line) and not line.startswith('.\\"'):
            wrong.append(f"{page.name}:{number}: write an option's dashes as \\-\\-, so that "
                         f"man prints them as dashes to copy: {line}")
    synopsis = synopsis_options(page)
    if synopsis:  # a page whose synopsis names the options one by one names them all
        for option in synopsis - set(table):
            wrong.append(f"{page.name}: the SYNOPSIS names {option}, which {name} does not take")
        for option in set(table) - synopsis - {"--help", "--version"}:
            wrong.append(f"{page.name}: the SYNOPSIS leaves out {option}: add "
                         f".RB [ {troff_name(option)} ... ] where it belongs")
    for option, (shown, text) in table.items():
        if option not in described:
            wrong.append(f"{page.name}: {option} is in {name}'s option table but not in the "
                         f"page's OPTIONS: add a .TP entry for {shown!r} whose first sentence "
                         f"is: {text}")
    for line in wrong:
        print("FAIL:", line)
    if not wrong:
        print(f"PASS: {len(table)} options of {name}, each as its table has it")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
