#!/usr/bin/env python3
"""Writes notes as Windows' rich-edit control saves them, for the RTF benchmarks.

    make-notes.py OUTDIR [NAME=BYTES ...]     default: 100k=102400 1m=1048576 10m=10485760

Each NAME.rtf is deterministic (seeded by its size) and about BYTES long: WordPad's header
(\\ansicpg1252, Calibri, a Symbol font for bullets, a colour table with its empty first entry),
\\pard\\sa200\\sl276\\slmult1 paragraphs with runs in bold, italic, underline, colours,
highlights, other fonts and sizes, bullets in the \\pntext/\\pn form, Windows-1252 characters
as \\'hh, everything else as \\uN? (surrogate pairs included), escaped \\ { }, \\tab and \\line.
Standard library only.
"""
import random
import sys

FONTS = ["Calibri", "Symbol", "Consolas", "Georgia", "Segoe UI"]
COLOURS = [(192, 0, 0), (0, 128, 0), (31, 73, 125), (255, 255, 0), (146, 208, 80)]
VOCABULARY = ("note meeting call monday tuesday project budget review draft ship fix test build "
              "server backup password invoice client agenda summary decision owner status done "
              "open blocked later soon today tomorrow remember buy milk bread coffee paper list "
              "idea plan week month year time place room phone number address mail link file "
              "folder copy paste save load print page line word text font size colour bold").split()
# (text, weight): words outside ASCII, written as the rich-edit control writes them
SPECIALS = ["déjà", "naïve", "Müller", "Øre", "½", "€12", "“quoted”", "it’s", "—", "…", "Łódź",
            "Ελλάδα", "Москва", "東京", "서울", "✓", "→", "😀", "𝄞", "C:\\notes\\todo", "{x}", "a\\b"]


def escape(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ch == "\t":
            out.append("\\tab ")
        elif ch == "\u2028":
            out.append("\\line ")
        elif 32 <= code < 128:
            out.append(ch)
        else:
            try:
                out.append("".join("\\'%02x" % b for b in ch.encode("cp1252")))
            except UnicodeEncodeError:
                units = ch.encode("utf-16-le")
                for k in range(0, len(units), 2):
                    unit = units[k] | units[k + 1] << 8
                    out.append("\\u%d?" % (unit - 65536 if unit >= 32768 else unit))
    return "".join(out)


def paragraph_text(rng):
    words = []
    for _ in range(rng.choice([2, 4, 7, 11, 16, 25, 40, 55, 70])):
        r = rng.random()
        words.append(rng.choice(SPECIALS) if r < 0.04 else rng.choice(VOCABULARY))
    text = ""
    for k, w in enumerate(words):
        if k:
            r = rng.random()
            text += "\t" if r < 0.01 else "\u2028" if r < 0.018 else " "
        text += w
    return text + rng.choice([".", ".", "", "!", "?", ":"])


def runs_of(text, rng):
    """Cuts the paragraph's text into runs with their formatting."""
    runs, pos = [], 0
    while pos < len(text):
        end = min(len(text), pos + rng.randint(6, 60))
        fmt = {}
        if rng.random() < 0.3:
            fmt = {"b": rng.random() < 0.4, "i": rng.random() < 0.3, "ul": rng.random() < 0.2}
            if rng.random() < 0.2:
                fmt["cf"] = rng.randint(1, 3)
            if rng.random() < 0.1:
                fmt["highlight"] = rng.randint(4, 5)
            if rng.random() < 0.08:
                fmt["f"] = rng.choice([2, 3, 4])
            if rng.random() < 0.08:
                fmt["fs"] = rng.choice([16, 18, 28, 36])
        runs.append((fmt, text[pos:end]))
        pos = end
    return runs


def switch(cur, new):
    words = ""
    for key, off in (("f", 0), ("fs", 22), ("cf", 0), ("highlight", 0)):
        if cur.get(key, off) != new.get(key, off):
            words += "\\%s%d" % (key, new.get(key, off))
    for key, off_word in (("b", "\\b0"), ("i", "\\i0"), ("ul", "\\ulnone")):
        if cur.get(key, False) != new.get(key, False):
            words += ("\\" + key) if new.get(key) else off_word
    return words


def note(size):
    rng = random.Random(size)
    head = ("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl"
            + "".join("{\\f%d\\fnil\\fcharset%d %s;}" % (k, 2 if f == "Symbol" else 0, f) for k, f in enumerate(FONTS))
            + "}\r\n{\\colortbl ;" + "".join("\\red%d\\green%d\\blue%d;" % c for c in COLOURS) + "}\r\n"
            "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n")
    parts, length = [head], len(head)
    cur, in_list = {}, False
    while length < size - 64:
        bullet = rng.random() < 0.06
        if bullet and not in_list:
            p = ("\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                 "\\fi-360\\li720\\sa200\\sl276\\slmult1")
        elif bullet:
            p = "{\\pntext\\f1\\'B7\\tab}"
        elif in_list or len(parts) == 1:
            p = "\\pard\\sa200\\sl276\\slmult1"
        else:
            p = ""
        if len(parts) == 1:
            p += "\\f0\\fs22\\lang9 "
        in_list = bullet
        for fmt, text in runs_of(paragraph_text(rng), rng):
            words = switch(cur, fmt)
            cur = fmt
            body = escape(text)
            p += words + (" " if words and body[:1] not in ("\\", "") else "") + body
        p += "\\par\r\n"
        parts.append(p)
        length += len(p)
    parts.append("}\r\n\0")
    return "".join(parts).encode("ascii")


def one_line(size):
    """A note of one paragraph without any line break: a log or a pasted blob, as RTF."""
    rng = random.Random(size + 1)
    head = ("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl"
            + "".join("{\\f%d\\fnil\\fcharset%d %s;}" % (k, 2 if f == "Symbol" else 0, f) for k, f in enumerate(FONTS))
            + "}\r\n{\\colortbl ;" + "".join("\\red%d\\green%d\\blue%d;" % c for c in COLOURS) + "}\r\n"
            "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 ")
    parts, length, cur = [head], len(head), {}
    while length < size - 64:
        text = paragraph_text(rng).replace("\u2028", " ").replace("\t", " ") + " "
        p = ""
        for fmt, run in runs_of(text, rng):
            words = switch(cur, fmt)
            cur = fmt
            body = escape(run)
            p += words + (" " if words and body[:1] not in ("\\", "") else "") + body
        parts.append(p + "\r\n")  # a line break of the file, not of the text
        length += len(p) + 2
    parts.append("\\par\r\n}\r\n\0")
    return "".join(parts).encode("ascii")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/quillory-bench"
    # NAME=BYTES, or NAME=BYTES:line for a note of one paragraph
    sizes = sys.argv[2:] or ["100k=102400", "1m=1048576", "10m=10485760"]
    import os
    os.makedirs(out, exist_ok=True)
    for spec in sizes:
        name, size = spec.split("=")
        kind = ""
        if ":" in size:
            size, kind = size.split(":")
        data = one_line(int(size)) if kind == "line" else note(int(size))
        with open(os.path.join(out, name + ".rtf"), "wb") as f:
            f.write(data)
        print("%s.rtf %d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
