#!/usr/bin/python3
"""Writes the Moon's element files resources/<year>.txt for the given years (default: this year and
the next): one block per month, osculating elements of the Moon's geocentric orbit at 0h UT on the
15th, in the equator and equinox of date, from python3-ephem (an independent lunar theory).

January's epoch is counted in the previous year's days (day 380 is January 15 of the year after a
365-day year), as the reader expects.
Usage: tools/make_moon_elements.py [year ...]
"""
import datetime
import math
import os
import sys

import ephem

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
AU_KM = 149597870.7
MU = 403503.2355  # km^3/s^2, Earth plus Moon
MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
          'November', 'December']


def moon_vector(when):
    date = ephem.Date(when)
    m = ephem.Moon()
    m.compute(date, epoch=date)
    d = m.earth_distance * AU_KM
    ra, dec = float(m.a_ra), float(m.a_dec)
    return [d * math.cos(dec) * math.cos(ra), d * math.cos(dec) * math.sin(ra), d * math.sin(dec)], ra, dec, d


def state(when):
    r, ra, dec, d = moon_vector(when)
    h = datetime.timedelta(minutes=30)
    a, b = moon_vector(when - h)[0], moon_vector(when + h)[0]
    v = [(b[k] - a[k]) / 3600.0 for k in range(3)]
    return r, v, ra, dec, d


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def norm(a):
    return math.sqrt(dot(a, a))


def elements(r, v):
    h = cross(r, v)
    i = math.acos(h[2] / norm(h))
    n = [-h[1], h[0], 0.0]
    raan = math.atan2(n[1], n[0]) % (2 * math.pi)
    rn, vv = norm(r), dot(v, v)
    e_vec = [((vv - MU / rn) * r[k] - dot(r, v) * v[k]) / MU for k in range(3)]
    e = norm(e_vec)
    argp = math.acos(max(-1.0, min(1.0, dot(n, e_vec) / (norm(n) * e))))
    if e_vec[2] < 0:
        argp = 2 * math.pi - argp
    nu = math.acos(max(-1.0, min(1.0, dot(e_vec, r) / (e * rn))))
    if dot(r, v) < 0:
        nu = 2 * math.pi - nu
    E = 2 * math.atan(math.sqrt((1 - e) / (1 + e)) * math.tan(nu / 2))
    M = (E - e * math.sin(E)) % (2 * math.pi)
    a = 1 / (2 / rn - vv / MU)
    return a, e, i, raan, argp, M


def write_year(year):
    lines = [
        '// Moon elements for %d: osculating geocentric elements at 0h UT on the 15th of each month,' % year,
        '// equator and equinox of date, from python3-ephem %s (tools/make_moon_elements.py).' % ephem.__version__,
        '// Angles in degrees. Epoch-Day is the day of the year with its fraction; January counts in the days',
        '// of the year before.',
        '',
    ]
    for month in range(1, 13):
        when = datetime.datetime(year, month, 15)
        r, v, ra, dec, dist = state(when)
        a, e, i, raan, argp, M = elements(r, v)
        day = (when - datetime.datetime(year, 1, 1)).days + 1.0
        if month == 1:
            day += (datetime.date(year, 1, 1) - datetime.date(year - 1, 1, 1)).days
        period = 2 * math.pi * math.sqrt(a ** 3 / MU) / 86400.0
        lines += [
            'Month: %s %d' % (MONTHS[month - 1], year),
            'Epoch-Day          : %.8f' % day,
            'Mean anmaly        : %.6f' % math.degrees(M),
            'Arg. of perigee    : %.6f' % math.degrees(argp),
            'RAAN               : %.6f' % math.degrees(raan),
            'Inclination        : %.6f' % math.degrees(i),
            'Excentricity       : %.7f' % e,
            'Semi-major axis    : %.1f km' % a,
            'Perigee distance   : %.1f km' % (a * (1 - e)),
            'Apogee distance    : %.1f km' % (a * (1 + e)),
            'Period             : %.5f days' % period,
            'Distance at epoch  : %.1f km' % dist,
            'Right ascension    : %.5f deg' % math.degrees(ra),
            'Declination        : %.5f deg' % math.degrees(dec),
            'Epoch (UT)         : %s' % when.strftime('%Y-%m-%d %H:%M'),
            '',
        ]
    path = os.path.join(ROOT, 'resources', '%d.txt' % year)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')
    return path


if __name__ == '__main__':
    years = [int(y) for y in sys.argv[1:]] or [datetime.date.today().year, datetime.date.today().year + 1]
    for y in years:
        print(write_year(y))
