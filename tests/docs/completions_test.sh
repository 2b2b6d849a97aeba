#!/bin/bash
# The bash and zsh completions driven as a user's shell drives them: an
# interactive shell on a pseudo-terminal, in a folder holding an image,
# another file and a name with a blank, each partial command line typed and
# Tab pressed once; what completion made of the line must be the expected one.
# Every option the tool's --help names in a command's usage lines must be
# completed for that command, and bash must offer no other.
#   bash tests/docs/completions_test.sh COMPLETIONS_DIR TOOL
# Status 77 (skipped) when zsh is not installed, after the bash cases.
set -u
completions=$(cd "$1" && pwd)
tool=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" && touch GENZFR.BIN other.txt "my image.bin"

# The help in English, whatever the locale the tests run in.
help_text() { LC_ALL=C "$tool" --help; }

# The options of each command in --help's usage lines (a wrapped line goes on
# with the command of the line before), and --help itself.
options_of() {
  help_text | awk -v command="$1" '
    /^$/ { exit }
    /^Usage: / || /^       quarzset / { this = ($0 ~ "quarzset " command " ") }
    this { for (i = 1; i <= NF; i++) if (match($i, /--[a-z-]+/)) print substr($i, RSTART, RLENGTH) }
  ' | sort -u
  echo --help
}
inspect_options=$(options_of inspect | sort -u)
patch_options=$(options_of patch | sort -u)
[[ $inspect_options == *--json* && $patch_options == *--output* ]] ||
  { echo "FAIL: no options read from '$tool --help'"; exit 1; }

# Line typed | the line after Tab |. Completion ends a whole word with a blank.
cases='quarzset ins|quarzset inspect |
quarzset pa|quarzset patch |
quarzset --vers|quarzset --version |
quarzset inspect GENZ|quarzset inspect GENZFR.BIN |
quarzset inspect my|quarzset inspect my\ image.bin |
quarzset inspect my\ image.bin oth|quarzset inspect my\ image.bin other.txt |
quarzset inspect GENZFR.BIN --re|quarzset inspect GENZFR.BIN --re|
quarzset patch GENZ|quarzset patch GENZFR.BIN |
quarzset patch my|quarzset patch my\ image.bin |
quarzset patch GENZFR.BIN --cry|quarzset patch GENZFR.BIN --crystal |
quarzset patch GENZFR.BIN --crystal |quarzset patch GENZFR.BIN --crystal |
quarzset patch GENZFR.BIN --dry|quarzset patch GENZFR.BIN --dry-run |
quarzset patch GENZFR.BIN --mea|quarzset patch GENZFR.BIN --measured |
quarzset patch GENZFR.BIN --res|quarzset patch GENZFR.BIN --resolution |
quarzset patch GENZFR.BIN --output other.txt --rep|quarzset patch GENZFR.BIN --output other.txt --replace |
quarzset patch GENZFR.BIN --bl|quarzset patch GENZFR.BIN --block |
quarzset patch GENZFR.BIN --backu|quarzset patch GENZFR.BIN --backup |
quarzset patch GENZFR.BIN --fo|quarzset patch GENZFR.BIN --force |
quarzset patch GENZFR.BIN --output oth|quarzset patch GENZFR.BIN --output other.txt |
quarzset patch GENZFR.BIN --output my|quarzset patch GENZFR.BIN --output my\ image.bin |'
# Each option of --help typed whole is completed as a word of its own.
for option in $inspect_options; do
  cases+=$'\n'"quarzset inspect GENZFR.BIN $option|quarzset inspect GENZFR.BIN $option |"
done
for option in $patch_options; do
  cases+=$'\n'"quarzset patch GENZFR.BIN $option|quarzset patch GENZFR.BIN $option |"
done

failures=0
report() { # shell typed expected got
  if [[ $3 == "$4" ]]; then echo "ok   $1: $2"; else echo "FAIL $1: '$2' gave '$4', expected '$3'"; failures=$((failures + 1)); fi
}

# Each description zsh shows is words of --help's row for that command or
# option (a row's lines joined; --measured is described by the row of --at
# SET --measured HZ).
help_rows=$(help_text | awk '
  /^  [a-z-]/ {
    if (row != "") print row
    label = substr($0, 3, 24); sub(/ +$/, "", label)
    row = label "\t" substr($0, 27); next
  }
  /^                          / && row != "" { row = row " " substr($0, 27); next }
  { if (row != "") print row; row = "" }
  END { if (row != "") print row }')
while IFS=$'\t' read -r name description; do
  tab=$'\t'
  row=$(grep -E -- "^([^$tab]*[ ,])?${name}([ ,][^$tab]*)?$tab" <<<"$help_rows" | head -n 1 | cut -f 2)
  if [[ -n $row && $row == *"$description"* ]]; then found=ok; else found="not in --help: ${row:-no row}"; fi
  report zsh "description of $name" ok "$found"
done < <(sed -nE -e "s/^ +'([a-z-]+):([^']*)'$/\1\t\2/p" \
                  -e "s/^ +['\"][^'\"]*(--[a-z-]+)\[([^]]*)\].*$/\1\t\2/p" "$completions/_quarzset")

# bash: one interactive shell on a pseudo-terminal (script), reading the
# completion from the file it is given; Ctrl-T (a key that starts no other
# binding) writes the line as it stands to the results and empties it for the
# next.
cat >"$folder/bashrc" <<EOF
source ${completions@Q}/quarzset.bash
written() { printf '%s|\n' "\$READLINE_LINE" >>${folder@Q}/bash-results; READLINE_LINE=; }
bind -x '"\C-t": written'
PS1=
EOF
{
  while IFS='|' read -r line _; do printf '%s\t\024' "$line"; done <<<"$cases"
  printf 'exit\n'
} >"$folder/bash-typed"
INPUTRC=/dev/null timeout 60 script -qec "bash --noprofile --rcfile ${folder@Q}/bashrc -i" /dev/null \
  <"$folder/bash-typed" >/dev/null
mapfile -t results <"$folder/bash-results" 2>/dev/null
at=0
while IFS='|' read -r line expected _; do
  report bash "$line" "$expected|" "${results[at]:-(nothing)}"
  at=$((at + 1))
done <<<"$cases"

# bash offers no option --help does not name for the command.
source "$completions/quarzset.bash"
for command in inspect patch; do
  COMP_WORDS=(quarzset "$command" GENZFR.BIN --)
  COMP_CWORD=3
  _quarzset
  offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u)
  wanted=${command}_options
  report bash "quarzset $command GENZFR.BIN --" "${!wanted//$'\n'/ }" "${offered//$'\n'/ }"
done

if ! command -v zsh >/dev/null; then
  ((failures)) && { echo "$failures failed"; exit 1; }
  echo "SKIPPED: zsh is not installed (Debian package zsh): only the bash cases ran, and passed"
  exit 77
fi
# zsh: one interactive shell on a pseudo-terminal (zpty), every line typed.
lines=()
while IFS='|' read -r line _; do lines+=("$line"); done <<<"$cases"
mapfile -t results < <(zsh -f "$here/complete_in_zsh.zsh" "$completions" "${lines[@]}")
at=0
while IFS='|' read -r line expected _; do
  report zsh "$line" "$expected|" "${results[at]-(nothing)}|"
  at=$((at + 1))
done <<<"$cases"
echo "$failures failed"
((failures == 0))
