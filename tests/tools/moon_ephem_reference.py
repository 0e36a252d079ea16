#!/usr/bin/python3
"""Topocentric moon elevation and azimuth from python3-ephem, the reference for the moon tests.

Writes moon_ephem_reference.csv next to this script: for each site, hourly (or every few hours)
through 2024, the moon's topocentric elevation and azimuth (degrees, azimuth from north through
east) with pressure 0, so that no refraction enters either side of the comparison.

ephem applies its own delta T; the mean over the year is written per site so the calculation
under test can use the same value (it moves by well under a second through the year).
"""

import math
import os

import ephem

SITES = [
    # name, latitude, East longitude, elevation in metres, step in hours
    ("a", 39.742476, -105.1786, 1830.14, 1),
    ("b", -45.0312, 168.6626, 1200.0, 5),
]
YEAR = 2024


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "moon_ephem_reference.csv")
    start = ephem.Date(f"{YEAR}/1/1 00:00:00")
    end = ephem.Date(f"{YEAR + 1}/1/1 00:00:00")
    hours = int(round((end - start) * 24))

    lines = [
        f"# python3-ephem {ephem.__version__}; moon topocentric elevation and azimuth, pressure 0",
        "# site lines: site,name,latitude,longitude_east,elevation_m,delta_t_s",
        "# sample lines: name,YYYY-MM-DDTHH (UT),elevation_deg,azimuth_deg",
    ]
    for name, lat, lon, elev, step in SITES:
        samples = [ephem.Date(start + h * ephem.hour) for h in range(0, hours, step)]
        delta_ts = [ephem.delta_t(d) for d in samples]
        if max(delta_ts) - min(delta_ts) > 1.0:
            raise SystemExit("delta T moves too much through the year for one value per site")
        lines.append(f"site,{name},{lat},{lon},{elev},{sum(delta_ts) / len(delta_ts):.3f}")

        observer = ephem.Observer()
        observer.lat = str(lat)
        observer.lon = str(lon)
        observer.elevation = elev
        observer.pressure = 0
        moon = ephem.Moon()
        for d in samples:
            observer.date = d
            moon.compute(observer)
            y, mo, day, hh, mi, ss = d.tuple()
            stamp = f"{y:04d}-{mo:02d}-{day:02d}T{hh:02d}"
            if mi != 0 or abs(ss) > 1e-3:
                raise SystemExit(f"sample {d} is not on the hour")
            lines.append(f"{name},{stamp},{math.degrees(moon.alt):.4f},{math.degrees(moon.az):.4f}")

    with open(target + ".tmp", "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
