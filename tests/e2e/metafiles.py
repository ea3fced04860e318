"""Windows drawings for the tests: a WMF bar chart and an EMF diagram, as Word puts them in RTF
(\\wmetafile8, \\emfblip), a real diagram Word wrote (from the shared documents), and a note
holding a chart, a diagram and a Wingdings smiley."""

import os
import struct

from harness import rtf_group_end


def _wmf_record(function, *params, tail=b""):
    if len(tail) % 2:
        tail += b"\0"
    words = 3 + len(params) + len(tail) // 2
    params = [p - 0x10000 if p > 0x7FFF else p for p in params]  # words as the file holds them
    return struct.pack("<IH", words, function) + struct.pack("<%dh" % len(params), *params) + tail


def _colorref(r, g, b):
    v = r | g << 8 | b << 16
    return v & 0xFFFF, v >> 16


def wmf_chart():
    """Axes, three bars (red, blue, green) and a caption, in a 400 x 300 window."""
    rec = [
        _wmf_record(0x0103, 8),                     # MM_ANISOTROPIC
        _wmf_record(0x020B, 0, 0),                  # window origin
        _wmf_record(0x020C, 300, 400),              # window extent: 400 x 300
        _wmf_record(0x02FA, 0, 3, 0, *_colorref(0, 0, 0)),   # black pen, 3 wide: object 0
        _wmf_record(0x012D, 0),
        _wmf_record(0x0214, 20, 40), _wmf_record(0x0213, 280, 40), _wmf_record(0x0213, 280, 390),  # axes
    ]
    for i, colour in enumerate([(220, 0, 0), (0, 0, 220), (0, 160, 0)]):
        rec.append(_wmf_record(0x02FC, 0, *_colorref(*colour), 0))   # solid brush: object 1
        rec.append(_wmf_record(0x012D, 1))
        left = 80 + i * 100
        rec.append(_wmf_record(0x041B, 278, left + 60, 60 + i * 60, left))  # bottom, right, top, left
        rec.append(_wmf_record(0x01F0, 1))
    rec.append(_wmf_record(0x02FB, -28, 0, 0, 0, 700, 0, 0, 0, 0, tail=b"DejaVu Sans\0"))
    rec.append(_wmf_record(0x012D, 1))
    rec.append(_wmf_record(0x0102, 1))              # transparent text background
    rec.append(_wmf_record(0x0521, 5, tail=b"Sales\0" + struct.pack("<hh", 0, 150)))
    body = b"".join(rec) + _wmf_record(0)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 2, 64, 0)
    return header + body


def _emf_record(kind, *params):
    return struct.pack("<II", kind, 8 + 4 * len(params)) + struct.pack("<%di" % len(params), *params)


def emf_diagram():
    """A green ellipse joined by a line to a blue box, 0.01 mm units on a 96-per-inch device."""
    body = b"".join([
        _emf_record(39, 1, 0, 0x00A000, 0),         # brush 1: green
        _emf_record(37, 1),
        _emf_record(37, 0x80000008 - (1 << 32)),    # no pen
        _emf_record(42, 10, 10, 150, 150),          # ellipse
        _emf_record(39, 2, 0, 0xDC0000, 0),         # brush 2: blue
        _emf_record(37, 2),
        _emf_record(43, 250, 40, 390, 120),         # box
        _emf_record(37, 0x80000007 - (1 << 32)),    # black pen
        _emf_record(27, 150, 80), _emf_record(54, 250, 80),
    ])
    size = (400, 160)
    mm = (int(size[0] * 25.4 / 96 * 100), int(size[1] * 25.4 / 96 * 100))
    header_params = [0, 0, size[0], size[1], 0, 0, mm[0], mm[1], 0x464D4520, 0x10000, 0, 0, 3, 0, 0, 0,
                     1920, 1080, 508, 286]
    header = _emf_record(1, *header_params)
    eof = _emf_record(14, 0, 16, 20)
    return header + body + eof


def _hex(data):
    text = data.hex()
    return "\r\n".join(text[i:i + 128] for i in range(0, len(text), 128)).encode()


def _be(fmt, *values):
    return struct.pack(">" + fmt, *values)


def mac_picture():
    """A Macintosh picture (PICT 2) holding one packed 8-bit bitmap of 64 x 16 pixels: the left
    half red, the right half blue."""
    rect = _be("4h", 0, 0, 16, 64)
    data = _be("H", 0) + rect + _be("HH", 0x0011, 0x02FF) + _be("H", 0x0C00) + bytes(24) + _be("H", 0x001E)
    data += _be("HH", 0x0098, 0x8000 | 64) + rect
    data += _be("HHIIIHHHHIII", 0, 0, 0, 0x480000, 0x480000, 0, 8, 1, 8, 0, 0, 0)
    data += _be("IHH", 0, 0, 1) + _be("4H", 0, 0xFFFF, 0, 0) + _be("4H", 1, 0, 0, 0xFFFF)  # red, blue
    data += rect + rect + _be("H", 0)
    row = bytes([257 - 32, 0, 257 - 32, 1])  # PackBits: 32 of colour 0, 32 of colour 1
    data += (bytes([len(row)]) + row) * 16
    if len(data) % 2:
        data += b"\0"
    return data + _be("H", 0x00FF)


def mac_note():
    """A note with that picture shown at 240 x 60 pixels, and a version 1 picture (a box)."""
    version1 = _be("H", 0) + _be("4h", 0, 0, 10, 10) + bytes([0x11, 0x01, 0xFF])
    return (b"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\r\nA Mac picture\\par\r\n"
            b"{\\pict\\macpict\\picw64\\pich16\\picwgoal3600\\pichgoal900 " + _hex(mac_picture()) + b"}\\par\r\n"
            b"{\\pict\\macpict\\picw10\\pich10\\picwgoal600\\pichgoal600 " + _hex(version1) + b"}\\par\r\n}")


def shared_diagram():
    """The picture group of a shape Word 365 put in RTF as an EMF (a blue bevelled box), taken
    whole from the shared documents; None where they are not here."""
    samples = os.environ.get("QUILLORY_SAMPLES_DIR", "")
    path = os.path.join(samples, "rich", "ckeditor-ck4pfw-unsupportedformats-word365-chrome.rtf")
    if not samples or not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    start = data.rfind(b"{\\pict", 0, data.find(b"\\emfblip"))
    return data[start:rtf_group_end(data, start) + 1]


def note(diagram=None):
    """A note: a Wingdings smiley ("J") after a word, then the chart and a diagram (ours, or the
    given picture group)."""
    if diagram is None:
        diagram = (b"{\\pict\\emfblip\\picw10583\\pich4233\\picwgoal3000\\pichgoal1200 " + _hex(emf_diagram())
                   + b"}")
    return (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Wingdings;}}"
            b"{\\colortbl ;\\red230\\green120\\blue0;}\r\n"
            b"Drawings {\\f1\\cf1\\fs60 J}\\par\r\n"
            b"{\\pict\\wmetafile8\\picw10583\\pich7938\\picwgoal3000\\pichgoal1800 " + _hex(wmf_chart()) + b"}\\par\r\n"
            + diagram + b"\\par\r\n"
            b"}")
