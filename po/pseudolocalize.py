#!/usr/bin/env python3
"""Writes the pseudo-locale's catalogue from the message template:

    pseudolocalize.py TEMPLATE.pot OUTPUT.po

Every letter is accented and every text is made about 40 % longer, so a layout shows at a glance
which texts come from the string table, and whether shrinking, wrapping and truncation hold up
under a language that runs long. Placeholders ("%@", "%lld", "%2$@", "%%") are kept as they are, and
a text with no letters (the ring's "%lld") stays unchanged.
"""

import math
import re
import sys

LETTERS = str.maketrans(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "àƀçďéƒĝĥíĵķļḿñöṕʠŕšţüṽŵẋýžÅƁÇĎÉƑĜĤÎĴĶĻḾÑÖṔǪŔŠŢÛṼŴẊÝŽ",
)
PLACEHOLDER = re.compile(r"%(?:[0-9]+\$)?(?:@|lld)|%%")
GROWTH = 0.4


def pseudo(text):
    """The accented, lengthened form of text: chosen letters, spread evenly, are written twice."""
    pieces = PLACEHOLDER.split(text)
    placeholders = PLACEHOLDER.findall(text)
    visible = sum(len(piece) for piece in pieces)
    letters = [(i, j) for i, piece in enumerate(pieces) for j, c in enumerate(piece) if c.isascii() and c.isalpha()]
    if not letters:
        return text
    extra = math.ceil(visible * GROWTH)
    repeats = {}
    for k in range(extra):
        spot = letters[(2 * k + 1) * len(letters) // (2 * extra) % len(letters)]
        repeats[spot] = repeats.get(spot, 0) + 1
    out = []
    for i, piece in enumerate(pieces):
        for j, c in enumerate(piece):
            out.append(c.translate(LETTERS) * (1 + repeats.get((i, j), 0)))
        if i < len(placeholders):
            out.append(placeholders[i])
    return "".join(out)


def unquote(line):
    """The text of one quoted line of a catalogue."""
    body = line[line.index('"') + 1 : line.rindex('"')]
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    return re.sub(r'\\(.)', lambda m: escapes.get(m.group(1), m.group(0)), body)


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def entries(lines):
    """The template's entries, as (comment lines, msgid, msgid_plural or None), header excluded."""
    comments, fields, key = [], {}, None
    for line in lines + [""]:
        line = line.rstrip("\n")
        if line.startswith("#"):
            comments.append(line)
        elif line.startswith("msgid_plural "):
            key = "msgid_plural"
            fields[key] = unquote(line)
        elif line.startswith("msgid "):
            key = "msgid"
            fields[key] = unquote(line)
        elif line.startswith("msgstr"):
            key = None
        elif line.startswith('"'):
            if key is not None:
                fields[key] += unquote(line)
        elif not line.strip():
            if fields.get("msgid"):
                yield comments, fields["msgid"], fields.get("msgid_plural")
            comments, fields, key = [], {}, None


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: pseudolocalize.py TEMPLATE.pot OUTPUT.po\n")
        return 2
    with open(argv[1], encoding="utf-8") as template:
        lines = template.readlines()
    out = [
        "# The pseudo-locale, made from the template at build time: every letter accented, every text",
        "# about 40 % longer.",
        'msgid ""',
        'msgstr ""',
        '"Project-Id-Version: vexla-widget\\n"',
        '"PO-Revision-Date: 2026-03-02 09:41+0000\\n"',
        '"Last-Translator: pseudolocalize.py\\n"',
        '"Language-Team: none\\n"',
        '"Language: en@pseudo\\n"',
        '"MIME-Version: 1.0\\n"',
        '"Content-Type: text/plain; charset=UTF-8\\n"',
        '"Content-Transfer-Encoding: 8bit\\n"',
        '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"',
        "",
    ]
    for comments, msgid, plural in entries(lines):
        out += [c for c in comments if c.startswith("#,")]
        out.append("msgid " + quote(msgid))
        if plural is None:
            out.append("msgstr " + quote(pseudo(msgid)))
        else:
            out += ["msgid_plural " + quote(plural), "msgstr[0] " + quote(pseudo(msgid)),
                    "msgstr[1] " + quote(pseudo(plural))]
        out.append("")
    with open(argv[2], "w", encoding="utf-8") as output:
        output.write("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
