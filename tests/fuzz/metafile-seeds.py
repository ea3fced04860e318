#!/usr/bin/env python3
"""Writes the Windows drawings (WMF, EMF) of RTF files as seeds of the metafile fuzzer.
   metafile-seeds.py OUTDIR FILE.rtf...
Each seed is the fuzzer's three leading bytes (kind, shown width, shown height) and the bytes
of one drawing, read as the picture reader reads a {\\pict ...} group."""
import os
import re
import sys


def pictures(data):
    for m in re.finditer(rb'\{\\pict(?![a-z])', data):
        i, depth, ignored, words, hexdigits = m.end(), 1, 0, set(), bytearray()
        while i < len(data) and depth:
            c = data[i:i + 1]
            i += 1
            if c == b'{':
                depth += 1
                if not ignored and data[i:i + 2] == b'\\*':
                    ignored = depth
            elif c == b'}':
                if depth == ignored:
                    ignored = 0
                depth -= 1
            elif c == b'\\':
                w = re.match(rb'([a-zA-Z]+)(-?\d+)? ?', data[i:i + 40])
                if not w:
                    i += 1
                    continue
                i += w.end()
                if w.group(1) == b'bin' and w.group(2):
                    n = int(w.group(2))
                    if not ignored:
                        hexdigits += data[i:i + n].hex().encode()
                    i += n
                elif not ignored:
                    words.add(w.group(1))
            elif not ignored and c in b'0123456789abcdefABCDEF':
                hexdigits += c
        kind = 1 if b'emfblip' in words else 0 if b'wmetafile' in words else None
        if kind is not None:
            yield kind, bytes.fromhex(hexdigits[:len(hexdigits) // 2 * 2].decode())


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
n = 0
for path in sys.argv[2:]:
    for kind, picture in pictures(open(path, 'rb').read()):
        with open(os.path.join(out, 'seed-%03d' % n), 'wb') as f:
            f.write(bytes([kind, 200, 150]) + picture)
        n += 1
print(n, 'seeds in', out)
