#!/usr/bin/env python3
"""Writes the picture, table and code-page fixtures of the RTF tests (deterministic).

Pictures are built here byte by byte: PNG, packed DIB, a Windows metafile holding one
StretchDIB record (what the rich-edit control saves a pasted screenshot as), an enhanced
metafile with a StretchDIBits record, a device bitmap, a vector metafile and damaged ones.
"""
import struct
import sys
import zlib
from pathlib import Path

W, H = 40, 30


def pixel(x, y):
    """Left half red, right half blue, a green bar across the top rows."""
    if y < 6:
        return (0, 160, 0)
    return (220, 20, 20) if x < W // 2 else (20, 20, 220)


def png(width=W, height=H, claimed=None):
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    cw, ch = claimed or (width, height)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', cw, ch, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def dib(width=W, height=H):
    """BITMAPINFOHEADER and 24-bit bits, bottom row first, rows padded to 4 bytes."""
    stride = (width * 3 + 3) // 4 * 4
    bits = b''
    for y in reversed(range(height)):
        row = b''.join(bytes(reversed(pixel(x, y))) for x in range(width))
        bits += row + b'\0' * (stride - len(row))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    return header + bits


def wmf_record(function, params):
    assert len(params) % 2 == 0
    return struct.pack('<IH', 3 + len(params) // 2, function) + params


def wmf(records):
    body = b''.join(records) + wmf_record(0x0000, b'')
    largest = max(len(r) // 2 for r in records + [wmf_record(0, b'')])
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, (18 + len(body)) // 2, 0, largest, 0)
    return header + body


def wmf_screenshot():
    stretch = struct.pack('<IHhhhhhhhh', 0x00CC0020, 0, H, W, 0, 0, H, W, 0, 0) + dib()
    return wmf([wmf_record(0x0103, struct.pack('<h', 8)),            # SETMAPMODE anisotropic
                wmf_record(0x020B, struct.pack('<hh', 0, 0)),        # SETWINDOWORG
                wmf_record(0x020C, struct.pack('<hh', H, W)),        # SETWINDOWEXT
                wmf_record(0x0F43, stretch)])                        # STRETCHDIB


def wmf_vector():
    return wmf([wmf_record(0x020B, struct.pack('<hh', 0, 0)),
                wmf_record(0x020C, struct.pack('<hh', 100, 100)),
                wmf_record(0x0214, struct.pack('<hh', 10, 10)),      # MOVETO
                wmf_record(0x0213, struct.pack('<hh', 90, 90))])     # LINETO


def emf_stretchdibits():
    d = dib()
    bmi, bits = d[:40], d[40:]
    fixed = 80
    record = struct.pack('<II', 81, fixed + len(bmi) + len(bits))
    record += struct.pack('<iiii', 0, 0, W - 1, H - 1)                      # bounds
    record += struct.pack('<iiiiii', 0, 0, 0, 0, W, H)                      # dest x y, src x y cx cy
    record += struct.pack('<IIII', fixed, len(bmi), fixed + len(bmi), len(bits))
    record += struct.pack('<IIii', 0, 0x00CC0020, W, H)
    record += bmi + bits
    header = struct.pack('<II', 1, 88) + struct.pack('<iiii', 0, 0, W - 1, H - 1) * 2
    header += b' EMF' + struct.pack('<IIIHHIII', 0x10000, 0, 3, 0, 0, 0, 0, 0)
    header += struct.pack('<iiii', 1024, 768, 320, 240)
    eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    size = len(header) + len(record) + len(eof)
    header = header[:48] + struct.pack('<I', size) + header[52:]
    return header + record + eof


def mono_device_bitmap():
    """8 x 8 checkerboard, 1 bit per pixel, rows of 2 bytes."""
    rows = b''.join(bytes([0xAA if y % 2 else 0x55, 0]) for y in range(8))
    return rows


def hexlines(data):
    h = data.hex()
    return '\r\n'.join(h[i:i + 128] for i in range(0, len(h), 128))


HEADER = ('{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n'
          '{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n')


def pict(words, data):
    return '{\\pict' + words + '\r\n' + hexlines(data) + '}'


def write(name, text):
    Path(name).write_bytes(text.encode('latin-1') if isinstance(text, str) else text)


def main():
    goal = '\\picwgoal%d\\pichgoal%d' % (W * 15 * 3, H * 15 * 3)   # shown three times as large
    screenshot = pict('\\wmetafile8\\picw%d\\pich%d' % (W * 26, H * 26) + goal, wmf_screenshot())
    pngpict = pict('{\\*\\picprop{\\sp{\\sn wzDescription}{\\sv a test picture}}}\\pngblip\\picw%d\\pich%d' % (W, H)
                   + goal, png())
    write('wordpad-screenshot.rtf',
          HEADER + '\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Before the screenshot\\par\r\n'
          + screenshot + '\\par\r\nBetween the pictures\\par\r\n'
          + '{\\*\\shppict' + pngpict + '}{\\nonshppict' + pict('\\wmetafile8\\picw1\\pich1', wmf_screenshot()) + '}'
          + '\\par\r\nAfter the pictures\\par\r\n}\r\n\0')

    kinds = [
        ('dib', pict('\\dibitmap0\\picw%d\\pich%d' % (W, H) + goal, dib())),
        ('wbitmap', pict('\\wbitmap0\\picw8\\pich8\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2', mono_device_bitmap())),
        ('emf', pict('\\emfblip\\picw1058\\pich794' + goal, emf_stretchdibits())),
        ('bin', '{\\pict\\pngblip\\picw%d\\pich%d%s\\bin%d ' % (W, H, goal, len(png())) + png().decode('latin-1') + '}'),
        ('cropped', pict('\\pngblip\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d\\piccropl%d\\picscalex50\\picscaley50'
                         % (W, H, W * 15, H * 15, W * 15 // 2), png())),
        ('nosize', pict('\\pngblip', png())),
        ('vector', pict('\\wmetafile8\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440', wmf_vector())),
        ('damaged', pict('\\pngblip\\picw%d\\pich%d' % (W, H) + goal, png()[:60])),
        ('huge', pict('\\pngblip\\picwgoal1440\\pichgoal1440', png(claimed=(100000, 100000)))),
        ('unknown', pict('\\macpict\\picw100\\pich100', b'\0' * 64)),
    ]
    body = ''.join('\\pard %s: %s\\par\r\n' % (name, group) for name, group in kinds)
    write('picture-kinds.rtf', HEADER + body + '}\r\n')

    cell = '\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10'
    row = '\\trowd\\trgaph108\\trleft-108' + ''.join(cell + '\\cellx%d' % x for x in (2000, 4500, 7000))
    def table_row(a, b, c):
        return row + '\r\n\\pard\\intbl\\widctlpar %s\\cell %s\\cell %s\\cell\\row\r\n' % (a, b, c)
    write('word-table.rtf',
          '{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n'
          '\\pard\\plain\\f0\\fs24 Groceries\\par\r\n'
          + table_row('{\\b Item}', '{\\b Amount}', '{\\b Shop}')
          + table_row('Apples', '6', 'Market')
          + table_row('Bread', '1', 'Bakery\\par corner of the street')
          + '\\pard\\plain\\f0\\fs24 After the table\\par\r\n}\r\n')
    write('broken-table.rtf',
          '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n'
          '\\trowd\\cellx1000\\intbl one\\cell two\\cell\\row\r\n'          # a full row
          '\\intbl three\\cell four\\cell\r\n'                               # no \trowd, no \row
          '\\pard plain text after\\par\r\n'
          '\\intbl five\\row\r\n'                                           # \row without \cell
          '\\trowd\\cellx-5\\cellx99999999\\intbl' + ''.join(' c%d\\cell' % i for i in range(70)) + '\\row\r\n'
          '\\intbl\\nestcell nested\\nestcell\\nestrow last\\cell\\row\r\n'
          '\\intbl unfinished')

    jp = '日本語のメモ'.encode('shift_jis')
    greek = 'Καλημέρα'.encode('mac-greek')
    cyr = 'Привет'.encode('mac-cyrillic')
    ce = 'Příliš žluťoučký'.encode('mac-latin2')
    roman = 'Café naïve'.encode('mac-roman')
    def esc(b):
        return ''.join("\\'%02x" % c for c in b)
    write('mac-codepages.rtf',
          '{\\rtf1\\mac\\ansicpg10001\\cocoartf2639\r\n'
          '{\\fonttbl\\f0\\fnil\\fcharset78 HiraginoSans-W3;\\f1\\fnil\\fcharset85 GreekFont;'
          '\\f2\\fnil\\fcharset89 CyrillicFont;\\f3\\fnil\\fcharset88 CEFont;\\f4\\fnil\\fcharset77 Helvetica;}\r\n'
          '\\pard\\f0\\fs24 ' + esc(jp) + '\\\r\n'
          '\\f1 ' + esc(greek) + '\\\r\n'
          '\\f2 ' + esc(cyr) + '\\\r\n'
          '\\f3 ' + esc(ce) + '\\\r\n'
          '\\f4 ' + esc(roman) + '}')
    write('star-inside-group.rtf',
          '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\unknowndest hidden}\r\n'
          '{\\f0\\fs20\\i0\\b0\\*\\cs7\\cf0 The quick brown fox} jumps\\par\r\n'
          '{\r\n\\*\\alsounknown also hidden}over the lazy dog\\par}')


if __name__ == '__main__':
    if len(sys.argv) > 1:
        import os
        os.chdir(sys.argv[1])
    main()
