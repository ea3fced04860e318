"""Writes notes in the dialect of the Windows rich-edit control, of a chosen size, for tests
that need large or realistic note files. Deterministic for a given seed."""

import random

WORDS = ("note meeting call shopping olive lemon bread dentist Friday project idea draft plan "
         "review garden letter invoice ticket train coffee window river summer").split()


def make_note(size, seed=1):
    """Returns (rtf_bytes, plain_text) of about `size` bytes of RTF."""
    rng = random.Random(seed)
    head = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
            b"{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
            b"{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\f0\\fs20\\lang9 ")
    body = []
    text = []
    length = len(head)
    paragraph = 0
    while length < size:
        words = [rng.choice(WORDS) for _ in range(rng.randint(4, 14))]
        line = " ".join(words) + f" {paragraph}"
        if paragraph % 7 == 3:
            rtf = f"\\b {line}\\b0\\par\r\n"
        elif paragraph % 11 == 5:
            rtf = f"\\cf1 {line}\\cf0\\par\r\n"
        else:
            rtf = line + "\\par\r\n"
        body.append(rtf.encode("ascii"))
        text.append(line)
        length += len(body[-1])
        paragraph += 1
    return head + b"".join(body) + b"}\r\n\x00", "\n".join(text)
