#!/usr/bin/env python3
"""A test that does not finish is no pass. The fixture's test "ends::act"
exits, crashes, hangs until it is killed, or throws odd exceptions; for each,
the exit status, the line on standard error, and the JUnit report (a path, a
folder, and a process per test as CTest runs one; valid against the schema)
agree that it did not pass, and the results around it are kept. Then what
lands where: two processes with one folder, and report paths that are no
regular file.

  unfinished.py BUILD_DIR
"""

import os
import pathlib
import signal
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import golden
from junit_schema import schema_errors
import target

PROGRAM = "fixtures/unfinished"
UNFINISHED = "Error: the test ends::act did not finish"

# case -> (standard error holds, how "act" shows in the report, "after" ran)
CASES = {
    "fail-then-exit": (UNFINISHED + ": exit(0) was called\n", ["failure", "error"], False),
    "exit": (UNFINISHED + ": exit(0) was called\n", ["error"], False),
    "exit-3": (UNFINISHED + ": exit(3) was called\n", ["error"], False),
    "quick_exit": (UNFINISHED + ": quick_exit was called\n", ["error"], False),
    "crash": ("SIGSEGV: Illegal storage access. (Attempt to read from nil?)\n" + UNFINISHED + "\n",
              ["error"], False),
    "terminate": (UNFINISHED + "\n", ["error"], False),
    "null-what": ("", ["error"], True),
    "text-form-raises": ("", ["error"], True),
    "require-in-worker": ("", ["failure", "failure"], True),
    "skip-in-worker": ("", ["failure"], True),
}
# What the console says for the odd exceptions and the worker's skip.
CONSOLE = {
    "null-what": "Unhandled exception: (what() returned a null pointer) "
                 "[(anonymous namespace)::NullWhat]",
    "text-form-raises": "Unhandled exception: (what() returned a null pointer) "
                        "[(anonymous namespace)::NullWhat]",
    "skip-in-worker": 'unittest::skip("from a worker") was refused: only the test\'s own thread '
                      "can end it",
}


def environment(case, report, exact=False):
    env = {"PATH": "/usr/bin:/bin", "UNFINISHED_CASE": case, "ZUTTEST_JUNIT_XML": str(report)}
    if exact:
        env["ZUTTEST_EXACT_FILTERS"] = ""
    return env


def start(build_dir, env, args=()):
    return subprocess.Popen(target.command(build_dir, pathlib.Path(build_dir) / PROGRAM, *args),
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def killed(build_dir, env, signal_number, args=()):
    """A run of the hanging test, sent the signal once it hangs."""
    process = start(build_dir, env, args)
    process.stderr.readline()  # "hanging"
    process.send_signal(signal_number)
    out, err = process.communicate(timeout=golden.TIMEOUT)
    return out, err, process.returncode


def cases_of(path, problems, row):
    """{(suite, test): [child tags]} of a valid report, else None."""
    if not path.is_file():
        problems.append(f"{row}: no report at {path}")
        return None
    errors = schema_errors(path)
    if errors:
        problems.append(f"{row}: not valid against the schema: {errors}")
        return None
    root = ElementTree.parse(path).getroot()
    return {(s.get("name"), c.get("name")): [e.tag for e in c]
            for s in root.iter("testsuite") for c in s.iter("testcase")}


def expected_cases(shows, after):
    cases = {("ends", "before"): [], ("ends", "act"): shows}
    if after:
        cases[("ends", "after")] = []
    return cases


def check_case(build_dir, folder, case, problems):
    says, shows, after = CASES[case]
    for form in ("path", "folder"):
        report = folder / form / case / ("" if form == "folder" else "report.xml")
        report_arg = f"{report}/" if form == "folder" else str(report)
        out, err, status = golden.run(
            {"program": PROGRAM, "env": environment(case, report_arg)}, build_dir)
        if status != 1 or (says and says not in err.decode()):
            problems.append(f"{case} ({form}): status {status}, stderr {err.decode()!r}")
        if case in CONSOLE and CONSOLE[case] not in out.decode():
            problems.append(f"{case} ({form}): console {out.decode()!r}")
        path = report if form == "path" else report / "unfinished.xml"
        found = cases_of(path, problems, f"{case} ({form})")
        if found is not None and found != expected_cases(shows, after):
            problems.append(f"{case} ({form}): {found}")


def check_killed(build_dir, folder, problems):
    """SIGTERM and SIGINT are stops like the others; SIGKILL and _exit cannot
    be caught, but the report a process per test writes first holds its test
    as not finished."""
    for name, number in (("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT)):
        report = folder / f"{name}.xml"
        _, err, status = killed(build_dir, environment("hang", report), number)
        found = cases_of(report, problems, name)
        if status != 1 or UNFINISHED.encode() not in err or \
                found != expected_cases(["error"], False):
            problems.append(f"{name}: status {status}, {found}, stderr {err!r}")
    runs = [("SIGKILL", lambda env: killed(build_dir, env, signal.SIGKILL, ["ends::act"])),
            ("_exit", lambda env: golden.run({"program": PROGRAM, "env": env,
                                              "args": ["ends::act"]}, build_dir))]
    for name, run in runs:
        report = folder / f"{name}-per-test.xml"
        case = "hang" if name == "SIGKILL" else "_exit"
        run(environment(case, report, exact=True))
        found = cases_of(report, problems, name)
        if found != {("ends", "act"): ["error"]}:
            problems.append(f"{name}, a process per test: {found}")
        elif "did not finish" not in report.read_text():
            problems.append(f"{name}: {report.read_text()}")


def check_premature_exit_file(build_dir, folder, problems):
    """Bazel's TEST_PREMATURE_EXIT_FILE stays after an early end alone."""
    for case, stays in (("", False), ("_exit", True), ("exit", True)):
        marker = folder / f"premature-{case}"
        env = {"PATH": "/usr/bin:/bin", "UNFINISHED_CASE": case,
               "TEST_PREMATURE_EXIT_FILE": str(marker)}
        golden.run({"program": PROGRAM, "env": env}, build_dir)
        if marker.exists() != stays:
            problems.append(f"TEST_PREMATURE_EXIT_FILE after {case or 'a whole run'}: "
                            f"{'there' if marker.exists() else 'gone'}")


def check_shared_folder(build_dir, folder, problems):
    """Processes of one program in one folder, with other filters or the same
    ones side by side, each keep a report of their own."""
    reports = folder / "shared"
    env = environment("", f"{reports}/")
    env["ZUTTEST_OUTPUT_LVL"] = "PRINT_NONE"
    hung = start(build_dir, {**env, "UNFINISHED_CASE": "hang"}, ["ends::*"])
    hung.stderr.readline()
    # While the first one holds its name, the same filters get the next one.
    for args in (["ends::*"], ["ends::before"], ["ends::after"]):
        golden.run({"program": PROGRAM, "env": env, "args": args}, build_dir)
    hung.send_signal(signal.SIGTERM)
    hung.communicate(timeout=golden.TIMEOUT)
    names = sorted(p.name for p in reports.iterdir())
    expected = ["unfinished.ends%3A%3A%2A.2.xml", "unfinished.ends%3A%3A%2A.xml",
                "unfinished.ends%3A%3Aafter.xml", "unfinished.ends%3A%3Abefore.xml"]
    if names != expected:
        problems.append(f"shared folder: {names}")
    for name in names:
        cases_of(reports / name, problems, f"shared folder {name}")


def check_paths(build_dir, folder, problems):
    """A report path that is no regular file is written through; an empty
    one is an error like an unwritable one."""
    target_file = folder / "target.xml"
    link = folder / "link.xml"
    link.symlink_to(target_file)
    fifo = folder / "fifo.xml"
    os.mkfifo(fifo)
    reader = subprocess.Popen(["cat", str(fifo)], stdout=subprocess.PIPE)
    for path in (link, fifo, pathlib.Path("/dev/null")):
        _, err, status = golden.run({"program": PROGRAM, "env": environment("", path)}, build_dir)
        if status != 0 or err:
            problems.append(f"{path}: status {status}, stderr {err!r}")
    through_fifo = reader.communicate(timeout=golden.TIMEOUT)[0]
    if not link.is_symlink() or cases_of(target_file, problems, "through a link") is None:
        problems.append("a link: not written through")
    if b"</testsuites>" not in through_fifo or not stat.S_ISFIFO(os.lstat(fifo).st_mode):
        problems.append(f"a pipe: {through_fifo!r}")
    if not stat.S_ISCHR(os.stat("/dev/null").st_mode):
        problems.append("/dev/null is no device any more")
    _, err, status = golden.run({"program": PROGRAM, "env": environment("", "")}, build_dir)
    if (status, err) != (1, b"Error: cannot write the JUnit report: its path is empty\n"):
        problems.append(f"an empty path: status {status}, stderr {err!r}")
    leftovers = [p.name for p in folder.iterdir() if p.name.endswith(".tmp")]
    if leftovers:
        problems.append(f"temporary files left: {leftovers}")


def main():
    build_dir = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        for case in CASES:
            check_case(build_dir, folder, case, problems)
        check_killed(build_dir, folder, problems)
        check_premature_exit_file(build_dir, folder, problems)
        check_shared_folder(build_dir, folder, problems)
        check_paths(build_dir, folder, problems)
    print("\n".join(problems) or "no unfinished run reads green")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
