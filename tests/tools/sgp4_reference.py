#!/usr/bin/python3
"""Expected values for the orbit tests, made with python3-sgp4 (an independent SGP4/SDP4).

Writes next to this script:
  sgp4_ver_fields.csv   every element set of tests/fixtures/sgp4-ver.tle (the verification sets
                        shipped with python3-sgp4) as python3-sgp4 reads it, in element-set units;
  sgp4_ephemeris_sets.csv, sgp4_ephemeris.csv
                        the element sets used, then positions (TEME, km), velocities (km/s) and, for a site at 45 N 75 W 100 m,
                        azimuth, elevation (degrees) and range rate (km/s) of real element sets from
                        tests/fixtures/leo-catalogue-2022.txt and tests/fixtures/sgp4-ver.tle.
Run it again only when the fixtures change:  tests/tools/sgp4_reference.py
"""
import math
import os

from sgp4.api import Satrec, WGS72
from sgp4.propagation import gstime

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, '..', 'fixtures')
XPDOTP = 1440.0 / (2.0 * math.pi)

SITE_LAT, SITE_LON_EAST, SITE_HEIGHT_KM = 45.0, -75.0, 0.1

# (label, file, name line or catalogue number, minutes to cover, step in minutes)
SETS = [
    ('leo', 'leo-catalogue-2022.txt', '0 ISS (ZARYA)', 72 * 60, 1),
    ('leo', 'leo-catalogue-2022.txt', '0 OSCAR 7', 72 * 60, 1),
    ('leo', 'leo-catalogue-2022.txt', '0 AO-91', 72 * 60, 1),
    ('leo', 'leo-catalogue-2022.txt', '0 NOAA 19', 72 * 60, 1),
    ('leo', 'leo-catalogue-2022.txt', '0 XW-2A', 72 * 60, 1),
    ('leo', 'leo-catalogue-2022.txt', '0 LAPAN A2', 72 * 60, 1),
    ('molniya', 'sgp4-ver.tle', '09880', 7 * 1440, 30),
    ('molniya', 'sgp4-ver.tle', '21897', 7 * 1440, 30),
    ('geo', 'sgp4-ver.tle', '25954', 3 * 1440, 30),
    ('geo', 'sgp4-ver.tle', '26900', 3 * 1440, 30),
    ('geo', 'sgp4-ver.tle', '28626', 3 * 1440, 30),
]


def read_lines(name):
    with open(os.path.join(FIXTURES, name), encoding='ascii') as f:
        return [l.rstrip('\r\n') for l in f]


def verification_sets():
    lines = read_lines('sgp4-ver.tle')
    for i in range(len(lines) - 1):
        if lines[i].startswith('1 ') and lines[i + 1].startswith('2 '):
            # Columns past 69 hold the verification run's start and stop times.
            yield lines[i].rstrip()[:69], lines[i + 1][:69]


def find_set(fixture, key):
    lines = read_lines(fixture)
    for i in range(len(lines) - 1):
        if fixture.startswith('leo') and lines[i] == key:
            return lines[i + 1], lines[i + 2]
        if not fixture.startswith('leo') and lines[i].startswith('1 ' + key) and lines[i + 1].startswith('2 '):
            return lines[i].rstrip()[:69], lines[i + 1][:69]
    raise SystemExit('set not found: ' + key)


def site_teme(gmst):
    a, f = 6378.137, 1 / 298.257223563
    e2 = f * (2 - f)
    phi, lam = math.radians(SITE_LAT), math.radians(SITE_LON_EAST)
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    x = (n + SITE_HEIGHT_KM) * math.cos(phi) * math.cos(lam)
    y = (n + SITE_HEIGHT_KM) * math.cos(phi) * math.sin(lam)
    z = (n * (1 - e2) + SITE_HEIGHT_KM) * math.sin(phi)
    c, s = math.cos(gmst), math.sin(gmst)
    pos = (x * c - y * s, x * s + y * c, z)
    w = 7.292115e-5
    vel = (-w * pos[1], w * pos[0], 0.0)
    return pos, vel


def look(r, v, jd):
    gmst = gstime(jd)
    pos, vel = site_teme(gmst)
    rho = [r[k] - pos[k] for k in range(3)]
    rng = math.sqrt(sum(c * c for c in rho))
    theta = gmst + math.radians(SITE_LON_EAST)
    phi = math.radians(SITE_LAT)
    s = math.sin(phi) * math.cos(theta) * rho[0] + math.sin(phi) * math.sin(theta) * rho[1] - math.cos(phi) * rho[2]
    e = -math.sin(theta) * rho[0] + math.cos(theta) * rho[1]
    z = math.cos(phi) * math.cos(theta) * rho[0] + math.cos(phi) * math.sin(theta) * rho[1] + math.sin(phi) * rho[2]
    el = math.degrees(math.asin(z / rng))
    az = math.degrees(math.atan2(e, -s)) % 360.0
    rr = sum(rho[k] * (v[k] - vel[k]) for k in range(3)) / rng
    return az, el, rr


def write_fields():
    out = os.path.join(HERE, 'sgp4_ver_fields.csv')
    with open(out, 'w') as f:
        f.write('satnum,epochyr,epochdays,ndot2,nddot6,bstar,elnum,inclo,nodeo,ecco,argpo,mo,meanmotion,revnum\n')
        for l1, l2 in verification_sets():
            s = Satrec.twoline2rv(l1, l2, WGS72)
            f.write('%d,%d,%.8f,%.10g,%.10g,%.10g,%d,%.4f,%.4f,%.7f,%.4f,%.4f,%.8f,%d\n' % (
                s.satnum, s.epochyr, s.epochdays, s.ndot * XPDOTP * 1440.0, s.nddot * XPDOTP * 1440.0 * 1440.0,
                s.bstar, s.elnum, math.degrees(s.inclo), math.degrees(s.nodeo), s.ecco, math.degrees(s.argpo),
                math.degrees(s.mo), s.no_kozai * XPDOTP, s.revnum))


def write_ephemeris():
    out = os.path.join(HERE, 'sgp4_ephemeris.csv')
    with open(out, 'w') as f, open(os.path.join(HERE, 'sgp4_ephemeris_sets.csv'), 'w') as sets:
        sets.write('set,kind,line1,line2\n')
        f.write('set,minutes,x,y,z,vx,vy,vz,az,el,rangerate\n')
        for index, (kind, fixture, key, span, step) in enumerate(SETS):
            l1, l2 = find_set(fixture, key)
            sets.write('%d,%s,%s,%s\n' % (index, kind, l1, l2))
            s = Satrec.twoline2rv(l1, l2, WGS72)
            for m in range(0, span + 1, step):
                jd = s.jdsatepoch + s.jdsatepochF + m / 1440.0
                err, r, v = s.sgp4(jd, 0.0)
                if err:
                    break
                az, el, rr = look(r, v, jd)
                # Keep one row in ten minutes, and every minute while the set is above the horizon.
                if kind == 'leo' and m % 10 and el < 0:
                    continue
                f.write('%d,%d,%.4f,%.4f,%.4f,%.6f,%.6f,%.6f,%.4f,%.4f,%.5f\n' % (
                    index, m, r[0], r[1], r[2], v[0], v[1], v[2], az, el, rr))


if __name__ == '__main__':
    write_fields()
    write_ephemeris()
