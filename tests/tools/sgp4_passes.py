#!/usr/bin/python3
"""Expected passes for the pass-search tests, made with python3-sgp4.

For real element sets of tests/fixtures/leo-catalogue-2022.txt and a site at 45 N 75 W, 100 m, every
pass within one day from the set's epoch: the rise and set (elevation crossing 0, found to 0.1 s) and
the highest elevation, in seconds from the epoch. Writes sgp4_passes.csv next to this script.
Run again only when the fixture changes:  tests/tools/sgp4_passes.py
"""
import math
import os

from sgp4.api import Satrec, WGS72
from sgp4.propagation import gstime

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, '..', 'fixtures', 'leo-catalogue-2022.txt')
NAMES = ['0 ISS (ZARYA)', '0 AO-91', '0 NOAA 19', '0 OSCAR 7', '0 LAPAN A2']
LAT, LON, H = 45.0, -75.0, 0.1


def site(gmst):
    a, f = 6378.137, 1 / 298.257223563
    e2 = f * (2 - f)
    phi, lam = math.radians(LAT), math.radians(LON)
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    x = (n + H) * math.cos(phi) * math.cos(lam)
    y = (n + H) * math.cos(phi) * math.sin(lam)
    z = (n * (1 - e2) + H) * math.sin(phi)
    c, s = math.cos(gmst), math.sin(gmst)
    return (x * c - y * s, x * s + y * c, z)


def elevation(sat, seconds):
    jd, fr = sat.jdsatepoch, sat.jdsatepochF + seconds / 86400.0
    err, r, v = sat.sgp4(jd, fr)
    if err:
        raise SystemExit('propagation error')
    g = gstime(jd + fr)
    p = site(g)
    rho = [r[k] - p[k] for k in range(3)]
    theta = g + math.radians(LON)
    phi = math.radians(LAT)
    z = math.cos(phi) * math.cos(theta) * rho[0] + math.cos(phi) * math.sin(theta) * rho[1] + math.sin(phi) * rho[2]
    return math.degrees(math.asin(z / math.sqrt(sum(c * c for c in rho))))


def crossing(sat, a, b):
    ea = elevation(sat, a)
    while b - a > 0.05:
        m = (a + b) / 2
        em = elevation(sat, m)
        if (em >= 0) == (ea >= 0):
            a, ea = m, em
        else:
            b = m
    return (a + b) / 2


def main():
    lines = [l.rstrip('\r\n') for l in open(FIXTURE, encoding='ascii')]
    with open(os.path.join(HERE, 'sgp4_passes.csv'), 'w') as out:
        out.write('line1,line2,aos,los,maxel\n')
        for name in NAMES:
            i = lines.index(name)
            l1, l2 = lines[i + 1], lines[i + 2]
            sat = Satrec.twoline2rv(l1, l2, WGS72)
            t, step, end = 0.0, 10.0, 86400.0
            prev = elevation(sat, t)
            aos = 0.0 if prev >= 0 else None
            while t < end:
                t2 = t + step
                e = elevation(sat, t2)
                if prev < 0 <= e:
                    aos = crossing(sat, t, t2)
                elif prev >= 0 > e and aos is not None:
                    los = crossing(sat, t, t2)
                    peak = max(elevation(sat, aos + k) for k in range(0, int(los - aos) + 1))
                    out.write('%s,%s,%.1f,%.1f,%.3f\n' % (l1, l2, aos, los, peak))
                    aos = None
                t, prev = t2, e


if __name__ == '__main__':
    main()
