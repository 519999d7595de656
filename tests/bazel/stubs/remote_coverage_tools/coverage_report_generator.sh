#!/bin/sh
# Coverage is not collected in the offline test workspace.
exit 0
