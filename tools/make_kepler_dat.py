#!/usr/bin/python3
"""Writes resources/kepler.dat: the amateur-radio satellites of the public low-orbit catalogue in
tests/fixtures/leo-catalogue-2022.txt (epoch early 2022), each under the name amateurs know it by.
Run from anywhere:  tools/make_kepler_dat.py
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
SOURCE = os.path.join(ROOT, 'tests', 'fixtures', 'leo-catalogue-2022.txt')
TARGET = os.path.join(ROOT, 'resources', 'kepler.dat')

# catalogue number -> name line written (the program translates "ISS (ZARYA)", "LILACSAT-2",
# "LAPAN-A2" and "DIWATA-2B" through its name table)
SATELLITES = [
    ('07530', 'AO-7'), ('14781', 'UO-11'), ('22825', 'AO-27'), ('24278', 'FO-29'),
    ('25544', 'ISS (ZARYA)'), ('26931', 'NO-44'), ('27607', 'SO-50'), ('27844', 'CO-55'),
    ('28895', 'CO-57'), ('39444', 'AO-73'), ('40903', 'XW-2A'), ('40911', 'XW-2B'),
    ('40906', 'XW-2C'), ('40907', 'XW-2D'), ('40909', 'XW-2E'), ('40910', 'XW-2F'),
    ('40908', 'LILACSAT-2'), ('40931', 'LAPAN-A2'), ('42017', 'EO-88'), ('42761', 'CAS-4A'),
    ('42759', 'CAS-4B'), ('43017', 'AO-91'), ('43137', 'AO-92'), ('43678', 'DIWATA-2B'),
    ('43770', 'AO-95'), ('43803', 'JO-97'), ('25338', 'NOAA 15'), ('28654', 'NOAA 18'),
    ('33591', 'NOAA 19'),
]


def main():
    with open(SOURCE, encoding='ascii') as f:
        lines = [l.rstrip('\r\n') for l in f]
    sets = {}
    for i in range(0, len(lines) - 2, 3):
        l1, l2 = lines[i + 1], lines[i + 2]
        if l1.startswith('1 ') and l2.startswith('2 ') and len(l1) == 69 and len(l2) == 69:
            sets[l1[2:7]] = (l1, l2)
    with open(TARGET, 'w', encoding='ascii', newline='\n') as out:
        for number, name in SATELLITES:
            l1, l2 = sets[number]
            out.write('%s\n%s\n%s\n' % (name, l1, l2))


if __name__ == '__main__':
    main()
