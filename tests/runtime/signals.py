#!/usr/bin/env python3
"""Signals that come from outside or come again: each run ends with one
report and status 1, and nothing hangs.

- the self-check program writing to a pipe whose reader is gone, plain (the
  first line meets it) and coloured (the write at the exit meets it);
- a program writing in a loop, interrupted by a burst of SIGINTs, then
  SIGPIPEs, while it writes and while it reports;
- a program interrupted once while it allocates, prints or raises, many
  times each (in parallel, bounded in time): every report names its
  routines;
- a program whose file is gone when the signal comes, so that no process
  can name its trace, and one whose naming process hangs, crashes or
  prints what is no trace (also when told so after 1,100 other variables):
  each frame shows as module and offset.

The many interrupted runs are made with --frames (a build with the frame
chain): every trace line must name a routine of the fixture.

  signals.py BUILD_DIR [--frames] [--runs N]
"""

import concurrent.futures
import re
import shutil
import tempfile

import os
import pathlib
import signal
import subprocess
import sys
import time

import target

TIMEOUT = 30
INTERRUPTED = b"SIGINT: Interrupted by Ctrl-C.\n"
PIPE_CLOSED = b"SIGPIPE: Pipe closed.\n"


def closed_pipe_run(program, env):
    """Runs `program` (a command) with standard output a pipe that nobody reads."""
    reader, writer = os.pipe()
    os.close(reader)
    done = subprocess.run(program, stdout=writer, stderr=subprocess.PIPE, timeout=TIMEOUT,
                          env={"PATH": "/usr/bin:/bin", **env})
    os.close(writer)
    return done.returncode, done.stderr


def burst_run(program, burst):
    """Interrupts a writing program with each signal of `burst`, quickly."""
    process = subprocess.Popen([*program, "write-forever"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env={"PATH": "/usr/bin:/bin"})
    process.stdout.read(4096)  # it is writing now
    for number in burst:
        try:
            process.send_signal(number)
        except ProcessLookupError:
            break
        time.sleep(0.001)
    process.stdout.read()
    stderr = process.stderr.read()
    return process.wait(TIMEOUT), stderr


# A trace line that names nothing: a module and an offset.
UNNAMED = re.compile(rb"^.+ 0x[0-9a-f]+$", re.M)
NAMED_LINE = re.compile(rb"^tests/runtime/fatal\.cpp\(\d+\) +\S", re.M)
# A signal may land in a routine of the C or C++ library that has no symbol
# (the C++ runtime's clean-up of a caught exception): module and offset is
# then the truth, as it is for gdb.
SYSTEM_LIBRARY = re.compile(rb"^lib[^ /]*\.so[.0-9]* 0x[0-9a-f]+$")


def interrupt_when_busy(command, env=None):
    """Starts `command`, waits until it says it is busy, sends SIGINT."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL,
                               env={"PATH": "/usr/bin:/bin", **(env or {})})
    process.stdout.readline()
    return process


def finish(process):
    stderr = process.stderr.read()
    process.stdout.read()
    return process.wait(TIMEOUT), stderr


def stress_failure(fatal, mode):
    """One interrupted run of `mode`; what is wrong with its report, if anything."""
    process = interrupt_when_busy([*fatal, mode])
    process.send_signal(signal.SIGINT)
    status, stderr = finish(process)
    if status != 1 or not one_report(stderr, INTERRUPTED):
        return f"{mode}: status {status}, stderr {stderr[-300:]!r}"
    if any(not SYSTEM_LIBRARY.match(line) for line in UNNAMED.findall(stderr)) \
            or not NAMED_LINE.search(stderr):
        return f"{mode}: trace not named: {stderr[-300:]!r}"
    return None


def stress(fatal, runs):
    cases = [mode for mode in ("malloc-forever", "printf-forever", "raise-forever")
             for _ in range(runs)]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        found = [problem for problem in pool.map(lambda m: stress_failure(fatal, m), cases)
                 if problem]
    return found[:5]


def unnamed_failure(case, status, stderr):
    """What is wrong with a report that should name its frames as module and offset."""
    lines = stderr.splitlines(keepends=True)
    frames = lines[1:-1]
    if (status != 1 or not lines or lines[0] != b"Traceback (most recent call last)\n"
            or lines[-1] != INTERRUPTED or not frames
            or not all(UNNAMED.match(line.rstrip(b"\n")) for line in frames)):
        return f"{case}: status {status}, stderr {stderr[-400:]!r}"
    return None


def gone_program_failure(build, fatal):
    """The program's file is removed before the signal: no namer can start."""
    with tempfile.TemporaryDirectory() as folder:
        copy = pathlib.Path(folder) / "fatal"
        shutil.copy(fatal, copy)
        process = interrupt_when_busy(target.command(build, copy, "malloc-forever"))
        copy.unlink()
        process.send_signal(signal.SIGINT)
        status, stderr = finish(process)
    return unnamed_failure("program gone", status, stderr)


def faulty_namer_failures(build, fatal, module):
    """The process that names the trace hangs, crashes or prints no trace;
    and it crashes when told so after more variables than a fixed table
    holds (the namer gets the environment whole)."""
    failures = []
    many = {f"FILLER_{i}": "x" for i in range(1100)}
    cases = [(fault, {"LD_PRELOAD": module, "NAMER_FAULT": fault})
             for fault in ("hang", "crash", "garbage")]
    cases.append(("crash after 1,100 variables",
                  {**many, "LD_PRELOAD": module, "NAMER_FAULT": "crash"}))
    for name, env in cases:
        process = interrupt_when_busy([*fatal, "malloc-forever"], target.environment(build, env))
        process.send_signal(signal.SIGINT)
        status, stderr = finish(process)
        failures.append(unnamed_failure(f"namer {name}", status, stderr))
    return [failure for failure in failures if failure]


def one_report(stderr, message):
    return stderr.endswith(message) and stderr.count(b"SIG") == 1


def main():
    build = pathlib.Path(sys.argv[1])
    options = target.command(build, build / "options")
    fatal_path = build / "fixtures" / "runtime" / "fatal"
    fatal = target.command(build, fatal_path)
    failures = []
    for env in ({}, {"ZUTTEST_COLOR": "always"}):
        status, stderr = closed_pipe_run(options, env)
        if status != 1 or not one_report(stderr, PIPE_CLOSED):
            failures.append(f"closed pipe {env}: status {status}, stderr {stderr!r}")
    bursts = [("SIGINT x20", [signal.SIGINT] * 20, INTERRUPTED),
              ("SIGINT then SIGPIPE x10", [signal.SIGINT] + [signal.SIGPIPE] * 10, INTERRUPTED)]
    for name, burst, message in bursts:
        status, stderr = burst_run(fatal, burst)
        if status != 1 or not one_report(stderr, message):
            failures.append(f"{name}: status {status}, stderr {stderr[-300:]!r}")
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 200
    # Debug builds: there every report must be named. (From the unwinder
    # alone a signal inside the unwinder itself may find no way out to main.)
    if "--frames" in sys.argv[2:]:
        failures += stress(fatal, runs)
    failures += [problem for problem in [gone_program_failure(build, fatal_path)] if problem]
    failures += faulty_namer_failures(build, fatal,
                                      str(build / "fixtures" / "runtime" / "namer_fault.so"))
    print("\n".join(failures) or "one report and status 1 each, named")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
