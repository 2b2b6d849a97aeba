#!/bin/sh
# Runs a test's command; when it reports itself skipped (status 77), keeps
# what it printed in FOLDER/NAME.txt, which print_skips.cmake shows after the
# run: CTest itself shows a skipped test's output only with -V.
#   sh record_skip.sh FOLDER NAME COMMAND...
folder=$1
name=$2
shift 2
mkdir -p "$folder"
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -eq 77 ]; then
  printf '%s\n' "$output" | tail -n 3 > "$folder/$name.txt"
fi
exit "$status"
