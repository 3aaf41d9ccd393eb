#!/usr/bin/env python3
"""Writes the small image fixtures of tests/data/images by hand (plain struct, no imaging
library), so the readers are checked against files made independently of them.

Every fixture holds the 3 x 2 image
    row 0:   10   200  65535
    row 1:    0  1234    7
(the text image stores value / 500 in its third column)."""

import os
import struct
import sys

PIXELS = [[10, 200, 65535], [0, 1234, 7]]
W, H = 3, 2


def tiff(order):
    """Uncompressed 16-bit grey TIFF, one strip, little ('<') or big ('>') endian."""
    data = b"".join(struct.pack(order + "H", v) for row in PIXELS for v in row)
    entries = [  # tag, type, count, value
        (256, 3, 1, W), (257, 3, 1, H), (258, 3, 1, 16), (259, 3, 1, 1), (262, 3, 1, 1),
        (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, H), (279, 4, 1, len(data)),
    ]
    ifd_offset = 8
    ifd_size = 2 + 12 * len(entries) + 4
    data_offset = ifd_offset + ifd_size
    out = (b"II" if order == "<" else b"MM") + struct.pack(order + "HI", 42, ifd_offset)
    out += struct.pack(order + "H", len(entries))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_offset
        if typ == 3:  # SHORT, left-justified in the 4-byte field
            out += struct.pack(order + "HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack(order + "HHII", tag, typ, count, value)
    out += struct.pack(order + "I", 0)
    return out + data


def img(bytes_per_pixel, comment_width=W):
    comment = ("Prop_ImageWidth=%d,Prop_ImageHeight=%d,BytesPerPixel=%d,Other=x"
               % (comment_width, H, bytes_per_pixel)).encode("ascii")
    head = b"IM" + struct.pack("<HHHH", len(comment), W, H, 0)
    head += b"\0" * (64 - len(head))
    fmt = "<I" if bytes_per_pixel == 4 else "<H"
    data = b"".join(struct.pack(fmt, v) for row in PIXELS for v in row)
    return head + comment + data


def text():
    lines = ["#RVNQ-CTImg test image",
             "# RANGE_X0 = 0", "# RANGE_X1 = 3", "# RANGE_Y0 = 5", "# RANGE_Y1 = 7"]
    for y, row in enumerate(PIXELS):
        for x, v in enumerate(row):
            lines.append("%d %d %r" % (x, y, v / 500))
    return ("\n".join(lines) + "\n").encode("ascii")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "data", "images")
    files = {
        "le16.tif": tiff("<"),
        "be16.tif": tiff(">"),
        "sample16.img": img(2),
        "sample32.img": img(4, comment_width=5),
        "sample.txt": text(),
    }
    for name, content in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
