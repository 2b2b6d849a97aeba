#!/bin/sh
# Runs a test's command; when it reports itself skipped (status 77), keeps
# its reason in FOLDER/NAME.txt, which print_skips.cmake shows after the run:
# CTest itself shows a skipped test's output only with -V. The reason is what
# follows "SKIPPED: " on the lines the test printed (the last lines when none
# says so).
#   sh record_skip.sh FOLDER NAME COMMAND...
folder=$1
name=$2
shift 2
mkdir -p "$folder"
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -eq 77 ]; then
  reason=$(printf '%s\n' "$output" | sed -n 's/^SKIPPED: //p')
  [ -n "$reason" ] || reason=$(printf '%s\n' "$output" | tail -n 3)
  printf '%s\n' "$reason" > "$folder/$name.txt"
fi
exit "$status"
