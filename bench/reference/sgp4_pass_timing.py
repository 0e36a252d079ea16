#!/usr/bin/python3
"""Times the next-pass search with python3-sgp4 over the same element sets and site as the
pass-search benchmark: from each set's epoch, the first pass within one day (rise, culmination and
set to one second: 30-second steps, then bisection and a one-second scan of the pass).
Prints "us_per_search <us> searches <n> passes <n> accelerated <bool>".
Usage: sgp4_pass_timing.py <catalogue> [stride]
"""
import math
import sys
import time

from sgp4.api import Satrec, WGS72, accelerated
from sgp4.propagation import gstime

LAT, LON, H = math.radians(45.0), math.radians(-75.0), 0.1


def make_site():
    a, f = 6378.137, 1 / 298.257223563
    e2 = f * (2 - f)
    n = a / math.sqrt(1 - e2 * math.sin(LAT) ** 2)
    return ((n + H) * math.cos(LAT) * math.cos(LON), (n + H) * math.cos(LAT) * math.sin(LON),
            (n * (1 - e2) + H) * math.sin(LAT))


SITE = make_site()
SL, CL = math.sin(LAT), math.cos(LAT)


def elevation(sat, seconds):
    jd, fr = sat.jdsatepoch, sat.jdsatepochF + seconds / 86400.0
    err, r, _ = sat.sgp4(jd, fr)
    if err:
        return None
    g = gstime(jd + fr)
    c, s = math.cos(g), math.sin(g)
    sx, sy = SITE[0] * c - SITE[1] * s, SITE[0] * s + SITE[1] * c
    rx, ry, rz = r[0] - sx, r[1] - sy, r[2] - SITE[2]
    th = g + LON
    z = CL * math.cos(th) * rx + CL * math.sin(th) * ry + SL * rz
    return math.degrees(math.asin(z / math.sqrt(rx * rx + ry * ry + rz * rz)))


def first_pass(sat):
    t, prev = 0.0, elevation(sat, 0.0)
    if prev is None:
        return None
    aos = 0.0 if prev >= 0 else None
    while t < 86400.0:
        e = elevation(sat, t + 30.0)
        if e is None:
            return None
        if aos is None and prev < 0 <= e:
            a, b = t, t + 30.0
            while b - a > 1.0:
                m = (a + b) / 2
                if elevation(sat, m) >= 0:
                    b = m
                else:
                    a = m
            aos = b
        elif aos is not None and prev >= 0 > e:
            los = t + 30.0
            peak = max(elevation(sat, aos + k) for k in range(0, int(los - aos) + 1))
            return aos, los, peak
        t, prev = t + 30.0, e
    return None


def main():
    path = sys.argv[1]
    stride = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    lines = [l.rstrip() for l in open(path, encoding='ascii')]
    sets = []
    for i in range(0, len(lines) - 2, 3):
        if len(lines[i + 1]) == 69 and len(lines[i + 2]) == 69:
            sets.append(Satrec.twoline2rv(lines[i + 1], lines[i + 2], WGS72))
    chosen = sets[::stride]
    found = 0
    start = time.perf_counter()
    for s in chosen:
        if first_pass(s):
            found += 1
    us = (time.perf_counter() - start) * 1e6 / len(chosen)
    print('us_per_search %.1f searches %d passes %d accelerated %s' % (us, len(chosen), found, accelerated))


if __name__ == '__main__':
    main()
