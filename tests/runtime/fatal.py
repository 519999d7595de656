#!/usr/bin/env python3
"""The fatal stops, one run each: the program, its arguments, and the
expected standard error and exit status. With --frames (a build that records
call traces) the reports start with the trace of the fixture's routines;
without it the traces come from the unwinder, and the routines that must
show in them are compared. Stops on worker threads too: each trace ends at
the worker's entry routine, and two threads faulting at once, many runs,
give one report each.

  fatal.py BUILD_DIR [--frames]
"""

import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile

import golden  # the marker look-up, from tests/support
import target

FATAL = "tests/runtime/fatal.cpp"
THREADS = "tests/runtime/threads.cpp"
TWO_FAULT_RUNS = 200
NO_TRACE = "No stack traceback available\n"
HEADER = "Traceback (most recent call last)\n"
DEPTH_MESSAGE = ("Error: call depth limit reached in a debug build (2000 function calls). "
                 "You can change it with -DOPTIONS_CALL_DEPTH_LIMIT=<int> but really try to "
                 "avoid deep recursions instead.\n")

SIGNALS = [("SIGINT", "SIGINT: Interrupted by Ctrl-C.\n"),
           ("SIGSEGV", "SIGSEGV: Illegal storage access. (Attempt to read from nil?)\n"),
           ("SIGABRT", "SIGABRT: Abnormal termination.\n"),
           ("SIGFPE", "SIGFPE: Arithmetic error.\n"),
           ("SIGILL", "SIGILL: Illegal operation.\n"),
           ("SIGPIPE", "SIGPIPE: Pipe closed.\n"),
           ("SIGTERM", "SIGTERM: Terminated.\n")]


def line(location, routine):
    return location.ljust(24) + " " + routine + "\n"


def fatal_trace(at):
    """The trace of a stop inside fatal.cpp: main, runCase, and `at`."""
    def where(marker):
        return f"{FATAL}({at_line[marker]})"
    return (HEADER + line(where("main-call"), "options")
            + "".join(line(where(marker), routine) for marker, routine in at))


def depth_trace():
    inner = line(f"{FATAL}({at_line['recurse-call']})", "(anonymous namespace)::recurse")
    entry = line(f"{FATAL}({at_line['recurse-entry']})", "(anonymous namespace)::recurse")
    outer = fatal_trace([("depth-call", "(anonymous namespace)::runCase")])
    # main, runCase, then 29 + 95 of the 1999 recursive calls shown
    return outer + inner * 29 + "(1874 calls omitted) ...\n" + inner * 95 + entry


# Cases that cannot hold on some processors: case -> {processor: reason}.
NOT_ON = {
    "divide": {"aarch64": "integer division by zero does not trap on aarch64 (the result is 0)"},
    "smashed-frame": {"aarch64": "the fixture smashes the frame pointer on x86-64 only; aarch64 "
                                 "code is unwound from the stack pointer"},
}


def cases(frames):
    signal_at = [("send-call", "(anonymous namespace)::runCase"),
                 ("raise", "(anonymous namespace)::sendSignal")]
    if frames:
        for name, message in SIGNALS:
            yield ["fatal", name], fatal_trace(signal_at) + message, 1, b""
    # Not handled: the default action, a stop by the signal.
    yield ["fatal", "SIGBUS"], "", -7, b""
    yield ["fatal", "oom"], "out of memory\n", 1, b"before the allocation\n"
    # The exit's flush of standard output meets a closed pipe: one report.
    yield ["fatal", "pipe-at-exit"], NO_TRACE + SIGNALS[5][1], 1, b""
    # A static initialiser raises, before main: no routine of the program
    # is active yet.
    yield ["fatal", "", {"FATAL_EARLY_SIGNAL": "1"}], NO_TRACE + SIGNALS[0][1], 1, b""
    if frames:
        yield ["fatal", "depth"], depth_trace() + DEPTH_MESSAGE, 1, b""
        # Real faults, each with the trace of where it happened.
        segv, fpe = SIGNALS[1][1], SIGNALS[3][1]
        yield (["fatal", "null-write"], fatal_trace([("null-call", "(anonymous namespace)::runCase"),
               ("null-write", "(anonymous namespace)::writeNull")]) + segv, 1, b"")
        yield (["fatal", "divide"], fatal_trace([("divide-call", "(anonymous namespace)::runCase"),
               ("divide", "(anonymous namespace)::divideByZero")]) + fpe, 1, b"")
        # A stack that cannot be walked: the report without its trace.
        yield ["fatal", "smashed-frame"], NO_TRACE + segv, 1, b""

def release_cases(frames):
    """Faults in an optimised program without the frame chain: the trace
    comes from the unwinder, main outermost; the routines that inlining may
    fold away are not required."""
    if not frames:
        for name, message in SIGNALS:
            yield ["fatal", name], ["options"], False, message
    segv = SIGNALS[1][1]
    if not frames:
        yield ["fatal", "null-write"], ["options"], False, segv
        yield ["fatal", "divide"], ["options"], False, SIGNALS[3][1]
    # Deeper than a trace shows, where no optimiser inlines the recursion
    # into itself; the stack ends before the depth limit.
    yield ["fatal", "stack-overflow"], ["options", "overflowStack"], True if frames else None, segv
    yield ["crash_release", "null"], ["options"], False, segv
    yield ["crash_release", "overflow"], ["options", "overflowStack"], True, segv


def thread_cases(frames):
    """Stops on a worker: the case, the routines its trace shows outermost
    first (in a build with the frame chain, each at its marked line), and
    the message. A raise's trace has no header: it is the exception's."""
    def unhandled(text):
        return f"Error: unhandled exception: {text}\n"
    yield "raise", [("raise-call", "work"), ("raise", "raiseIndex")], False, unhandled(
        "index 5 not in 0 .. 1 [IndexDefect]")
    yield "throw", [("throw-call", "work"), ("throw", "throwForeign")], False, unhandled(
        "thrown on a worker [std::runtime_error]")
    segv = SIGNALS[1][1]
    yield "null-write", [("null-call", "work"), ("null-write", "writeNull")], True, segv
    yield "two-faults", [("together-call", "faultTogether"), ("null-write", "writeNull")], True, segv
    # Every worker has an alternate signal stack, with the frame chain or without.
    yield "overflow", [("overflow-call", "work"), (None, "overflowStack")], True, segv


def thread_failure(stderr, shown, header, message, frames):
    """What is wrong with a worker's report, or None."""
    lines = stderr.splitlines(keepends=True)
    if header != (lines[:1] == [HEADER]) or lines[-1:] != [message]:
        return "not a trace followed by the message"
    trace = [text for text in lines[1 if header else 0:-1] if "calls omitted" not in text]
    names = [golden.routine_of(text.encode()).decode().rstrip("\n") for text in trace]
    expected = ["(anonymous namespace)::" + routine for _, routine in shown]
    if frames:
        located = [f"{THREADS}({thread_line[marker]})" for marker, _ in shown if marker]
        if [text.split(" ", 1)[0] for text in trace[:len(located)]] != located:
            return f"lines {trace[:len(located)]} are not at {located}"
        names = names[:1] + names[-1:] if len(names) > len(expected) else names
        return None if names == expected else f"routines {names}, not {expected}"
    # Inlining may fold the inner routines into the entry.
    return None if names and names[0] == expected[0] else f"outermost of {names} not {expected[0]}"


def thread_failures(build_dir, frames, pool):
    failed = 0
    for case, shown, header, message in thread_cases(frames):
        runs = TWO_FAULT_RUNS if case == "two-faults" else 1
        for stdout, stderr, status in pool.map(lambda args: run(build_dir, args),
                                               [["threads", case]] * runs):
            problem = thread_failure(stderr, shown, header, message, frames)
            if problem or status != 1 or stdout:
                failed += 1
                print(f"threads {case}: {problem or 'status or output'}; status {status}\n{stderr}")
                break
    return failed


def stripped_thread_failures(build_dir, pool):
    """A worker's trace in a stripped copy of the program: its frames, as
    many as the program's own, each as module and offset; none of the
    runtime's, which start the thread."""
    failed = 0
    # An overflow's depth depends on where the stack starts: no count to compare.
    cases = [case for case, _, _, _ in thread_cases(False) if case not in ("two-faults", "overflow")]
    with tempfile.TemporaryDirectory() as folder:
        stripped = pathlib.Path(folder) / "threads"
        subprocess.run(["strip", "--strip-all", "-o", str(stripped),
                        str(build_dir / "fixtures" / "runtime" / "threads")], check=True)
        runs = pool.map(lambda args: (run(build_dir, args), run(build_dir, args, stripped)),
                        [["threads", case] for case in cases])
        def frames(stderr):
            return [text for text in stderr.splitlines() if text.startswith("threads ")]
        for case, ((_, named, _), (stdout, stderr, status)) in zip(cases, runs):
            shown = frames(stderr)
            if (status != 1 or stdout or not shown or len(shown) != len(frames(named))
                    or not all(re.fullmatch(r"threads +0x[0-9a-f]+", text) for text in shown)):
                failed += 1
                print(f"stripped threads {case}: status {status}\n{stderr}\nnamed:\n{named}")
    return failed


def release_failure(stderr, required, omits, message):
    lines = stderr.splitlines(keepends=True)
    if len(lines) < 3 or lines[0] != HEADER or lines[-1] != message:
        return "not a trace followed by the message"
    trace = [text.rstrip("\n") for text in lines[1:-1] if "calls omitted" not in text]
    names = [golden.routine_of(text.encode()).decode() for text in trace]
    if names[0] != required[0] or not all(any(n.endswith(r) for n in names) for r in required):
        return f"routines {names[:3]}... lack {required}"
    if omits is not None and omits != any("calls omitted" in text for text in lines):
        return "omission line expected" if omits else "unexpected omission line"
    return None


def main():
    build_dir = pathlib.Path(sys.argv[1])
    frames = "--frames" in sys.argv[2:]
    global at_line, thread_line
    at_line = {name: number for name, (_, number) in golden.markers([FATAL]).items()}
    thread_line = {name: number for name, (_, number) in golden.markers([THREADS]).items()}
    failed = 0
    processor = target.processor(build_dir)

    def runnable(cases):
        for case in cases:
            if case[0][1] in NOT_ON and processor in NOT_ON[case[0][1]]:
                target.skipped(" ".join(case[0]), NOT_ON[case[0][1]][processor])
            else:
                yield case

    with concurrent.futures.ThreadPoolExecutor(parallel_runs(build_dir)) as pool:
        exact = list(runnable(cases(frames)))
        for (args, stderr, status, stdout), actual in zip(
                exact, pool.map(lambda case: run(build_dir, case[0]), exact)):
            if actual != (stdout, stderr, status):
                failed += 1
                print(f"{' '.join(map(str, args))}: expected {(stdout, stderr, status)!r}\n"
                      f"{' ' * len(' '.join(map(str, args)))}  actual   {actual!r}")
        required_only = list(runnable(release_cases(frames)))
        for (args, required, omits, message), (stdout, stderr, status) in zip(
                required_only, pool.map(lambda case: run(build_dir, case[0]), required_only)):
            problem = release_failure(stderr, required, omits, message)
            if problem or status != 1 or stdout:
                failed += 1
                print(f"{' '.join(args)}: {problem or 'status or output'}; status {status}\n"
                      f"{stderr}")
        failed += thread_failures(build_dir, frames, pool)
        failed += stack_failures(build_dir)
        if not frames and not target.emulated(build_dir):
            failed += stripped_thread_failures(build_dir, pool)
    return 1 if failed else 0


STACK_USED = re.compile(r"^alternate stack used: (\d+) of (\d+) bytes$", re.M)


def stack_failures(build_dir):
    """The reports that run deepest on the alternate signal stack (a fault,
    with the naming process started, and a stack overflow) use at most half
    of it: the rest is room for a larger signal frame of another processor,
    or code of another compiler."""
    failed = 0
    for case in ("null-write", "stack-overflow"):
        _, stderr, status = run(build_dir, ["fatal", case, {"FATAL_MEASURE_STACK": "1"}])
        used = STACK_USED.search(stderr)
        print(f"{case}: {used.group(0) if used else 'no figure'}")
        if status != 1 or not used or 2 * int(used.group(1)) > int(used.group(2)):
            failed += 1
            print(f"{case}: the report does not fit half of the alternate stack\n{stderr}")
    return failed


def parallel_runs(build_dir):
    """Under an emulator a case takes seconds: a few at a time where cores
    are plenty, one at a time where they are few, so that each naming
    process keeps within the handler's time limit."""
    if not target.emulated(build_dir):
        return 1
    return max(1, min(6, len(os.sched_getaffinity(0)) // 3))


# A trace line of a report that no process could name: module and offset.
UNNAMED_LINE = re.compile(r"^/\S+ 0x[0-9a-f]+$", re.M)


def run(build_dir, args, program=None):
    """Runs a case: the program, its argument and, perhaps, its environment;
    the fixture of that name unless another `program` is given. Under an
    emulator, where naming a deep trace takes most of the time the handler
    gives it, a report left unnamed is run once more, and said so."""
    program = program or build_dir / "fixtures" / "runtime" / args[0]
    env = {"PATH": "/usr/bin:/bin", **(args[2] if len(args) > 2 else {})}
    for attempt in (1, 2):
        done = subprocess.run(target.command(build_dir, program, args[1]), capture_output=True,
                              timeout=60, stdin=subprocess.DEVNULL, env=env)
        stderr = target.without_emulator_messages(build_dir, done.stderr)
        stderr = stderr.decode(errors="backslashreplace")
        if attempt == 2 or not target.emulated(build_dir) or not UNNAMED_LINE.search(stderr):
            break
        print(f"{' '.join(args[:2])}: the trace was not named in time under the emulator; "
              "run again")
    return done.stdout, stderr, done.returncode


if __name__ == "__main__":
    sys.exit(main())
