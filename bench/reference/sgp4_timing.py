#!/usr/bin/python3
"""Times python3-sgp4 propagation plus look angles and range rate over the same element sets, site
and time grid as the orbit benchmark: one day from each set's epoch at one-minute steps.
Prints "ns_per_step <ns> steps <n> sets <n> accelerated <bool>".
Usage: sgp4_timing.py <catalogue> [stride]
"""
import math
import sys
import time

from sgp4.api import Satrec, WGS72, accelerated
from sgp4.propagation import gstime


def main():
    path = sys.argv[1]
    stride = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    with open(path, encoding='ascii') as f:
        lines = [l.rstrip() for l in f]
    sets = []
    for i in range(0, len(lines) - 2, 3):
        l1, l2 = lines[i + 1], lines[i + 2]
        if len(l1) == 69 and len(l2) == 69:
            sets.append(Satrec.twoline2rv(l1, l2, WGS72))
    lat, lon, h = math.radians(45.0), math.radians(-75.0), 0.1
    a, f = 6378.137, 1 / 298.257223563
    e2 = f * (2 - f)
    n = a / math.sqrt(1 - e2 * math.sin(lat) ** 2)
    ex = (n + h) * math.cos(lat) * math.cos(lon)
    ey = (n + h) * math.cos(lat) * math.sin(lon)
    ez = (n * (1 - e2) + h) * math.sin(lat)
    sl, cl = math.sin(lat), math.cos(lat)
    w = 7.292115e-5
    steps, sink = 0, 0.0
    chosen = sets[::stride]
    start = time.perf_counter_ns()
    for s in chosen:
        jd0, fr0 = s.jdsatepoch, s.jdsatepochF
        for m in range(1440):
            err, r, v = s.sgp4(jd0, fr0 + m / 1440.0)
            steps += 1
            if err:
                continue
            g = gstime(jd0 + fr0 + m / 1440.0)
            c, sn = math.cos(g), math.sin(g)
            sx, sy = ex * c - ey * sn, ex * sn + ey * c
            rx, ry, rz = r[0] - sx, r[1] - sy, r[2] - ez
            th = g + lon
            ct, st = math.cos(th), math.sin(th)
            south = sl * ct * rx + sl * st * ry - cl * rz
            east = -st * rx + ct * ry
            zen = cl * ct * rx + cl * st * ry + sl * rz
            rng = math.sqrt(rx * rx + ry * ry + rz * rz)
            el = math.asin(zen / rng)
            az = math.atan2(east, -south)
            rate = (rx * (v[0] + w * sy) + ry * (v[1] - w * sx) + rz * v[2]) / rng
            sink += az + el + rate
    ns = time.perf_counter_ns() - start
    print('ns_per_step %.1f steps %d sets %d accelerated %s sink %.3f' % (ns / steps, steps, len(chosen), accelerated, sink))


if __name__ == '__main__':
    main()
