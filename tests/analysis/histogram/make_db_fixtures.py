#!/usr/bin/python3
"""Makes the refused ".wdb" files of the database reader test: each holds a valid signal header and
database fields with one fault, and no counts (the reader refuses them before it reads any). Run once
from this folder."""
import struct

def header(points):
    b = struct.pack("<i", points) + bytes([0, 0, 0])
    b += struct.pack("<ddd", 0.0, 1e-9, 0.0)
    for unit in ("s", "s"):
        t = unit.encode("utf-16-le")
        b += t + bytes(64 - len(t))
    b += struct.pack("<dd", 2.5e-12, 1.0)
    t = "V".encode("utf-16-le")
    b += t + bytes(64 - len(t))
    b += struct.pack("<dddd", 0.0, 0.0, 0.1, 1.0) + bytes([0])
    b += struct.pack("<6d", 10.0, 0.0, 0.0, 45.0, 0.0, 0.0)
    b += struct.pack("<3d", 0.0, 0.0, 1e-9)
    assert len(b) == 344
    return b

def fields(source_points=20, factor=1.0, count=3, source=0):
    return struct.pack("<idiB", source_points, factor, count, source)

cases = {
    "points_10.wdb": header(10) + fields(),
    "points_5000.wdb": header(5000) + fields(),
    "source_9.wdb": header(20) + fields(source=9),
    "factor_nan.wdb": header(20) + fields(factor=float("nan")),
    "factor_half.wdb": header(20) + fields(factor=0.5),
    "count_negative.wdb": header(20) + fields(count=-1),
    "source_points_0.wdb": header(20) + fields(source_points=0),
    "no_counts.wdb": header(20) + fields(),
    "short_header.wdb": header(20)[:100],
    "empty.wdb": b"",
}
for name, data in cases.items():
    with open("wdb/" + name, "wb") as f:
        f.write(data)
