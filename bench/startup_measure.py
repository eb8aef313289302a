"""Shared by the whole-program start-up benchmarks: start a program, time it from exec to
its page's load-finished, read its process tree's memory, end it; and run several programs
in alternation so that drift of the machine falls on all of them alike.

The clock is the wall clock in nanoseconds: KELVORIN_BENCH_T0 carries the start to
programs that report their own load (bench/window_shell/report.h), and observers outside
the program compare their own readings of the same clock with it.
"""
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WITH_DISPLAY = os.path.join(ROOT, "tests", "tools", "with-display")

sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
# The benchmarks' names for what they share with the end-to-end tests.
from program_support import (AppServer, descendants, memory_kib,  # noqa: E402,F401
                             own_folders, process_tree)


def reexec_with_display(script, args, dbus=False):
    """Runs `script` again inside with-display (with its own session bus when `dbus`)
    unless this process already is there."""
    if os.environ.get("KELVORIN_WITH_DISPLAY") != "1":
        os.execv(WITH_DISPLAY, ["with-display", *(["--dbus"] if dbus else []), sys.executable,
                                os.path.abspath(script), *args])


def end_tree(process):
    # Children first, so that none is left to be re-parented and missed.
    for pid in reversed(process_tree(process.pid)):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    process.wait()


def reported_load(process, t0_ns):
    """Waits for the program's own "LOADED <ms>" line (bench/window_shell/report.h)."""
    line = process.stdout.readline()
    if not line.startswith("LOADED "):
        raise RuntimeError(f"{process.args} did not report a load: {line!r}")
    return float(line.split()[1])


def measure_startup(command, loaded=reported_load, env=None, settle=1.0):
    """Starts `command`, waits for `loaded(process, t0_ns)` to give the milliseconds from
    exec to load-finished, then `settle` seconds later reads the summed PSS and RSS (KiB)
    of the process tree. Returns (milliseconds, pss, rss); the program is ended."""
    env = dict(os.environ if env is None else env)
    t0_ns = time.time_ns()
    env["KELVORIN_BENCH_T0"] = str(t0_ns)
    own_report = loaded is reported_load
    process = subprocess.Popen(command, stdout=subprocess.PIPE if own_report else
                               subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                               text=True, start_new_session=True)
    try:
        loaded_ms = loaded(process, t0_ns)
        time.sleep(settle)
        memory = memory_kib(process_tree(process.pid))
        pss, rss = memory.pss, memory.rss
        return loaded_ms, pss, rss
    finally:
        end_tree(process)


def program_startup(program, env=None, args=()):
    """One start of the shell's program with `env` (default: ours), to its splash page's
    load-finished, as the tracer of bench/program/phase_trace.c (built beside the program,
    preloaded) notes it. The program probes its web application before the splash page has
    loaded, so no connection of its marks the moment. The web application's address is a
    loopback listener of ours that never accepts: the kernel completes the probe's
    connection, and the page request that follows is never answered, so the splash page
    stays while memory is read."""
    tracer = os.path.join(os.path.dirname(os.path.abspath(program)), "bench", "program",
                          "kelvorin_phase_trace.so")
    if not os.path.exists(tracer):
        raise RuntimeError(f"{tracer} is missing: build the benchmarks beside the program")
    with tempfile.TemporaryDirectory(prefix="kelvorin-startup-") as folder, \
            socket.create_server(("127.0.0.1", 0), backlog=8) as listener:
        app_url = f"http://127.0.0.1:{listener.getsockname()[1]}/"
        trace = os.path.join(folder, "trace")
        env = dict(os.environ if env is None else env)
        env.update(KELVORIN_CLIENT_APP_URL=app_url, LD_PRELOAD=tracer,
                   KELVORIN_PHASE_TRACE=trace)

        def splash_loaded(process, t0_ns):
            deadline = time.monotonic() + 30.0
            while True:
                try:
                    with open(trace) as lines:
                        for line in lines:
                            what, ns, uri = line.rstrip("\n").split(" ", 2)
                            if what == "finished" and not uri.startswith(app_url):
                                return (int(ns) - t0_ns) / 1e6
                except FileNotFoundError:
                    pass
                if process.poll() is not None:
                    raise RuntimeError(f"{program} ended ({process.returncode}) before its "
                                       "splash page loaded")
                if time.monotonic() > deadline:
                    raise RuntimeError(f"{program}: no splash page load-finished in 30 s")
                time.sleep(0.005)

        return measure_startup([program, *args], loaded=splash_loaded, env=env)


def alternate(runs, n, show=None):
    """Calls each of `runs` (name -> function returning a tuple of figures) once to warm
    up libraries, caches and data folders, then n times, reversing the order every other
    round. Shows each run with `show(name, number, figures)` (default: print_startup_run).
    Returns name -> list of tuples."""
    show = show or print_startup_run
    for run in runs.values():
        run()
    results = {name: [] for name in runs}
    for round_ in range(n):
        order = list(runs) if round_ % 2 == 0 else list(reversed(runs))
        for name in order:
            figures = runs[name]()
            results[name].append(figures)
            show(name, round_ + 1, figures)
    return results


def print_startup_run(name, number, figures):
    loaded_ms, pss, rss = figures
    print(f"{name:12} run {number}: {loaded_ms:7.1f} ms  PSS {pss / 1024:6.1f} MiB"
          f"  RSS {rss / 1024:6.1f} MiB", flush=True)


def medians(results):
    return {name: tuple(statistics.median(column) for column in zip(*rows))
            for name, rows in results.items()}


def print_startup_table(medians_, n, subject, bases):
    """Prints the medians of every program and `subject`'s ratios to each of `bases`."""
    print()
    print(f"{'median of ' + str(n):22} {'exec->load-finished':>19}  {'PSS':>10}  {'RSS':>10}")
    for name, (ms, pss, rss) in medians_.items():
        print(f"{name:22} {ms:16.1f} ms  {pss / 1024:6.1f} MiB  {rss / 1024:6.1f} MiB")
    top = medians_[subject]
    for name in bases:
        base = medians_[name]
        print(f"{subject + ' / ' + name:22} {top[0] / base[0]:19.3f}  {top[1] / base[1]:10.3f}"
              f"  {top[2] / base[2]:10.3f}")
