#!/usr/bin/python3
"""Peak memory and start-up step times of the main program, with the 2D map tab and with the globe tab.

Starts the built program under a private X server and session bus in a temporary home, once with each
map tab selected in its stored settings, lets it run, reads its peak resident set (VmHWM) and whether
the OpenGL stack was loaded, ends it, and reads from its debug log the start-up steps' times and how
long the scene library's set-up (the OpenGL context) held the main thread.

    bench/startup_memory.py [--binary build/bin/zelmora] [--seconds 20] [--runs 1] [--tab 0|1]
                            [--mappings] [--wrap heaptrack] [--keep-log FILE]
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

STEP = re.compile(r"start-up: (.+?) took (\d+) ms")
STAMP = re.compile(r"^\d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d\.\d+) ")


def library_setup_ms(log):
    """Milliseconds from the scene library's set-up to the next log line (the OpenGL context's making)."""
    lines = log.splitlines()
    for i, line in enumerate(lines):
        if "Quesa3DViewDelegate:assureQD3DInit" not in line:
            continue
        for later in lines[i + 1:]:
            a, b = STAMP.match(line), STAMP.match(later)
            if a and b:
                seconds = lambda m: int(m[1]) * 3600 + int(m[2]) * 60 + float(m[3])
                return round((seconds(b) - seconds(a)) * 1000)
    return None
GL_LIBRARIES = ("libLLVM", "swrast_dri", "libGLX_mesa", "libgallium")


def find_program(binary, home):
    """The program's process: started from this binary with this home."""
    real = os.path.realpath(binary)
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.path.realpath(f"/proc/{pid}/exe") != real:
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if f"HOME={home}".encode() in env:
            return int(pid)
    return None


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def largest_mappings(pid, count):
    """Resident KiB by mapped file (anonymous memory as one entry), the largest first."""
    sizes = {}
    name = "[anon]"
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = head[5] if len(head) > 5 else "[anon]"
            elif head[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(head[1])
    return sorted(sizes.items(), key=lambda kv: -kv[1])[:count]


def gl_loaded(pid):
    with open(f"/proc/{pid}/maps") as f:
        text = f.read()
    return sorted({name for name in GL_LIBRARIES if name in text})


def write_settings(home, tab):
    folder = os.path.join(home, ".config", "brambleworks")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "com.brambleworks.Zelmora.conf"), "w") as f:
        f.write(f"[General]\nmap2D_3D_tab={tab}\n")


def debug_log_text(home):
    folder = os.path.join(home, ".local", "state", "brambleworks", "Zelmora", "debug_log_files")
    text = ""
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), errors="replace") as f:
            text += f.read()
    return text


def run_once(binary, tab, seconds, wrapper=(), keep=None):
    with tempfile.TemporaryDirectory(prefix="zm_bench_") as home:
        env = dict(os.environ)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": home + "/.config",
            "XDG_DATA_HOME": home + "/.local/share",
            "XDG_STATE_HOME": home + "/.local/state",
            "XDG_CACHE_HOME": home + "/.cache",
            "XDG_RUNTIME_DIR": home + "/run",
            "XDG_DOCUMENTS_DIR": home + "/Documents",
        })
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"):
            os.makedirs(env[key], exist_ok=True)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        write_settings(home, tab)
        outer = subprocess.Popen(
            ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", "dbus-run-session", "--", *wrapper, binary],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        pid = None
        deadline = time.monotonic() + 30
        while pid is None and time.monotonic() < deadline and outer.poll() is None:
            time.sleep(0.1)
            pid = find_program(binary, home)
        result = {"tab": tab, "hwm": 0, "rss": 0, "gl": [], "steps": {}}
        if pid is None:
            os.killpg(outer.pid, signal.SIGTERM)
            outer.wait()
            raise RuntimeError("the program did not start")
        time.sleep(seconds)
        try:
            result["hwm"] = status_kib(pid, "VmHWM")
            result["rss"] = status_kib(pid, "VmRSS")
            result["gl"] = gl_loaded(pid)
            result["maps"] = largest_mappings(pid, 12)
        except OSError:
            pass
        os.kill(pid, signal.SIGTERM)
        try:
            outer.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(outer.pid, signal.SIGKILL)
            outer.wait()
        log = debug_log_text(home)
        for name, ms in STEP.findall(log):
            result["steps"][name] = int(ms)
        result["setup"] = library_setup_ms(log)
        if keep:
            with open(keep, "w") as f:
                f.write(log)
        return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--binary", default=os.path.join(root, "build", "bin", "zelmora"))
    parser.add_argument("--seconds", type=float, default=20.0, help="how long each run lasts after the start")
    parser.add_argument("--runs", type=int, default=1, help="runs per tab; the largest figures are shown")
    parser.add_argument("--tab", type=int, choices=(0, 1), help="only this tab (0 the 2D map, 1 the globe)")
    parser.add_argument("--wrap", default="", help="a command to run the program under, e.g. heaptrack")
    parser.add_argument("--mappings", action="store_true", help="show the largest resident mappings")
    parser.add_argument("--keep-log", help="copy the last run's debug log to this file")
    args = parser.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"no program at {args.binary}; build the zelmora target first")
    for tab, title in ((0, "2D map"), (1, "globe")):
        if args.tab is not None and tab != args.tab:
            continue
        worst = None
        for _ in range(args.runs):
            r = run_once(args.binary, tab, args.seconds, args.wrap.split(), args.keep_log)
            if worst is None:
                worst = r
            else:
                worst["hwm"] = max(worst["hwm"], r["hwm"])
                worst["rss"] = max(worst["rss"], r["rss"])
                worst["gl"] = sorted(set(worst["gl"]) | set(r["gl"]))
                for k, v in r["steps"].items():
                    worst["steps"][k] = max(worst["steps"].get(k, 0), v)
        steps = worst["steps"]
        longest = max(steps.items(), key=lambda kv: kv[1]) if steps else ("-", 0)
        print(f"{title:7s} peak RSS {worst['hwm'] / 1024:6.1f} MiB (at the end {worst['rss'] / 1024:6.1f} MiB)   "
              f"OpenGL stack: {', '.join(worst['gl']) or 'not loaded'}")
        print(f"        start-up steps (ms): " + ", ".join(f"{k} {v}" for k, v in steps.items()))
        print(f"        longest step: {longest[0]} {longest[1]} ms")
        setup = worst.get("setup")
        print("        scene library set-up: " + (f"{setup} ms on the main thread, outside the steps"
                                                    if setup is not None else "not done"))
        if args.mappings:
            for name, kib in worst.get("maps", []):
                print(f"          {kib / 1024:6.1f} MiB  {name}")


if __name__ == "__main__":
    main()
