#!/bin/sh
# Runs one of the document tests with node; status 77 (skipped, with the
# reason) when node is not installed.
#   sh tests/docs/run_node.sh SCRIPT ARGUMENT...
if ! command -v node >/dev/null 2>&1; then
  echo "SKIPPED: node is not installed (Debian package nodejs)"
  exit 77
fi
exec node "$@"
