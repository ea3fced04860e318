#!/usr/bin/env python3
"""Writes the notes of tables and of objects for `largenotes --steps` and `largenotes --rss`.

    make-table-notes.py OUTDIR SAMPLES_DIR

OUTDIR/tables50k.rtf and tables5m.rtf: rows of a three-column table (bold in one cell, a
paragraph between tables every 50 rows); OUTDIR/onetable700.rtf and onetable10000.rtf: the same
rows in one table of 700 and of 10 000 rows; OUTDIR/objects20m.rtf: the embedded objects of
SAMPLES_DIR/rich/apache-tika-testrtfembeddedfiles.rtf repeated, each after a line of text, to
20 MiB. Standard library only.
"""
import os
import sys

HEAD = b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\\viewkind4\\uc1\\pard\\f0\\fs22 "


def group_end(data, start):
    depth = 0
    i = start
    while i < len(data):
        c = data[i]
        if c == 0x5C:
            i += 2
            continue
        if c == 0x7B:
            depth += 1
        elif c == 0x7D:
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return -1


def objects_note(samples, target):
    with open(os.path.join(samples, "rich", "apache-tika-testrtfembeddedfiles.rtf"), "rb") as f:
        source = f.read()
    groups, at = [], 0
    while (at := source.find(b"{\\object", at)) >= 0:
        end = group_end(source, at)
        groups.append(source[at:end + 1])
        at = end + 1
    parts, size, n = [HEAD], 0, 0
    while size < target:
        part = b"Object %d here: " % (n + 1) + groups[n % len(groups)] + b"\\par\n"
        parts.append(part)
        size += len(part)
        n += 1
    return b"".join(parts) + b"}"


def tables_note(target):
    parts, size, row = [HEAD], 0, 0
    while size < target:
        row += 1
        part = (b"\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl row %d a\\cell row %d b \\b bold\\b0\\cell %d c"
                b"\\cell\\row\n" % (row, row, row))
        if row % 50 == 0:
            part += b"\\pard Between tables %d\\par\n" % row
        parts.append(part)
        size += len(part)
    return b"".join(parts) + b"\\pard\\par}"


def one_table_note(rows):
    parts = [HEAD]
    for row in range(1, rows + 1):
        parts.append(b"\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl row %d a\\cell row %d b \\b bold\\b0\\cell %d c"
                     b"\\cell\\row\n" % (row, row, row))
    return b"".join(parts) + b"\\pard After the table\\par}"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out, samples = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name, data in (("tables50k.rtf", tables_note(50 * 1024)), ("tables5m.rtf", tables_note(5 * 1024 * 1024)),
                       ("onetable700.rtf", one_table_note(700)), ("onetable10000.rtf", one_table_note(10000)),
                       ("objects20m.rtf", objects_note(samples, 20 * 1024 * 1024))):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
