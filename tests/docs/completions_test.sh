#!/bin/bash
# The bash and zsh completions driven as a user's shell drives them, in a
# folder holding an image and another file: each partial command line and the
# one completion it must give.
#   bash tests/docs/completions_test.sh COMPLETIONS_DIR
# Status 77 (skipped) when zsh is not installed, after the bash cases.
set -u
completions=$(cd "$1" && pwd)
here=$(dirname "$(readlink -f "$0")")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" && touch GENZFR.BIN other.txt

# Line typed | what it becomes after Tab.
cases='quarzset ins|quarzset inspect
quarzset pa|quarzset patch
quarzset --vers|quarzset --version
quarzset inspect GENZ|quarzset inspect GENZFR.BIN
quarzset inspect GENZFR.BIN --j|quarzset inspect GENZFR.BIN --json
quarzset patch GENZ|quarzset patch GENZFR.BIN
quarzset patch GENZFR.BIN --cry|quarzset patch GENZFR.BIN --crystal
quarzset patch GENZFR.BIN --dry|quarzset patch GENZFR.BIN --dry-run
quarzset patch GENZFR.BIN --mea|quarzset patch GENZFR.BIN --measured
quarzset patch GENZFR.BIN --bl|quarzset patch GENZFR.BIN --block
quarzset patch GENZFR.BIN --backu|quarzset patch GENZFR.BIN --backup
quarzset patch GENZFR.BIN --fo|quarzset patch GENZFR.BIN --force
quarzset patch GENZFR.BIN --output oth|quarzset patch GENZFR.BIN --output other.txt'

failures=0
report() { # name typed expected got
  if [[ $3 == "$4" ]]; then echo "ok   $1: $2"; else echo "FAIL $1: '$2' gave '$4', expected '$3'"; failures=$((failures + 1)); fi
}

# bash: the function complete -p names, given the words as readline splits them.
source "$completions/quarzset.bash"
registered=$(complete -p quarzset)
report bash "complete -p quarzset" "complete -o filenames -F _quarzset quarzset" "$registered"
while IFS='|' read -r typed expected; do
  read -ra COMP_WORDS <<<"$typed"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quarzset
  got="${typed% *} ${COMPREPLY[*]}"
  ((${#COMPREPLY[@]} == 1)) || got="$got (${#COMPREPLY[@]} candidates)"
  report bash "$typed" "$expected" "$got"
done <<<"$cases"
# A number's value gets no file names.
COMP_WORDS=(quarzset patch GENZFR.BIN --crystal "")
COMP_CWORD=4
_quarzset
report bash "quarzset patch GENZFR.BIN --crystal " "" "${COMPREPLY[*]}"

if ! command -v zsh >/dev/null; then
  echo "SKIPPED: zsh is not installed (Debian package zsh); the bash cases: $failures failed"
  ((failures)) && exit 1
  exit 77
fi
# zsh: an interactive shell on a pseudo-terminal, Tab pressed on each line.
while IFS='|' read -r typed expected; do
  got=$(zsh -f "$here/complete_in_zsh.zsh" "$completions" "$typed")
  report zsh "$typed" "$expected " "$got"
done <<<"$cases"
echo "$failures failed"
((failures == 0))
