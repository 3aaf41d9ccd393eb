#!/usr/bin/python3
"""Writes the ImageJ multi-page TIFF fixtures of tests/data/stacks with tifffile (Debian's
python3-tifffile), a writer made independently of the program's reader.

Page k of every fixture holds, at column x of row y (4 columns, 3 rows), 100 k + 10 y + x.
  imagej_le16.tif     uint16, little-endian, labels "8950", "8960.5", "8975"
  imagej_bef32.tif    float32 (the value plus 0.25), big-endian, labels " 7112.25 ", "7113", "7.115e3"
  imagej_words.tif    uint16, labels "a", "b", "c" (no energies)"""

import os

import numpy as np
import tifffile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "stacks")


def pages(dtype, offset=0.0):
    a = np.zeros((3, 3, 4), dtype)
    for k in range(3):
        for y in range(3):
            for x in range(4):
                a[k, y, x] = 100 * k + 10 * y + x + offset
    return a


def write(name, data, labels, byteorder):
    tifffile.imwrite(os.path.join(HERE, name), data, imagej=True, byteorder=byteorder,
                     metadata={"Labels": labels})


write("imagej_le16.tif", pages(np.uint16), ["8950", "8960.5", "8975"], "<")
write("imagej_bef32.tif", pages(np.float32, 0.25), [" 7112.25 ", "7113", "7.115e3"], ">")
write("imagej_words.tif", pages(np.uint16), ["a", "b", "c"], "<")
