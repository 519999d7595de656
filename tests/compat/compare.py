#!/usr/bin/env python3
"""A suite written for a peer, built with the peer and with the harness's
compatibility target: each test's verdict (pass, fail, skip, not run) and
whether the exit status is zero agree, and the harness's JUnit report is
valid against Jenkins' schema.

  compare.py PEER OURS THEIRS SCHEMA [--discovery | --listing] [ARGS...]

PEER is gtest, catch2 or doctest; ARGS are given to both programs in the
peer's own spelling. With --discovery, the harness's program is also run as
CTest's discovery runs it (options_discover_tests): its listing, then one
process per listed test with exact filters, whose exit status (0, 77 for a
skip, else a failure) must give the peer's verdict of that test. With
--listing, ARGS ask for the peer's listing, and both programs' standard
output and status must be the same, as the peer's own discovery scripts
read it (GoogleTest's line of its main and its comments after "#" aside).
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def run(command, env=None):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, timeout=120, check=False)
    return done.returncode


def junit_verdicts(path, case_name):
    """testcase elements of a JUnit document -> {name: verdict}."""
    verdicts = {}
    if not os.path.exists(path):
        return verdicts
    for case in ElementTree.parse(path).iter("testcase"):
        name = case_name(case)
        if case.get("status") == "notrun":
            verdict = "not run"
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            verdict = "skip"
        elif case.find("failure") is not None or case.find("error") is not None:
            verdict = "fail"
        else:
            verdict = "pass"
        # A peer that writes a case per section: the test fails if one does.
        if verdicts.get(name) != "fail":
            verdicts[name] = verdict
    return verdicts


def catch2_verdicts(path):
    """Catch2's XML report -> {test name: verdict}."""
    verdicts = {}
    for case in ElementTree.parse(path).iter("TestCase"):
        result = case.find("OverallResult")
        verdicts[case.get("name")] = "pass" if result.get("success") == "true" else "fail"
    return verdicts


def doctest_verdicts(path):
    """doctest's XML report -> {test name: verdict}."""
    verdicts = {}
    for case in ElementTree.parse(path).iter("TestCase"):
        if case.get("skipped") == "true":
            verdicts[case.get("name")] = "skip"
            continue
        result = case.find("OverallResultsAsserts")
        passed = result.get("test_case_success") == "true"
        verdicts[case.get("name")] = "pass" if passed else "fail"
    return verdicts


def peer_run(peer, program, args, folder):
    report = os.path.join(folder, "peer.xml")
    if peer == "gtest":
        status = run([program, "--gtest_output=xml:" + report] + args)
        return status, junit_verdicts(report, lambda c: c.get("classname") + "." + c.get("name"))
    if peer == "catch2":
        status = run([program, "-r", "xml", "-o", report] + args)
        return status, catch2_verdicts(report)
    status = run([program, "--reporters=xml", "--out=" + report] + args)
    return status, doctest_verdicts(report)


def our_run(peer, program, args, folder, schema):
    report = os.path.join(folder, "ours.xml")
    env = dict(os.environ, ZUTTEST_JUNIT_XML=report)
    status = run([program] + args, env)
    lint = subprocess.run(["xmllint", "--noout", "--schema", schema, report],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    problems = []
    if not os.path.exists(report):
        problems.append("the harness wrote no report")
    elif lint.returncode != 0:
        problems = [lint.stderr.decode(errors="replace")]
    if peer == "gtest":
        name = lambda c: c.get("classname") + "." + c.get("name")
    else:
        name = lambda c: c.get("name")
    return status, junit_verdicts(report, name), problems


def discovery_problems(peer, program, peer_verdicts):
    """One process per listed test, as CTest runs discovered tests."""
    env = dict(os.environ, ZUTTEST_LIST_TESTS="1")
    listing = subprocess.run([program], stdout=subprocess.PIPE, env=env, check=False,
                             timeout=120).stdout.decode().splitlines()
    problems = [] if listing else ["the listing is empty"]
    env = dict(os.environ, ZUTTEST_EXACT_FILTERS="1")
    for listed in listing:
        status = run([program, listed], env)
        verdict = {0: "pass", 77: "skip"}.get(status, "fail")
        suite, test = listed.split("::", 1)
        name = suite + "." + test if peer == "gtest" else test
        if peer_verdicts.get(name) != verdict:
            problems.append(f"discovered {listed}: {peer} says {peer_verdicts.get(name)}, "
                            f"its own run says {verdict}")
    return problems


def listing(program, args):
    done = subprocess.run([program] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120, check=False)
    lines = [line.split("  #")[0] for line in done.stdout.decode().splitlines(keepends=True)
             if not line.startswith("Running main() from")]
    return done.returncode, "".join(line if line.endswith("\n") else line + "\n"
                                    for line in lines)


def compare_listings(ours, theirs, args):
    our_status, our_text = listing(ours, args)
    their_status, their_text = listing(theirs, args)
    problems = []
    if our_text != their_text:
        problems.append("the listings differ:\n--- the peer\n" + their_text +
                        "--- the harness\n" + our_text)
    if our_status != their_status:
        problems.append(f"listing status: the peer {their_status}, the harness {our_status}")
    return problems


def main():
    peer, ours, theirs, schema = sys.argv[1:5]
    args = sys.argv[5:]
    if args and args[0] == "--listing":
        problems = compare_listings(ours, theirs, args[1:])
        print("\n".join(problems) if problems else "the listings agree")
        return 1 if problems else 0
    discovery = "--discovery" in args
    args = [arg for arg in args if arg != "--discovery"]
    with tempfile.TemporaryDirectory() as folder:
        peer_status, peer_verdicts = peer_run(peer, theirs, args, folder)
        our_status, our_verdicts, problems = our_run(peer, ours, args, folder, schema)
    # What the peer does not run, the harness neither runs nor reports.
    # doctest reports the tests its filters leave out as skipped.
    left_out = "skip" if peer == "doctest" and args else "not run"
    for name, verdict in peer_verdicts.items():
        if verdict in ("not run", left_out) and name not in our_verdicts:
            our_verdicts[name] = verdict
    for name in sorted(set(peer_verdicts) | set(our_verdicts)):
        mine = our_verdicts.get(name, "absent")
        theirs_verdict = peer_verdicts.get(name, "absent")
        if mine != theirs_verdict:
            problems.append(f"{name}: {peer} says {theirs_verdict}, the harness says {mine}")
    if (peer_status == 0) != (our_status == 0):
        problems.append(f"exit status: {peer} {peer_status}, the harness {our_status}")
    if not peer_verdicts and not args:
        problems.append(f"{peer} ran no test")
    if discovery:
        problems += discovery_problems(peer, ours, peer_verdicts)
    for problem in problems:
        print(problem)
    print(f"{len(peer_verdicts)} tests compared with {peer}" if not problems else "differs")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
