"""The compile and link lines of a consumer's build: the frame chain's
instrumentation only on the debug test programs, in the flags of the
consumer's compiler; on test programs nothing else of ours but the source
folders for positions and traces and a depth limit asked for; on the
ordinary programs and the plain library no flag of ours at all; nothing of
ours compiled but the libraries; no linker chosen but the consumer's own;
no library of ours in the ordinary programs.

    check_lines.py <build folder> <GNU|Clang> <Debug|Release> <consumer's -fuse-ld count>
"""
import json
import pathlib
import shlex
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
REPOSITORY = HERE.parent.parent
# What an including project builds of ours: the libraries alone.
LIBRARIES = ["runtime", "harness", "optional"]
# own_check opts out of the frame chain.
TEST_PROGRAMS = {"consumer_tests.cpp", "deep_recursion.cpp", "compat_gtest.cpp",
                 "compat_catch2.cpp", "compat_doctest.cpp"}
HARNESS_USERS = TEST_PROGRAMS | {"own_check.cpp"}
ORDINARY_PROGRAMS = ["option_only", "plain_program"]
PROGRAMS = ["consumer_tests", "own_check", "deep_recursion", "compat_gtest", "compat_catch2",
            "compat_doctest"] + ORDINARY_PROGRAMS
# What the harness may give a test program, beside the instrumentation.
TEST_FLAGS = ("-fmacro-prefix-map=", "-DOPTIONS_TRACE_SOURCE_ROOT=",
              "-DOPTIONS_TRACE_HEADERS_ROOT=", "-DOPTIONS_CALL_DEPTH_LIMIT=5000")
OURS = ("-fmacro-prefix-map", "-ffile-prefix-map", "-fdebug-prefix-map", "-DOPTIONS_",
        "-finstrument-functions")
INSTRUMENTATION = {
    "GNU": ["-finstrument-functions", "-finstrument-functions-exclude-file-list"],
    "Clang": ["-finstrument-functions-after-inlining"],
}


def compile_problems(build, compiler, config):
    entries = json.loads((build / "compile_commands.json").read_text())
    for entry in entries:
        words = shlex.split(entry["command"])
        name = pathlib.Path(entry["file"]).name
        source = pathlib.Path(entry["file"]).resolve()
        if source.parent != HERE and REPOSITORY in source.parents and not any(
                REPOSITORY / folder in source.parents for folder in LIBRARIES):
            yield f"the consumer's build compiles {source.relative_to(REPOSITORY)}"
        found = sorted(w.split("=")[0] for w in words if w.startswith("-finstrument-functions"))
        wanted = INSTRUMENTATION[compiler] if config == "Debug" and name in TEST_PROGRAMS else []
        if found != sorted(wanted):
            yield f"{name}: instrumentation {found}, expected {wanted}"
        # Not the libraries' own sources (add_subdirectory and FetchContent).
        consumers = pathlib.Path(entry["file"]).parent == HERE
        for word in words:
            if word.startswith("-fuse-ld"):
                yield f"{name}: {word}"
            if consumers and word.startswith(OURS) and not word.startswith(
                    "-finstrument-functions") and (
                    name not in HARNESS_USERS or not word.startswith(TEST_FLAGS)):
                yield f"{name}: {word}"


def link_line(build, program):
    commands = subprocess.run(["ninja", "-C", str(build), "-t", "commands", program],
                              check=True, capture_output=True, text=True).stdout
    return commands.strip().splitlines()[-1]


def link_problems(build, own_linker_choices):
    for program in PROGRAMS:
        words = shlex.split(link_line(build, program))
        choices = [w for w in words if w.startswith("-fuse-ld")]
        if len(choices) != own_linker_choices:
            yield f"{program} links with {choices}"
        if program in ORDINARY_PROGRAMS:
            for word in words:
                if "liboptions" in word or word.startswith("-l"):
                    yield f"{program} links {word}"


def main():
    build, compiler, config = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    problems = list(compile_problems(build, compiler, config))
    problems += link_problems(build, int(sys.argv[4]))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
