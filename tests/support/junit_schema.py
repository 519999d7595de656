"""JUnit reports against the schema that Jenkins' xUnit plugin reads
(junit-10.xsd beside this file, MIT licensed, its notice kept), judged by
xmllint."""

import pathlib
import subprocess

SCHEMA = pathlib.Path(__file__).resolve().parent / "junit-10.xsd"


def schema_errors(path):
    """xmllint's complaints about the report at `path`; empty when valid."""
    done = subprocess.run(["xmllint", "--noout", "--schema", str(SCHEMA), str(path)],
                          capture_output=True, text=True, errors="replace", timeout=60)
    return "" if done.returncode == 0 else (done.stderr or f"xmllint status {done.returncode}")
