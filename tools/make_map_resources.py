#!/usr/bin/python3
"""Builds the 2D map's resources from two Debian packages of public-domain data.

  resources/boundaries/110m_admin_0_boundary_lines_land.{shp,shx,dbf}
      land boundaries between countries: the edges that two countries of Natural Earth's 1:110m
      admin-0 countries share (package r-cran-rnaturalearthdata, CC0), chained into poly-lines.
  resources/map_1024.jpg, map_2048.jpg
      a plain political map drawn from the same country polygons.
  resources/bm_1024.jpg, bm_2048.jpg, 2_no_clouds_1k.jpg, 2_no_clouds_2k.jpg
      NASA Visible Earth cloudless imagery (package xplanet-images, earth.jpg, not copyrighted).

Usage (python3-pil needed):
  apt-get download r-cran-rnaturalearthdata xplanet-images
  dpkg-deb -x r-cran-rnaturalearthdata_*.deb pkgs; dpkg-deb -x xplanet-images_*.deb pkgs
  tools/make_map_resources.py pkgs resources
"""

import bz2
import collections
import gzip
import lzma
import os
import struct
import sys
import zlib

from PIL import Image, ImageDraw


# --- a reader of R's serialized objects (XDR form), enough for the package's sp objects ---------

class RObj:
    def __init__(self, kind, value=None, attr=None):
        self.kind, self.value, self.attr = kind, value, attr or {}


class RReader:
    def __init__(self, data):
        self.d, self.p, self.refs = data, 0, []

    def int(self):
        v = struct.unpack_from('>i', self.d, self.p)[0]
        self.p += 4
        return v

    def header(self):
        if self.d[:2] != b'X\n':
            raise ValueError('not an XDR serialization')
        self.p = 2
        version = self.int()
        self.int()
        self.int()
        if version == 3:
            n = self.int()
            self.p += n

    def pairlist(self, pl):
        out = {}
        while isinstance(pl, RObj) and pl.kind == 'pair':
            tag, car, cdr = pl.value
            out[tag.value if tag is not None and tag.kind == 'sym' else None] = car
            pl = cdr
        return out

    def item(self):
        flags = self.int()
        t = flags & 0xff
        has_attr, has_tag = bool(flags & (1 << 9)), bool(flags & (1 << 10))
        if t in (254, 242):
            return None
        if t in (250, 251, 252, 253):
            return RObj('env')
        if t == 255:
            idx = flags >> 8
            if idx == 0:
                idx = self.int()
            return self.refs[idx - 1]
        if t == 1:
            o = RObj('sym')
            self.refs.append(o)
            o.value = self.item()
            return o
        if t == 9:
            n = self.int()
            if n == -1:
                return None
            s = self.d[self.p:self.p + n].decode('utf-8', 'replace')
            self.p += n
            return s
        if t == 25:
            o = RObj('s4')
            if has_attr:
                o.attr = self.pairlist(self.item())
            return o
        if t in (2, 6, 17):
            attr = self.item() if has_attr else None
            tag = self.item() if has_tag else None
            car = self.item()
            cdr = self.item()
            return RObj('pair', (tag, car, cdr), self.pairlist(attr) if attr else {})
        if t == 4:
            self.int()
            o = RObj('env')
            self.refs.append(o)
            for _ in range(4):
                self.item()
            return o
        n = self.int()
        if t in (10, 13):
            v = list(struct.unpack_from('>%di' % n, self.d, self.p))
            self.p += 4 * n
        elif t == 14:
            v = list(struct.unpack_from('>%dd' % n, self.d, self.p))
            self.p += 8 * n
        elif t in (16, 19):
            v = [self.item() for _ in range(n)]
        elif t == 24:
            v = self.d[self.p:self.p + n]
            self.p += n
        else:
            raise ValueError('R type %d not handled' % t)
        o = RObj({10: 'lgl', 13: 'int', 14: 'real', 16: 'str', 19: 'list', 24: 'raw'}[t], v)
        if has_attr:
            o.attr = self.pairlist(self.item())
        return o


def unserialize(data):
    r = RReader(data)
    r.header()
    return r.item()


def decompress_lazyload(blob):
    kind, body = blob[4:5], blob[5:]
    if kind == b'Z':
        return lzma.LZMADecompressor(format=lzma.FORMAT_RAW, filters=[
            {'id': lzma.FILTER_LZMA2, 'preset': 9 | lzma.PRESET_EXTREME}]).decompress(body)
    if kind == b'X':
        return lzma.decompress(body)
    if kind == b'2':
        return bz2.decompress(body)
    if kind == b'0':
        return body
    return zlib.decompress(blob[4:])


def load_dataset(package_dir, name):
    data = os.path.join(package_dir, 'data')
    index = unserialize(gzip.decompress(open(os.path.join(data, 'Rdata.rdx'), 'rb').read()))
    variables = index.value[0]
    rdb = open(os.path.join(data, 'Rdata.rdb'), 'rb').read()
    for var_name, loc in zip(variables.attr['names'].value, variables.value):
        if var_name == name:
            off, length = (int(x) for x in loc.value)
            return unserialize(decompress_lazyload(rdb[off:off + length]))
    raise KeyError(name)


def country_rings(countries):
    """[(country index, map colour, [(lon, lat), ...], is hole)]"""
    columns = countries.attr['data'].value
    names = countries.attr['data'].attr['names'].value
    colours = columns[names.index('mapcolor7')].value
    out = []
    for ci, polys in enumerate(countries.attr['polygons'].value):
        for ring in polys.attr['Polygons'].value:
            c = ring.attr['coords'].value
            n = len(c) // 2
            hole = bool(ring.attr['hole'].value[0])
            out.append((ci, colours[ci], [(c[i], c[n + i]) for i in range(n)], hole))
    return out


# --- land boundaries: edges shared by two countries, chained ---------------------------------------

def boundary_lines(rings):
    key = lambda p: (round(p[0], 6), round(p[1], 6))
    owners = collections.defaultdict(set)
    for ci, _, pts, _ in rings:
        for a, b in zip(pts, pts[1:]):
            if key(a) != key(b):
                owners[frozenset((key(a), key(b)))].add(ci)
    shared = [tuple(e) for e, who in owners.items() if len(who) >= 2]
    graph = collections.defaultdict(list)
    for a, b in shared:
        graph[a].append(b)
        graph[b].append(a)
    used = set()

    def walk(start, nxt):
        line = [start, nxt]
        used.add(frozenset((start, nxt)))
        while len(graph[nxt]) == 2:
            cand = [p for p in graph[nxt] if frozenset((nxt, p)) not in used]
            if not cand:
                break
            used.add(frozenset((nxt, cand[0])))
            nxt = cand[0]
            line.append(nxt)
        return line

    lines = []
    for node in sorted(graph):
        if len(graph[node]) != 2:
            for nxt in sorted(graph[node]):
                if frozenset((node, nxt)) not in used:
                    lines.append(walk(node, nxt))
    for node in sorted(graph):  # closed loops (an enclave)
        for nxt in sorted(graph[node]):
            if frozenset((node, nxt)) not in used:
                lines.append(walk(node, nxt))
    return lines


def write_shapefile(base, lines):
    """ESRI shapefile of PolyLine records (.shp, .shx, .dbf with one numeric field)."""
    def box(points):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return min(xs), min(ys), max(xs), max(ys)

    records = []
    for line in lines:
        content = struct.pack('<i4d2i', 3, *box(line), 1, len(line)) + struct.pack('<i', 0)
        content += b''.join(struct.pack('<2d', x, y) for x, y in line)
        records.append(content)
    all_points = [p for line in lines for p in line]

    def header(total_bytes):
        return (struct.pack('>7i', 9994, 0, 0, 0, 0, 0, total_bytes // 2) +
                struct.pack('<2i4d4d', 1000, 3, *box(all_points), 0, 0, 0, 0))

    shp_body, shx_body, offset = b'', b'', 100
    for number, content in enumerate(records, 1):
        shx_body += struct.pack('>2i', offset // 2, len(content) // 2)
        shp_body += struct.pack('>2i', number, len(content) // 2) + content
        offset += 8 + len(content)
    with open(base + '.shp', 'wb') as f:
        f.write(header(100 + len(shp_body)) + shp_body)
    with open(base + '.shx', 'wb') as f:
        f.write(header(100 + len(shx_body)) + shx_body)
    field = b'ID'.ljust(11, b'\0') + b'N' + b'\0' * 4 + bytes([6, 0]) + b'\0' * 14
    rows = b''.join(b' ' + str(i).rjust(6).encode() for i in range(1, len(records) + 1))
    dbf = struct.pack('<4BIHH20x', 3, 125, 1, 1, len(records), 32 + 32 + 1, 1 + 6) + field + b'\r' + rows + b'\x1a'
    with open(base + '.dbf', 'wb') as f:
        f.write(dbf)


# --- images ----------------------------------------------------------------------------------------

OCEAN = (23, 74, 97)  # the plain map set's background colour
LAND = [(196, 186, 140), (176, 196, 140), (200, 170, 150), (160, 180, 170),
        (210, 200, 160), (185, 165, 130), (170, 190, 150)]


def political_map(rings, width):
    height = width // 2
    img = Image.new('RGB', (width, height), OCEAN)
    draw = ImageDraw.Draw(img)
    to_px = lambda p: ((p[0] + 180.0) * width / 360.0, (90.0 - p[1]) * height / 180.0)
    for _, colour, pts, hole in rings:
        draw.polygon([to_px(p) for p in pts], fill=OCEAN if hole else LAND[(int(colour) - 1) % len(LAND)])
    for _, _, pts, hole in rings:
        draw.line([to_px(p) for p in pts], fill=(90, 90, 80), width=1)
    return img


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    pkgs, out = sys.argv[1], sys.argv[2]
    countries = load_dataset(os.path.join(pkgs, 'usr/lib/R/site-library/rnaturalearthdata'), 'countries110')
    rings = country_rings(countries)
    os.makedirs(os.path.join(out, 'boundaries'), exist_ok=True)
    lines = boundary_lines(rings)
    write_shapefile(os.path.join(out, 'boundaries', '110m_admin_0_boundary_lines_land'), lines)
    print('%d boundary lines' % len(lines))
    earth = Image.open(os.path.join(pkgs, 'usr/share/xplanet/images/earth.jpg')).convert('RGB')
    for width, tag in ((1024, '1k'), (2048, '2k')):
        political_map(rings, width).save(os.path.join(out, 'map_%d.jpg' % width), quality=88)
        picture = earth.resize((width, width // 2), Image.LANCZOS)
        picture.save(os.path.join(out, 'bm_%d.jpg' % width), quality=88)
        picture.save(os.path.join(out, '2_no_clouds_%s.jpg' % tag), quality=88)
    return 0


if __name__ == '__main__':
    sys.exit(main())
