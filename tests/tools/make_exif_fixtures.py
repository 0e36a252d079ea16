#!/usr/bin/python3
"""Writes the EXIF-tagged JPEG fixtures for the image tests.

Each file exif_orientation_N.jpg holds the same upright 48 x 32 picture (quadrants red, green, blue,
white from the top left, reading order), stored so that a viewer applying EXIF orientation N shows it
upright. Pillow's own orientation handling checks every file before it is kept.

Run from anywhere: /usr/bin/python3 tests/tools/make_exif_fixtures.py
"""

import io
import os

from PIL import Image, ImageOps

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "images")
W, H = 48, 32
QUADRANTS = {  # centre of each quadrant -> colour
    (W // 4, H // 4): (255, 0, 0),
    (3 * W // 4, H // 4): (0, 255, 0),
    (W // 4, 3 * H // 4): (0, 0, 255),
    (3 * W // 4, 3 * H // 4): (255, 255, 255),
}

# The transform that stores the upright picture for orientation N (the inverse of what a viewer does).
STORE = {
    1: None,
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_90,   # stored a quarter turn counter-clockwise; shown a quarter turn clockwise
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_270,
}


def upright():
    img = Image.new("RGB", (W, H))
    for (cx, cy), colour in QUADRANTS.items():
        x0, y0 = cx - W // 4, cy - H // 4
        img.paste(colour, (x0, y0, x0 + W // 2, y0 + H // 2))
    return img


def close(a, b, tol=40):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def main():
    os.makedirs(OUT, exist_ok=True)
    for n, op in STORE.items():
        stored = upright() if op is None else upright().transpose(op)
        exif = Image.Exif()
        exif[0x0112] = n
        buf = io.BytesIO()
        stored.save(buf, "JPEG", quality=95, subsampling=0, exif=exif.tobytes())
        shown = ImageOps.exif_transpose(Image.open(io.BytesIO(buf.getvalue())))
        assert shown.size == (W, H), (n, shown.size)
        for point, colour in QUADRANTS.items():
            assert close(shown.getpixel(point), colour), (n, point, shown.getpixel(point))
        with open(os.path.join(OUT, "exif_orientation_%d.jpg" % n), "wb") as f:
            f.write(buf.getvalue())
    print("wrote", len(STORE), "files to", os.path.normpath(OUT))


if __name__ == "__main__":
    main()
