"""JUnit reports against the schema that Jenkins' xUnit plugin reads
(junit-10.xsd in the shared folder beside the repository), judged by xmllint."""

import pathlib
import subprocess

SCHEMA = pathlib.Path(__file__).resolve().parents[3] / "shared" / "junit-10.xsd"


def schema_errors(path):
    """xmllint's complaints about the report at `path`; empty when valid."""
    done = subprocess.run(["xmllint", "--noout", "--schema", str(SCHEMA), str(path)],
                          capture_output=True, text=True, errors="replace", timeout=60)
    return "" if done.returncode == 0 else (done.stderr or f"xmllint status {done.returncode}")
