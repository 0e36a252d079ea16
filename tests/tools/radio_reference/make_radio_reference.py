#!/usr/bin/python3
# Records the command frames that hamlib's rigctl (Debian libhamlib-utils) writes for a few
# settings, as an independent reference for the radio encoders. Each case runs rigctl against a
# pseudo terminal whose far end answers like a radio of that family; the frame carrying the
# setting is picked out of everything written and stored in radio_reference.txt (tab separated:
# family, hamlib model, rigctl command, frame as hex or text).
#
#   /usr/bin/python3 make_radio_reference.py > radio_reference.txt

import os
import pty
import select
import subprocess
import sys
import time
import tty

CIV_ADDRESS = 0x60


def run(args, responder, timeout=15.0):
    master, slave = pty.openpty()
    tty.setraw(slave)
    proc = subprocess.Popen(["rigctl", "-r", os.ttyname(slave)] + args,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    written, pending = b"", b""
    end = time.time() + timeout
    while time.time() < end and proc.poll() is None:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            data = os.read(master, 4096)
            written += data
            pending += data
            pending, answer = responder(pending)
            if answer:
                os.write(master, answer)
    if proc.poll() is None:
        proc.kill()
    proc.wait()
    os.close(master)
    os.close(slave)
    return written


def civ_radio(pending):
    """OK to settings, a frequency to 03, NG to what an older radio does not know."""
    out = b""
    while b"\xfd" in pending:
        i = pending.index(b"\xfd")
        frame, pending = pending[:i + 1], pending[i + 1:]
        if len(frame) < 6 or frame[0] != 0xFE:
            continue
        ad, cmd = frame[2], frame[4]
        if cmd == 0x03:
            out += bytes([0xFE, 0xFE, 0xE0, ad, 0x03, 0, 0, 0x90, 0x45, 0x01, 0xFD])
        elif cmd in (0x19, 0x1A, 0x25, 0x26) or frame[4:6] == b"\x16\x5a" or len(frame) == 6:
            out += bytes([0xFE, 0xFE, 0xE0, ad, 0xFA, 0xFD])
        else:
            out += bytes([0xFE, 0xFE, 0xE0, ad, 0xFB, 0xFD])
    return pending, out


def yaesu_radio(pending):
    out = b""
    while len(pending) >= 5:
        frame, pending = pending[:5], pending[5:]
        if frame[4] == 0x03:
            out += bytes([0x43, 0x51, 0x23, 0x46, 0x01])
        elif frame[4] == 0xBB:
            out += bytes([0x00, 0x00])
        else:
            out += bytes([0x00])
    return pending, out


def kenwood_radio(pending):
    out = b""
    while b";" in pending:
        i = pending.index(b";")
        command, pending = pending[:i + 1], pending[i + 1:]
        if command == b"ID;":
            out += b"ID019;"
        elif command in (b"FA;", b"FB;"):
            out += command[:2] + b"00145900000;"
        elif command == b"IF;":
            out += b"IF00145900000" + b" " * 5 + b"0" * 18 + b";"
    return pending, out


def civ_frames(written):
    frames, start = [], 0
    while True:
        end = written.find(b"\xfd", start)
        if end < 0:
            return frames
        frames.append(written[start:end + 1])
        start = end + 1


def pick_civ(written, body_prefix):
    found = [f for f in civ_frames(written) if f[4:4 + len(body_prefix)] == body_prefix]
    return found[-1].hex(" ").upper() if found else ""


def pick_yaesu(written, opcode):
    frames = [written[i:i + 5] for i in range(0, len(written) - 4, 5)]
    found = [f for f in frames if f[4] == opcode and f[:4] != b"\x00\x00\x00\x00"]
    return found[-1].hex(" ").upper() if found else ""


def pick_kenwood(written, prefix):
    found = [c + b";" for c in written.split(b";") if c.startswith(prefix)]
    return found[-1].decode() if found else ""


CIV_CASES = [  # IC-910
    ("F 435123456", b"\x05"),
    ("F 145900000", b"\x05"),
    ("C 885", b"\x1b\x00"),
    ("C 2541", b"\x1b\x00"),
    ("O 600000", b"\x0d"),
    ("R -", b"\x0f\x11"),
    ("R +", b"\x0f\x12"),
    ("M CW 0", b"\x06"),
    ("M USB 0", b"\x06"),
    ("M FM 0", b"\x06"),
]
YAESU_CASES = [  # FT-817, FT-847
    ("1020", "F 435123460", 0x01),
    ("1020", "F 145900000", 0x01),
    ("1001", "F 435123460", 0x01),
]
KENWOOD_CASES = [  # TS-2000
    ("C 885", b"TN"),
    ("C 670", b"TN"),
]


def main():
    lines = []
    for command, prefix in CIV_CASES:
        written = run(["-m", "3044", "-c", "0x%02X" % CIV_ADDRESS, "-s", "9600"] + command.split(), civ_radio)
        lines.append("civ\t3044\t%s\t%s" % (command, pick_civ(written, prefix)))
    for model, command, opcode in YAESU_CASES:
        written = run(["-m", model, "-s", "9600"] + command.split(), yaesu_radio)
        lines.append("yaesu\t%s\t%s\t%s" % (model, command, pick_yaesu(written, opcode)))
    for command, prefix in KENWOOD_CASES:
        written = run(["-m", "2014", "-s", "9600"] + command.split(), kenwood_radio)
        lines.append("kenwood\t2014\t%s\t%s" % (command, pick_kenwood(written, prefix)))
    for line in lines:
        print(line)
    return 0 if all(not l.endswith("\t") for l in lines) else 1


if __name__ == "__main__":
    sys.exit(main())
