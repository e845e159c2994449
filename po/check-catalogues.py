#!/usr/bin/env python3
"""Checks the catalogues against the sources:
  po/check-catalogues.py SOURCE_DIR
- po/zerant.pot holds exactly the texts marked in the sources now (extracted
  again with po/extract.sh);
- every po/<language>.po of LINGUAS passes msgfmt --check, and translates
  every one of those texts, none fuzzy;
- a translation keeps the placeholders of its text (%s, %d, %1), in order;
- the AppStream metadata lists the languages of LINGUAS.
Exit status 1 with every fault listed."""
import ast
import re
import subprocess
import sys
import tempfile
from pathlib import Path

top = Path(sys.argv[1])
po = top / "po"
faults = []


def entries(path):
    """The (msgid, msgstr, fuzzy) of a catalogue, header left out."""
    text = subprocess.run(["msgcat", "--no-wrap", "--no-location", str(path)], check=True,
                          capture_output=True, text=True).stdout
    found = []
    for block in text.split("\n\n"):
        lines = [line for line in block.split("\n") if line and not line.startswith("#~")]
        fuzzy = any(line.startswith("#,") and "fuzzy" in line for line in lines)
        fields = {}
        key = None
        for line in lines:
            match = re.match(r"^(msgid|msgstr|msgctxt|msgid_plural|msgstr\[\d+\]) (\".*\")$", line)
            if match:
                key = match.group(1)
                fields[key] = ast.literal_eval(match.group(2))
            elif line.startswith('"') and key:
                fields[key] += ast.literal_eval(line)
        if fields.get("msgid"):
            found.append((fields["msgid"], fields.get("msgstr", ""), fuzzy))
    return found


def placeholders(text):
    return re.findall(r"%[sd1]", text.replace("%%", ""))


with tempfile.TemporaryDirectory() as tmp:
    fresh = Path(tmp) / "zerant.pot"
    subprocess.run(["sh", str(po / "extract.sh"), str(fresh)], check=True)
    marked = {msgid for msgid, _, _ in entries(fresh)}
stored = {msgid for msgid, _, _ in entries(po / "zerant.pot")}
for msgid in sorted(marked - stored):
    faults.append(f"zerant.pot lacks {msgid!r}")
for msgid in sorted(stored - marked):
    faults.append(f"zerant.pot holds {msgid!r}, which no source marks")
if marked != stored:
    faults.append("extract again: cmake --build build --target zerant-pot")

languages = (po / "LINGUAS").read_text().split()
for language in languages:
    path = po / f"{language}.po"
    check = subprocess.run(["msgfmt", "--check", "--statistics", "-o", "/dev/null", str(path)],
                           capture_output=True, text=True)
    if check.returncode != 0:
        faults.append(f"{language}.po: msgfmt --check: {check.stderr.strip()}")
    translated = {}
    for msgid, msgstr, fuzzy in entries(path):
        if fuzzy:
            faults.append(f"{language}.po: fuzzy translation of {msgid!r}")
        elif msgstr:
            translated[msgid] = msgstr
    for msgid in sorted(marked):
        if msgid not in translated:
            faults.append(f"{language}.po: no translation of {msgid!r}")
        elif placeholders(msgid) != placeholders(translated[msgid]):
            faults.append(f"{language}.po: the translation of {msgid!r} has the placeholders "
                          f"{placeholders(translated[msgid])}, not {placeholders(msgid)}")

# The AppStream metadata lists the languages there are catalogues for.
metainfo = top / "data" / "zerant.metainfo.xml.in"
if metainfo.exists():
    listed = re.findall(r"<lang[^>]*>([^<]+)</lang>", metainfo.read_text())
    if sorted(listed) != sorted(languages):
        faults.append(f"{metainfo.name} lists the languages {listed}, LINGUAS {languages}")

for fault in faults:
    print(fault, file=sys.stderr)
print(f"{len(marked)} texts, {len(languages)} languages: "
      + ("complete" if not faults else f"{len(faults)} faults"))
sys.exit(1 if faults else 0)
