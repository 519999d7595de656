#!/bin/sh
# Offline, coverage is not collected.
exit 0
