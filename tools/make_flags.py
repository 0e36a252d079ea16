#!/usr/bin/python3
"""Builds resources/flags/ and resources/image_not_available.png, the pictures the log window shows
for a callsign's DXCC entity.

The flags come from Debian's package iso-flags-png-320x240 (public domain, 320 x 240 PNG per ISO 3166
code); tools/flag_codes.tsv names the picture of each entity of resources/data_files/dxcclist.dat.
Every entity of the list must be in the table, so a list that grows fails here until the table
follows. A file is named as the program looks it up: the entity name with each space-separated word
capitalised (first letter upper case, the rest lower case) and ".png". Entities without a flag get
no file and show the stand-in picture.

Usage (python3-pil needed):
  apt-get download iso-flags-png-320x240
  dpkg-deb -x iso-flags-png-320x240_*.deb pkgs
  tools/make_flags.py pkgs resources
"""

import os
import sys

from PIL import Image, ImageDraw

SIZE = (240, 180)  # enough for the log window's picture view, small on disk


def capitalised_words(name):
    return ' '.join(w[:1].upper() + w[1:].lower() if w else w for w in name.split(' '))


def entities(dxcclist):
    names = set()
    with open(dxcclist, encoding='utf-8') as f:
        for line in f:
            if line.startswith('//') or not line.strip():
                continue
            fields = line.rstrip('\n').split('\t')
            if len(fields) > 1 and fields[1]:
                names.add(fields[1])
    return names


def table(path):
    codes = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            entity, code = line.rstrip('\n').split('\t')
            codes[entity] = code
    return codes


def england(source):
    # St George's cross in the package's style: Georgia's flag without its four small crosses, whose
    # pixels are taken from Japan's white field (its disc stays clear of them).
    georgia = Image.open(os.path.join(source, 'ge.png')).convert('RGBA')
    white = Image.open(os.path.join(source, 'jp.png')).convert('RGBA')
    w, h = georgia.size

    def red(p):
        return p[3] > 0 and p[0] > p[1] + 40

    columns = [x for x in range(w) if red(georgia.getpixel((x, 40)))]  # the upright bar, above the small crosses
    rows = [y for y in range(h) if red(georgia.getpixel((40, y)))]  # the cross bar, left of them
    out = georgia.copy()
    for y in range(h):
        for x in range(w):
            if min(columns) - 1 <= x <= max(columns) + 1 or min(rows) - 1 <= y <= max(rows) + 1:
                continue
            p = georgia.getpixel((x, y))
            if p[3] > 0 and p[0] > p[1] + 8:
                out.putpixel((x, y), white.getpixel((x, y)))
    return out


DRAWN = {'england': england}


def stand_in():
    # A grey card, crossed out, in the flags' proportions: no picture for this entity.
    image = Image.new('RGBA', SIZE, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    grey = (150, 150, 150, 255)
    box = [22, 22, SIZE[0] - 23, SIZE[1] - 23]
    draw.rounded_rectangle(box, radius=10, fill=(222, 222, 222, 255), outline=grey, width=3)
    draw.line([(box[0] + 8, box[1] + 8), (box[2] - 8, box[3] - 8)], fill=grey, width=3)
    draw.line([(box[0] + 8, box[3] - 8), (box[2] - 8, box[1] + 8)], fill=grey, width=3)
    return image


def save(image, path):
    small = image.convert('RGBA').resize(SIZE, Image.LANCZOS)
    # A palette of 256 colours (transparent edges kept) holds a flag at a fraction of the size.
    small.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE).save(path, 'PNG', optimize=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pkgs, resources = sys.argv[1], sys.argv[2]
    source = os.path.join(pkgs, 'usr/share/iso-flags-png-320x240')
    here = os.path.dirname(os.path.abspath(__file__))
    codes = table(os.path.join(here, 'flag_codes.tsv'))
    names = entities(os.path.join(resources, 'data_files/dxcclist.dat'))
    missing = sorted(names - codes.keys())
    if missing:
        sys.exit('entities without a line in flag_codes.tsv: ' + ', '.join(missing))
    out = os.path.join(resources, 'flags')
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        if old.endswith('.png'):
            os.remove(os.path.join(out, old))
    written = 0
    for entity in sorted(names):
        code = codes[entity]
        if code == '-':
            continue
        if code.startswith('drawn:'):
            image = DRAWN[code[len('drawn:'):]](source)
        else:
            image = Image.open(os.path.join(source, code + '.png'))
        save(image, os.path.join(out, capitalised_words(entity) + '.png'))
        written += 1
    stand_in().save(os.path.join(resources, 'image_not_available.png'), 'PNG', optimize=True)
    print(f'{written} flags of {len(names)} entities in {out}')


if __name__ == '__main__':
    main()
