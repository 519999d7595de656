#!/usr/bin/env bash
# Installs the harnesses we measure against from Debian's packages, only the
# ones that are missing, so a second run needs no network.
set -euo pipefail
bash "$(dirname "$0")/../scripts/install_packages.sh" doctest-dev catch2 libgtest-dev valgrind
