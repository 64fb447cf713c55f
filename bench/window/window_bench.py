#!/usr/bin/env python3
"""The client in a real window under Xvfb, measured from outside.

Builds the benchmark story (bench/window/story) into a copy of the packaged
assets, starts the real storyserver on loopback with a fresh database and an
account, starts a private Xvfb, and runs the client with --skip-intro and
--autoplay. The client logs when it starts typing a line and when the line is
typed; between those marks the process's CPU time (utime + stime from
/proc/PID/stat, so a busy machine does not inflate it), the presents it
counted and its resident memory are read. Each figure is the median of the
runs. Prints a table; --json writes the figures too.

Before the reading runs, each run also starts the client on an account of
its own without --autoplay, so that it stays on the main menu: once to log
in (and see a first login's letter), then again with the login kept, as a
reader's usual start. Once that menu has stood MENU_SETTLE seconds, its CPU
time and the frames it presents are read over MENU_SPAN seconds (SIGUSR1
makes the client log its present count). --menu measures only the menu.

With --startup only the start is measured: each run starts the client with
--trace-startup and ends it at the first line, and the table gives the
median time since launch of each step of the start (--again: a second start
on the same data folder, the login kept, as a reader's usual start).

Phases of the story, each a 275-character line typed at 50 ms a character and
then waited on in automatic reading (0.7 s per ten characters):
  stage  a background and two breathing characters
  empty  narration on an empty stage (nothing animates but the next arrow)
  rain   the two characters in the rain
"""
import argparse
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")

# What the client logs (stderr, info level).
TYPING = re.compile(r"打字开始：(\S+)")
TYPED = re.compile(r"打字完毕：(\S+)")
PRESENTS = re.compile(r"画面统计：presents=(\d+)")
TRACE = re.compile(r"启动计时 \+([0-9.]+) ms：(.+)$")
# A margin inside each phase so its edges (the line's first frames, the next
# node's load) are not counted.
EDGE = 0.5
# The main menu: how long it stands before it is measured (its buttons'
# entrance, the music's start), and how long it is measured.
MENU_SETTLE = 3.0
MENU_SPAN = 8.0
# The client prints this on stdout when the menu shows the novel's buttons.
MENU_SHOWN = re.compile(r"【小说】")
# How far into a profiled phase recording starts (seconds).
PROFILE_DELAY = 2.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # fields[0] is the state (field 3): utime is field 14, stime 15.
    return (int(fields[11]) + int(fields[12])) / TICKS


def smaps_by_kind(pid):
    """Resident memory (MiB) of the process by what its mappings hold."""
    kinds = {}
    current = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if not parts[0].endswith(":") or "-" in parts[0]:
                path = parts[5] if len(parts) > 5 else ""
                name = os.path.basename(path)
                if path == "[heap]":
                    current = "heap (pictures, glyph atlases, audio, rigs…)"
                elif path.startswith("[stack"):
                    current = "main stack"
                elif path == "":
                    current = "anonymous (large pictures, thread stacks, arenas)"
                elif re.search(r"(dri|gallium|LLVM|libGL|libEGL|glapi|libdrm|swrast|mesa)", path):
                    current = "GL driver"
                elif re.search(r"(avcodec|avformat|avutil|swscale|swresample|x264|x265|dav1d|vpx|aom|codec2|svt)", name):
                    current = "video libraries (FFmpeg)"
                elif re.search(r"\.(ttf|otf|ttc)$", name):
                    current = "font files"
                elif name.startswith("detective"):
                    current = "the program"
                elif ".so" in name:
                    current = "other libraries"
                elif path.startswith("/dev/shm") or "SYSV" in path or path.startswith("/memfd"):
                    current = "shared memory (the window's pixels)"
                else:
                    current = "other files"
                continue
            if parts[0] == "Rss:" and current:
                kinds[current] = kinds.get(current, 0) + int(parts[1]) / 1024
    return kinds


def status_of(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            k, _, v = line.partition(":")
            out[k] = v.strip()
    return out


def rss_mib(pid):
    return int(status_of(pid)["VmRSS"].split()[0]) / 1024


def threads(pid):
    return int(status_of(pid)["Threads"])


class Xvfb:
    def __init__(self, size):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        num = b""
        with os.fdopen(r, "rb") as f:
            while not num.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    break
                num += c
        self.display = ":" + num.decode().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Setup:
    """The benchmark story, its server and an account, in a temporary folder."""

    def __init__(self, build, story):
        self.dir = tempfile.mkdtemp(prefix="windowbench-")
        self.build = build
        self.assets = os.path.join(self.dir, "assets")
        shutil.copytree(os.path.join(build, "assets"), self.assets)
        server_story = os.path.join(self.dir, "story-server")
        subprocess.run([os.path.join(build, "tools/storyc/storyc"), "build", story, self.assets, "--server", server_story,
                        "--settings", os.path.join(build, "settings.json")], check=True, stdout=subprocess.DEVNULL)
        port = free_port()
        url = f"http://127.0.0.1:{port}"
        with open(os.path.join(build, "server-settings.json")) as f:
            server = json.load(f)
        server["listen"] = f"127.0.0.1:{port}"
        server["publicurl"] = url
        self.server_settings = os.path.join(self.dir, "server-settings.json")
        with open(self.server_settings, "w") as f:
            json.dump(server, f)
        with open(os.path.join(build, "settings.json")) as f:
            client = json.load(f)
        client["bootstrapHost"] = url + server.get("resourcepath", "/res")
        client["versionCheckUrls"] = [url] * len(client.get("versionCheckUrls", [1]))
        self.client_settings = os.path.join(self.dir, "settings.json")
        with open(self.client_settings, "w") as f:
            json.dump(client, f)
        os.chmod(self.client_settings, 0o600)
        os.chmod(self.server_settings, 0o600)
        storyserver = os.path.join(build, "server/storyserver")
        db = os.path.join(self.dir, "server.db")
        password = "bench-" + os.urandom(6).hex()
        subprocess.run([storyserver, "adduser", "reader", "--settings", self.server_settings, "--db", db],
                       input=password + "\n", text=True, check=True, stdout=subprocess.DEVNULL)
        self.account = os.path.join(self.dir, "account.txt")
        with open(self.account, "w") as f:
            f.write(f"account: reader\npassword: {password}\n")
        self.storyserver, self.db = storyserver, db
        os.makedirs(os.path.join(self.dir, "res"), exist_ok=True)
        self.server_log = open(os.path.join(self.dir, "server.log"), "w")
        self.server = subprocess.Popen([storyserver, "--settings", self.server_settings, "--story", server_story, "--db", db,
                                        "--resources", os.path.join(self.dir, "res")],
                                       stdout=self.server_log, stderr=subprocess.STDOUT)
        for _ in range(600):
            with open(self.server_log.name) as f:
                if "listening on" in f.read():
                    break
            if self.server.poll() is not None:
                raise RuntimeError("the story server did not start")
            time.sleep(0.1)

    def account_for(self, run_index):
        """An account of its own for each run: the server keeps where a reader
        stopped, so a second run on the first account would start at the
        story's last line (the rain) instead of its first."""
        if run_index == 0:
            return self.account
        name = f"reader{run_index}"
        password = "bench-" + os.urandom(6).hex()
        subprocess.run([self.storyserver, "adduser", name, "--settings", self.server_settings, "--db", self.db],
                       input=password + "\n", text=True, check=True, stdout=subprocess.DEVNULL)
        path = os.path.join(self.dir, f"account{run_index}.txt")
        with open(path, "w") as f:
            f.write(f"account: {name}\npassword: {password}\n")
        os.chmod(path, 0o600)
        return path

    def stop(self, keep):
        self.server.terminate()
        self.server.wait()
        self.server_log.close()
        if not keep:
            shutil.rmtree(self.dir, ignore_errors=True)


# The marks in order: each phase's typing starts, then its line is typed.
MARKS = ["stage-typing", "stage-wait", "empty-typing", "empty-wait", "rain-typing", "rain-wait"]


def final_typed(evs):
    """Whether the last node's last page is typed: its typing marks are all matched."""
    last = [e for e in evs if e[1] in ("typing", "typed")]
    node, first = last[-1][2], last[0][2]
    # Every node holds the same line, so the last has as many pages as the first.
    pages = sum(1 for e in last if e[2] == first and e[1] == "typing")
    ends = sum(1 for e in last if e[2] == node and e[1] == "typed")
    return last[-1][1] == "typed" and ends == pages


def run_client(setup, display, size, drawing, run_index, extra, profile=None):
    data = os.path.join(setup.dir, f"data{run_index}")
    os.makedirs(data, exist_ok=True)
    w, h = size.split("x")
    args = [os.path.join(setup.build, "app/detective"), "--assets-dir", setup.assets, "--settings", setup.client_settings,
            "--data-dir", data, "--window", size, "--skip-intro", "--autoplay", "--account-file", setup.account_for(run_index),
            "--log-level", "info"] + extra
    env = dict(os.environ, DISPLAY=display, DS_WINDOW_DRAWING=drawing, SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    start = time.monotonic()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
    events = []  # (monotonic time, kind, name, cpu seconds, rss MiB, threads)
    lock = threading.Lock()
    log_lines = []

    def reader():
        out = open(os.path.join(data, "stderr.log"), "w")
        for line in proc.stderr:
            now = time.monotonic()
            out.write(line)
            log_lines.append(line)
            for kind, pattern in (("typing", TYPING), ("typed", TYPED), ("presents", PRESENTS)):
                m = pattern.search(line)
                if m:
                    try:
                        sample = (now, kind, m.group(1), cpu_seconds(proc.pid), rss_mib(proc.pid), threads(proc.pid))
                    except (FileNotFoundError, ProcessLookupError):
                        continue
                    with lock:
                        events.append(sample)

    t = threading.Thread(target=reader, daemon=True)
    t.start()
    phases = {}
    first_line = None
    deadline_polls = 0
    # Each phase: typing → typed (typing), typed → next typing (waiting).
    samples = {}

    memory = {}

    def sample_now():
        return time.monotonic(), cpu_seconds(proc.pid), rss_mib(proc.pid), threads(proc.pid)

    started_profile = set()
    # A generous cap on a busy machine: three phases of ~35 s each.
    while proc.poll() is None and deadline_polls < 3000:
        time.sleep(0.1)
        deadline_polls += 1
        with lock:
            evs = list(events)
        kinds = [e[1] for e in evs]
        if profile and profile[0] not in started_profile:
            # A phase starts at its node's first mark of that kind: a long
            # line goes over pages, so a node may have several of each.
            marks = [e for e in evs if e[1] in ("typing", "typed")]
            order = []
            for e in marks:
                if e[2] not in order:
                    order.append(e[2])
            which = MARKS.index(profile[0])
            node = order[which // 2] if len(order) > which // 2 else None
            kind = "typing" if which % 2 == 0 else "typed"
            if node is not None and any(e[2] == node and e[1] == kind for e in marks):
                started_profile.add(profile[0])
                out = os.path.join(setup.dir, f"perf-{profile[0]}-{run_index}.data")
                # Recording starts a little inside the phase, past its first frames;
                # call graphs from DWARF, as the program keeps no frame pointers.
                subprocess.Popen(["perf", "record", "--call-graph", "dwarf,16384", "-D", str(int(PROFILE_DELAY * 1000)), "-o", out, "-p", str(proc.pid), "--", "sleep", str(profile[1] + PROFILE_DELAY)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                print("profiling into", out)
        if not memory and "typed" in kinds:
            try:
                memory.update(smaps_by_kind(proc.pid))
                by_file = {}
                cur = None
                with open(f"/proc/{proc.pid}/smaps") as f:
                    for line in f:
                        parts = line.split()
                        if parts and "-" in parts[0] and not parts[0].endswith(":"):
                            cur = parts[5] if len(parts) > 5 else "[anon]"
                        elif parts and parts[0] == "Rss:":
                            by_file[cur] = by_file.get(cur, 0) + int(parts[1])
                with open(os.path.join(data, "resident-by-mapping.txt"), "w") as out:
                    for k, v in sorted(by_file.items(), key=lambda kv: -kv[1]):
                        out.write(f"{v / 1024:8.1f} MiB  {k}\n")
            except (FileNotFoundError, ProcessLookupError):
                pass
        if first_line is None and "typing" in kinds:
            first_line = evs[kinds.index("typing")][0] - start
        # Inside a waiting span, sample the middle with our own clock.
        typed = [e for e in evs if e[1] == "typed"]
        nodes_seen = {e[2] for e in evs if e[1] == "typed"}
        if len(nodes_seen) >= 3 and final_typed(evs):
            # The last line is typed: measure its wait, then stop.
            break
    # The last phase's wait: sample a fixed span after it was typed.
    with lock:
        evs = list(events)
    result = {"first_line": first_line, "phases": {}, "memory": memory}
    typing = [e for e in evs if e[1] == "typing"]
    typed = [e for e in evs if e[1] == "typed"]
    # The final wait is sampled here (nothing follows it but the ending).
    if len({e[2] for e in typed}) >= 3 and proc.poll() is None:
        time.sleep(EDGE)
        a = sample_now()
        time.sleep(6)
        b = sample_now()
        last_wait = (a, b)
    else:
        last_wait = None
    present_marks = [e for e in evs if e[1] == "presents"]
    try:
        os.kill(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    t.join(timeout=5)
    # Spans between marks, by node: typing (a page's typing start to its
    # end) and waiting (a page's end to the next typing start). A long line
    # goes over pages, so a node may have several of each.
    marks = [e for e in evs if e[1] in ("typing", "typed")]
    nodes = []
    for e in marks:
        if e[2] not in nodes:
            nodes.append(e[2])
    spans = {}
    for a, b in zip(marks, marks[1:]):
        kind = "typing" if a[1] == "typing" else "wait"
        spans.setdefault((a[2], kind), []).append((a, b))
    pres_at = [e for e in evs if e[1] == "presents"]

    def presents_between(t0, t1):
        inside = [int(e[2]) for e in pres_at if t0 - 0.05 <= e[0] <= t1 + 0.05]
        return inside[-1] - inside[0] if len(inside) >= 2 else None

    for i, name in enumerate(["stage", "empty", "rain"]):
        if i >= len(nodes):
            break
        ph = {"pages": len(spans.get((nodes[i], "typing"), []))}
        for kind in ("typing", "wait"):
            parts = spans.get((nodes[i], kind), [])
            if kind == "wait" and i == len(nodes) - 1 and last_wait:
                a, b = last_wait
                parts = parts + [((a[0], "", "", a[1], a[2], a[3]), (b[0], "", "", b[1], b[2], b[3]))]
            took = sum(b[0] - a[0] for a, b in parts)
            if took > 1:
                ph[kind + "_cpu"] = 100 * sum(b[3] - a[3] for a, b in parts) / took
                counted = [presents_between(a[0], b[0]) for a, b in parts if a[1]]
                counted = [c for c in counted if c is not None]
                spent = sum(b[0] - a[0] for a, b in parts if a[1])
                if counted and spent > 1:
                    ph[kind + "_presents"] = sum(counted) / spent
            if parts:
                ph[kind + "_rss"] = parts[-1][1][4]
                ph["threads"] = parts[-1][1][5]
        result["phases"][name] = ph
    result["marks"] = [(e[0] - start, e[1], e[2]) for e in evs]
    result["log_tail"] = log_lines[-20:]
    return result


def run_menu(setup, display, size, drawing, run_index, profile=False):
    """The main menu standing: {"cpu": % of a core, "presents": per second}, or None.

    The client starts twice on a data folder of its own: the first start logs
    in and is ended once the menu shows (the letter of a first login is shown
    then, and the question whether to send reading statistics is not asked at
    all), the second is a reader's usual start, the login kept, and is measured.
    """
    data = os.path.join(setup.dir, f"menu{run_index}")
    os.makedirs(data, exist_ok=True)
    account = setup.account_for(100 + run_index)
    settings = os.path.join(setup.dir, "settings-menu.json")
    with open(setup.client_settings) as f:
        client = json.load(f)
    client.setdefault("analytics", {})["offerUpload"] = False
    with open(settings, "w") as f:
        json.dump(client, f)
    os.chmod(settings, 0o600)
    args = [os.path.join(setup.build, "app/detective"), "--assets-dir", setup.assets, "--settings", settings,
            "--data-dir", data, "--window", size, "--skip-intro", "--account-file", account, "--log-level", "info"]
    env = dict(os.environ, DISPLAY=display, DS_WINDOW_DRAWING=drawing, SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    result = None
    for attempt in ("first start", "measured"):
        proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
        shown = threading.Event()
        counts = []  # (monotonic time, presents, cpu seconds)
        lock = threading.Lock()

        def read_stdout():
            for line in proc.stdout:
                if MENU_SHOWN.search(line):
                    shown.set()

        def read_stderr(name):
            with open(os.path.join(data, f"stderr-{name.replace(' ', '-')}.log"), "w") as out:
                for line in proc.stderr:
                    now = time.monotonic()
                    out.write(line)
                    m = PRESENTS.search(line)
                    if m:
                        try:
                            cpu = cpu_seconds(proc.pid)
                        except (FileNotFoundError, ProcessLookupError):
                            continue
                        with lock:
                            counts.append((now, int(m.group(1)), cpu))

        readers = [threading.Thread(target=read_stdout, daemon=True), threading.Thread(target=read_stderr, args=(attempt,), daemon=True)]
        for t in readers:
            t.start()

        def ask(n):
            proc.send_signal(signal.SIGUSR1)
            # A frame comes at least every 50 ms on a standing screen; a generous cap for a busy machine.
            for _ in range(1000):
                with lock:
                    if len(counts) >= n:
                        return True
                if proc.poll() is not None:
                    return False
                time.sleep(0.01)
            return False

        try:
            # A generous cap on a busy machine: the start and the login.
            if not shown.wait(timeout=120) or proc.poll() is not None:
                break
            if attempt == "first start":
                # Long enough for the login to be written down.
                time.sleep(1.0)
                continue
            time.sleep(MENU_SETTLE)
            perf = None
            if profile:
                out = os.path.join(setup.dir, f"perf-menu-{run_index}.data")
                perf = subprocess.Popen(["perf", "record", "--call-graph", "dwarf,16384", "-o", out, "-p", str(proc.pid), "--",
                                         "sleep", str(MENU_SPAN)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                print("profiling into", out)
            if ask(1):
                time.sleep(MENU_SPAN)
                if ask(2):
                    (t0, p0, c0), (t1, p1, c1) = counts[0], counts[1]
                    result = {"cpu": 100 * (c1 - c0) / (t1 - t0), "presents": (p1 - p0) / (t1 - t0)}
            if perf:
                perf.wait()
        finally:
            try:
                proc.terminate()
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            for t in readers:
                t.join(timeout=5)
    return result


def run_startup(setup, display, size, drawing, run_index, again):
    """One start to the first line; (seconds from launch to the first line, {step: ms since launch})."""
    data = os.path.join(setup.dir, f"start{run_index}")
    os.makedirs(data, exist_ok=True)
    args = [os.path.join(setup.build, "app/detective"), "--assets-dir", setup.assets, "--settings", setup.client_settings,
            "--data-dir", data, "--window", size, "--skip-intro", "--autoplay", "--account-file", setup.account,
            "--log-level", "info", "--trace-startup"]
    env = dict(os.environ, DISPLAY=display, DS_WINDOW_DRAWING=drawing, SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    result = None
    for attempt in range(2 if again else 1):
        start = time.monotonic()
        proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
        steps, first = {}, None
        with open(os.path.join(data, f"stderr{attempt}.log"), "w") as out:
            for line in proc.stderr:
                out.write(line)
                m = TRACE.search(line.rstrip("\n"))
                if m and m.group(2) not in steps:
                    steps[m.group(2)] = float(m.group(1))
                if TYPING.search(line):
                    first = time.monotonic() - start
                    break
        proc.terminate()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        result = (first, steps)
    return result


def startup_main(args, setup, xvfb):
    runs = [run_startup(setup, xvfb.display, args.size, args.drawing, i, args.again) for i in range(args.runs)]
    firsts = [r[0] for r in runs if r[0] is not None]
    # Steps every run reached before its first line (a request sent at about
    # that time is in some runs only).
    order = [n for n in runs[0][1] if all(n in r[1] for r in runs)] if runs else []
    order.sort(key=lambda n: statistics.median([r[1][n] for r in runs if n in r[1]]))
    print(f"start-up: {args.size}, drawing {args.drawing}, {'second start (login kept)' if args.again else 'first start'}, "
          f"median of {len(runs)} runs, load {os.getloadavg()[0]:.1f}")
    print(f"{'step':40}  {'ms since launch':>15}  {'step took':>9}")
    last = 0.0
    for name in order:
        v = statistics.median([r[1][name] for r in runs if name in r[1]])
        print(f"{name:40}  {v:15.1f}  {v - last:9.1f}")
        last = v
    first = statistics.median(firsts) if firsts else None
    print(f"{'launch → first line, from outside (s)':40}  {'-' if first is None else f'{first:15.2f}'}  goal ≤ 0.3")
    print("runs (s):", " ".join(f"{v:.3f}" for v in firsts))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"first_line_s": first, "runs_s": firsts,
                       "steps_ms": {n: statistics.median([r[1][n] for r in runs if n in r[1]]) for n in order}}, f, indent=1, ensure_ascii=False)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--drawing", default="auto", choices=["auto", "software", "gpu"])
    ap.add_argument("--json", help="write the figures to this file")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder (logs, data)")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--profile", choices=MARKS, help="record 8 s of this phase (from 2 s into it) with perf into the kept folder")
    ap.add_argument("--startup", action="store_true", help="measure only the start, step by step, up to the first line")
    ap.add_argument("--again", action="store_true", help="with --startup: a second start on the same data folder (login kept)")
    ap.add_argument("--menu", action="store_true", help="measure only the main menu standing after a login")
    ap.add_argument("--profile-menu", action="store_true", help="record the menu's measured span with perf into the kept folder")
    args = ap.parse_args()

    setup = Setup(args.build, os.path.join(HERE, "story"))
    xvfb = Xvfb(args.size)
    if args.startup:
        try:
            startup_main(args, setup, xvfb)
        finally:
            xvfb.stop()
            setup.stop(args.keep)
        return
    runs = []
    menus = []
    try:
        for i in range(args.runs):
            if args.profile_menu:
                args.keep = True
            menus.append(run_menu(setup, xvfb.display, args.size, args.drawing, i, args.profile_menu))
            if menus[-1] is None:
                sys.stderr.write(f"window bench: run {i} measured no main menu\n")
            if args.menu:
                continue
            profile = None
            if args.profile:
                profile = (args.profile, 8)
                args.keep = True
            r = run_client(setup, xvfb.display, args.size, args.drawing, i, [], profile)
            runs.append(r)
            if args.verbose:
                print(json.dumps({k: v for k, v in r.items() if k != "log_tail"}, ensure_ascii=False, indent=1))
            if not r["phases"]:
                sys.stderr.write("window bench: a run read no line; its log ends with:\n" + "".join(r["log_tail"]))
    finally:
        xvfb.stop()
        setup.stop(args.keep)
        if args.keep:
            print("kept", setup.dir)

    def med(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else None

    def fig(v, fmt):
        return "-" if v is None else fmt.format(v)

    table = []
    menu_cpu = med([m["cpu"] for m in menus if m])
    menu_presents = med([m["presents"] for m in menus if m])
    if args.menu:
        print(f"main menu standing: {args.size}, drawing {args.drawing}, median of {len(menus)} runs")
        print(f"  CPU (% of a core)   {fig(menu_cpu, '{:.1f}')}")
        print(f"  presents per second {fig(menu_presents, '{:.1f}')}")
        print("runs:", " ".join(f"{m['cpu']:.1f}%/{m['presents']:.1f}" if m else "-" for m in menus))
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"menu": {"cpu": menu_cpu, "presents": menu_presents}}, f, indent=1)
        return
    first = med([r["first_line"] for r in runs])
    table.append(("launch → first line (s)", fig(first, "{:.2f}"), "≤ 0.3"))
    goals = {"stage": ("≤ 5", "≤ 3"), "empty": ("", "≤ 0.5"), "rain": ("", "")}
    figures = {"first_line_s": first}
    for name in ["stage", "empty", "rain"]:
        ph = [r["phases"].get(name, {}) for r in runs]
        tc = med([p.get("typing_cpu") for p in ph])
        wc = med([p.get("wait_cpu") for p in ph])
        rss = med([p.get("wait_rss") for p in ph])
        th = med([p.get("threads") for p in ph])
        figures[name] = {"typing_cpu": tc, "wait_cpu": wc, "rss_mib": rss, "threads": th}
        table.append((f"{name}: CPU typing (% of a core)", fig(tc, "{:.1f}"), goals[name][0]))
        table.append((f"{name}: CPU on the typed line (% of a core)", fig(wc, "{:.1f}"), goals[name][1]))
        table.append((f"{name}: resident memory (MiB)", fig(rss, "{:.0f}"), "≤ 80" if name == "stage" else ""))
        table.append((f"{name}: threads", fig(th, "{:.0f}"), ""))
    for name in ["stage", "empty", "rain"]:
        ph = [r["phases"].get(name, {}) for r in runs]
        for kind, label in (("typing", "typing"), ("wait", "on the typed line")):
            v = med([p.get(kind + "_presents") for p in ph])
            figures[name][kind + "_presents"] = v
            table.append((f"{name}: presents per second, {label}", fig(v, "{:.1f}"), ""))
        figures[name]["pages"] = med([p.get("pages") for p in ph])
    figures["menu"] = {"cpu": menu_cpu, "presents": menu_presents}
    table.append(("main menu standing: CPU (% of a core)", fig(menu_cpu, "{:.1f}"), ""))
    table.append(("main menu standing: presents per second", fig(menu_presents, "{:.1f}"), ""))
    kinds = sorted({k for r in runs for k in r.get("memory", {})})
    figures["memory_by_kind"] = {}
    for k in kinds:
        v = med([r["memory"].get(k) for r in runs if r.get("memory")])
        figures["memory_by_kind"][k] = v
        table.append((f"resident, {k} (MiB)", fig(v, "{:.1f}"), ""))
    width = max(len(t[0]) for t in table)
    print(f"window benchmark: {args.size}, drawing {args.drawing}, median of {len(runs)} runs")
    print(f"{'figure'.ljust(width)}  {'measured':>9}  goal")
    for name, value, goal in table:
        print(f"{name.ljust(width)}  {value:>9}  {goal}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
