#!/usr/bin/env python3
"""Signals that come from outside or come again: each run ends with one
report and status 1, and nothing hangs.

- the self-check program writing to a pipe whose reader is gone, plain (the
  first line meets it) and coloured (the write at the exit meets it);
- a program writing in a loop, interrupted by a burst of SIGINTs, then
  SIGPIPEs, while it writes and while it reports.

  signals.py BUILD_DIR
"""

import os
import pathlib
import signal
import subprocess
import sys
import time

TIMEOUT = 30
INTERRUPTED = b"SIGINT: Interrupted by Ctrl-C.\n"
PIPE_CLOSED = b"SIGPIPE: Pipe closed.\n"


def closed_pipe_run(program, env):
    """Runs `program` with standard output a pipe that nobody reads."""
    reader, writer = os.pipe()
    os.close(reader)
    done = subprocess.run([program], stdout=writer, stderr=subprocess.PIPE, timeout=TIMEOUT,
                          env={"PATH": "/usr/bin:/bin", **env})
    os.close(writer)
    return done.returncode, done.stderr


def burst_run(program, burst):
    """Interrupts a writing program with each signal of `burst`, quickly."""
    process = subprocess.Popen([program, "write-forever"], stdout=subprocess.PIPE,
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


def one_report(stderr, message):
    return stderr.endswith(message) and stderr.count(b"SIG") == 1


def main():
    build = pathlib.Path(sys.argv[1])
    options = str(build / "options")
    fatal = str(build / "fixtures" / "runtime" / "fatal")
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
    print("\n".join(failures) or "one report and status 1 each")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
