#!/usr/bin/env python3
"""Traces of a program whose debug information is in a file of its own: a
copy of a fixture with its debug information moved into a separate file
that a debug link names (objcopy --only-keep-debug, --add-gnu-debuglink)
shows the same trace, names, files and lines, as the fixture itself, for a
raise (named in the program) and a signal (named by the namer process). A
stripped copy is named without the network: with DEBUGINFOD_URLS naming a
server that listens here, no trace connects to it.

  debug_files.py BUILD_DIR SCRATCH_DIR
"""

import os
import pathlib
import shutil
import socket
import subprocess
import sys

CASES = [("unhandled", ["empty-message"]), ("fatal", ["SIGSEGV"])]


def run(program, args, env=None):
    try:
        done = subprocess.run([str(program), *args], capture_output=True, text=True, timeout=20,
                              env={"PATH": os.environ["PATH"], **(env or {})}, check=False)
    except subprocess.TimeoutExpired:
        return "timed out (waiting on the network?)", "", ""
    return done.returncode, done.stdout, done.stderr


def objcopy(*args):
    subprocess.run(["objcopy", *map(str, args)], check=True)


def linked_copy(program, folder):
    """A copy of `program` whose debug information is in `<name>.debug` beside it."""
    folder.mkdir(parents=True, exist_ok=True)
    debug = folder / (program.name + ".debug")
    copy = folder / program.name
    objcopy("--only-keep-debug", program, debug)
    objcopy("--strip-debug", f"--add-gnu-debuglink={debug}", program, copy)
    return copy


def stripped_copy(program, folder):
    folder.mkdir(parents=True, exist_ok=True)
    copy = folder / program.name
    objcopy("--strip-all", program, copy)
    return copy


def main():
    fixtures = pathlib.Path(sys.argv[1]) / "fixtures" / "runtime"
    scratch = pathlib.Path(sys.argv[2])
    shutil.rmtree(scratch, ignore_errors=True)
    failures = []
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    server.setblocking(False)
    debuginfod = {"DEBUGINFOD_URLS": f"http://127.0.0.1:{server.getsockname()[1]}"}
    for name, args in CASES:
        expected = run(fixtures / name, args)
        if "options" not in expected[1] + expected[2]:
            failures.append(f"{name}: no trace in the fixture's own run: {expected}")
        found = run(linked_copy(fixtures / name, scratch / "linked"), args)
        if found != expected:
            failures.append(f"{name} with a debug link: {found}, expected {expected}")
        status, _, _ = run(stripped_copy(fixtures / name, scratch / "stripped"), args, debuginfod)
        if status != expected[0]:
            failures.append(f"{name} stripped: status {status}, expected {expected[0]}")
        try:
            server.accept()[0].close()
            failures.append(f"{name} stripped: the trace asked the debuginfod server")
        except BlockingIOError:
            pass
    for failure in failures:
        print(failure)
    shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
