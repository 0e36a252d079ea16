#!/usr/bin/python3
"""Writes resources/cities.dat, the default location list, from the time-zone database.

The tz database's zone.tab and iso3166.tab (Debian package tzdata, public domain) name one city per
time zone with its position; each becomes a line "city<TAB>state<TAB>country<TAB>latitude<TAB>longitude"
(no state, decimal degrees, North and East positive). Run: tools/make_cities_dat.py [zoneinfo folder] [output]
"""
import sys
from pathlib import Path

ZONEINFO = Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/zoneinfo")
OUT = Path(sys.argv[2] if len(sys.argv) > 2 else Path(__file__).resolve().parent.parent / "resources/cities.dat")


def iso6709(text, degree_digits):
    """+DDMM[SS] or +DDDMM[SS] as decimal degrees."""
    sign = -1.0 if text[0] == "-" else 1.0
    digits = text[1:]
    deg = int(digits[:degree_digits])
    minutes = int(digits[degree_digits:degree_digits + 2])
    seconds = int(digits[degree_digits + 2:] or 0)
    return sign * (deg + minutes / 60.0 + seconds / 3600.0)


def split_coordinates(text):
    cut = max(text.rfind("+"), text.rfind("-"))
    return iso6709(text[:cut], 2), iso6709(text[cut:], 3)


def main():
    countries = {}
    for line in (ZONEINFO / "iso3166.tab").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            code, name = line.split("\t")[:2]
            countries[code] = name
    rows = []
    for line in (ZONEINFO / "zone.tab").read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        code, coordinates, zone = fields[0], fields[1], fields[2]
        city = zone.rsplit("/", 1)[-1].replace("_", " ")
        lat, lon = split_coordinates(coordinates)
        rows.append((city, countries.get(code, code), lat, lon))
    rows.sort(key=lambda r: (r[0].lower(), r[1].lower()))
    with OUT.open("w", encoding="utf-8", newline="\n") as f:
        f.write("// Default locations: one city per time zone of the tz database (zone.tab, iso3166.tab;\n")
        f.write("// public domain, Debian package tzdata). Written by tools/make_cities_dat.py.\n")
        f.write("// Fields: city, state, country, latitude, longitude (degrees, North and East positive).\n")
        for city, country, lat, lon in rows:
            f.write(f"{city}\t\t{country}\t{lat:.4f}\t{lon:.4f}\n")
    print(f"{len(rows)} cities written to {OUT}")


if __name__ == "__main__":
    main()
