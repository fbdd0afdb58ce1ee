#!/usr/bin/env python3
"""file-version.py FILE: prints the file version of a Windows program or
module (the fixed part of its version resource) as a.b.c.d."""
import struct
import sys

SIGNATURE = struct.pack("<I", 0xFEEF04BD)

data = open(sys.argv[1], "rb").read()
at = data.find(SIGNATURE)
if at < 0:
    sys.exit("no version resource in " + sys.argv[1])
# Signature, structure version, then the file version's high and low halves.
ms, ls = struct.unpack_from("<II", data, at + 8)
print("%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
