#!/usr/bin/python3
"""Writes the small ESRI shapefiles (.shp only) of the boundary reader's tests into
tests/fixtures/maps/. Each file is made by hand with struct so that its faults are exact."""

import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fixtures', 'maps')


def header(file_code=9994, total_words=50):
    return (struct.pack('>7i', file_code, 0, 0, 0, 0, 0, total_words) +
            struct.pack('<2i8d', 1000, 3, -180, -90, 180, 90, 0, 0, 0, 0))


def content(parts, points, shape_type=3, num_parts=None, num_points=None):
    num_parts = len(parts) if num_parts is None else num_parts
    num_points = len(points) if num_points is None else num_points
    body = struct.pack('<i4d2i', shape_type, -180, -90, 180, 90, num_parts, num_points)
    body += b''.join(struct.pack('<i', p) for p in parts)
    body += b''.join(struct.pack('<2d', x, y) for x, y in points)
    return body


def record(number, body, declared_words=None):
    words = len(body) // 2 if declared_words is None else declared_words
    return struct.pack('>2i', number, words) + body


def line(n, x0=0.0, y0=0.0):
    return [(x0 + i, y0 + 0.5 * i) for i in range(n)]


def write(name, data):
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write('bad_code.shp', header(file_code=9995))
    write('header_only.shp', header())
    write('short_header.shp', header()[:50])
    # One record of two parts (3 and 4 points), then a single-part record of 2 points.
    write('two_parts.shp', header() +
          record(1, content([0, 3], line(3, 10, 20) + line(4, -30, -40))) +
          record(2, content([0], line(2, 100, 50))))
    # NumPoints 0, then a good record.
    write('zero_points.shp', header() +
          record(1, content([0], [], num_points=0)) +
          record(2, content([0], line(3, 5, 5))))
    # A polygon record stops the reading; the line after it is never reached.
    write('polygon_stops.shp', header() +
          record(1, content([0], line(2))) +
          record(2, content([0], line(4), shape_type=5)) +
          record(3, content([0], line(3))))
    # Two good records, then one whose content the end of the file cuts short.
    cut = record(3, content([0], line(10)))
    write('truncated.shp', header() +
          record(1, content([0], line(2))) +
          record(2, content([0], line(3))) + cut[:len(cut) - 40])
    # A record number of 0 ends the reading with a message.
    write('bad_record_header.shp', header() +
          record(1, content([0], line(2))) +
          record(0, content([0], line(3))) +
          record(3, content([0], line(4))))
    # Content shorter than its declared points (5 declared, 2 present), then a good record.
    short_body = content([0], line(2), num_points=5)
    write('declared_short.shp', header() + record(1, short_body) + record(2, content([0], line(3))))
    # A second part index beyond NumPoints ends the parts: one polyline of all 5 points.
    write('bad_part_index.shp', header() + record(1, content([0, 7], line(5))))
    # A record header cut short at the end: silent end, the record before it stays.
    write('short_record_header.shp', header() + record(1, content([0], line(2))) + b'\x00\x00\x00')
    return 0


if __name__ == '__main__':
    sys.exit(main())
