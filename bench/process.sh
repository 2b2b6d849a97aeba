#!/usr/bin/env bash
# Whole-process comparison: the static quarzset binary on a typical accepted
# patch (answers 125000000 and GENZFR.BIN from a file, output to a file, a
# fresh copy of a 64-byte image before every run) beside a static C program
# that only exits; the ratio of their times, and the resident memory of the
# dialogue and of each command beside it.
#
# Time. hyperfine runs, without a shell, five commands in each round:
#   T  redirect -c 'quarzset <answers >out'
#   F  redirect -c 'exit_only <answers >out'
#   E  exit_only
#   I  redirect -c 'quarzset inspect GENZFR.BIN >out'
#   P  redirect -c 'quarzset patch GENZFR.BIN --crystal 125000000 --dry-run >out'
# redirect (bench/redirect.c) is a static program that only opens the two
# files and execs; T - F is what quarzset costs beyond exit_only, launcher and
# redirection cancelling out, so quarzset's whole process takes E + (T - F)
# and the ratio is (E + T - F) / E, from the medians of the round; the same for
# I and P. The commands beside the dialogue are (E + I - F) / (E + T - F) and
# (E + P - F) / (E + T - F). Rounds are short and rotate the order of the
# commands, so that a drift of the machine weighs on all of them alike; every
# ratio is formed within its round, and the figure judged is the median over
# the rounds, printed with the lowest and highest round.
#
# Environment. In the same rounds, T, F and I run again under an environment
# of 20 variables and under one of 2,000 (none of them "87", so the tool walks
# them all), each set in its own hyperfine run, the two in rotating order. The
# tool's own cost under an environment is T - F (I - F) with that
# environment; the ratio judged is the cost with 2,000 over the cost with 20.
#
# Instructions. Where valgrind is installed, the instructions of one run of
# each (callgrind's count, the same from run to run) under each environment,
# and the tool's own beyond exit_only's: the environment's weight without the
# machine's noise.
#
# Memory. The resident set at the exit of exit_only, the dialogue and each
# command (inspect, inspect --json, patch --dry-run, a patch in place, patch
# --output, inspect of the image as Intel HEX, made by objcopy), counted
# from the page tables (/proc/PID/smaps) while strace holds the process at
# its exit_group, part by part (the binary's header, code, the commands' code
# apart, constants, data, the zeroed data, heap, stack), with the kernel's
# peak (VmHWM) beside it; each the largest of three runs. Each is judged
# above exit_only's. GNU time's maximum resident set of the dialogue is shown
# too: it comes from the kernel's per-CPU RSS counters, read without their
# per-CPU parts, and swings by tens of KiB between identical runs.
#
# Usage: bench/process.sh [BUILD_DIR] [RUNS] [ROUNDS]
#   BUILD_DIR  a build with -DQUARZSET_BENCH=ON (default build-bench), holding
#              quarzset, bench/exit_only and bench/redirect
#   RUNS       timed runs of each command per round (default 30)
#   ROUNDS     rounds (default 45; about half a minute in all)
# Needs hyperfine, jq, strace, GNU time (/usr/bin/time) and objcopy. Prints
# each figure beside its budget; the exit status is 0 whatever the figures (1
# only when the tool does not patch the image as it should, or a command
# measured fails).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-30}
rounds=${3:-45}
tool=$(realpath "$build/quarzset")
floor=$(realpath "$build/bench/exit_only")
launcher=$(realpath "$build/bench/redirect")
time_budget=1.25
beside_dialogue_budget=1.0
environment_budget=1.1
rss_budget_kib=64

# A RAM file system where there is one: the tool flushes the image to its
# medium before the listing, and on a disk that flush is the disk's time
# (about 0.3 ms on ext4 here), not the tool's. QUARZSET_BENCH_DIR overrides.
work=$(mktemp -d -p "${QUARZSET_BENCH_DIR:-/dev/shm}" 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '125000000\r\nGENZFR.BIN\r\n' >answers
firmware='\x02\x00\x30\xff\x0d\x0a\x1a\x00\x75\x81\x5f\x12\x00\x40\xe4\xf5\x90\xa3\x0d\x0d\x0a\x0a\xff\xfe\x00\x01\x80\x7f'
old_block='\x00\xff\x33\x33\x33\x33\x05\x1e\xb8\x52\x00\x83\x12\x6f\x00\x0d\x1b\x71\x00\x01\x4f\x8b\x00\x00\x21\x8e\x00\x00\x03\x5b\x00\x00\x00\x56\xff\x00'
new_block='\x00\xff\x14\x7a\xe1\x48\x02\x0c\x49\xba\x00\x34\x6d\xc6\x00\x05\x3e\x2d\x00\x00\x86\x38\x00\x00\x0d\x6c\x00\x00\x01\x58\x00\x00\x00\x22\xff\x00'
printf '%b' "$firmware$old_block" >original.bin
printf '%b' "$firmware$new_block" >patched.bin
# Before every timed run: a fresh image, and no output file left by the last.
printf 'cp original.bin GENZFR.BIN\nrm -f out\n' >prepare

# What is timed is a real patch, through the launcher as in the rounds.
cp original.bin GENZFR.BIN
status=0
"$launcher" -c "$tool <answers >out" || status=$?
if ((status != 0)) || ! cmp -s GENZFR.BIN patched.bin || ! tail -c 8 out | cmp -s - <(printf '# 2ZFR\r\n'); then
  echo "process.sh: quarzset did not patch the image (status $status)" >&2
  exit 1
fi

# Two environments of plain variables, one "NAME=value" a line.
for count in 20 2000; do
  for ((each = 0; each < count; ++each)); do printf 'BENCH_VARIABLE_%04d=value_%04d\n' "$each" "$each"; done >"environment$count"
done
# hyperfine under an environment of exactly the variables of file $1.
with_environment() {
  local file=$1
  shift
  local -a variables
  mapfile -t variables <"$file"
  env -i "${variables[@]}" "$(command -v hyperfine)" "$@"
}
# The median of a list of numbers, and its lowest and highest.
median_of() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread_of() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { print low " to " high }'; }

echo "== time: hyperfine, $rounds rounds of $runs runs of each command, a fresh image before every run"
commands=(-n T "$launcher -c '$tool <answers >out'" -n F "$launcher -c '$floor <answers >out'" -n E "$floor"
          -n I "$launcher -c '$tool inspect GENZFR.BIN >out'"
          -n P "$launcher -c '$tool patch GENZFR.BIN --crystal 125000000 --dry-run >out'")
environment_commands=(-n T "$launcher -c '$tool <answers >out'" -n F "$launcher -c '$floor <answers >out'"
                      -n I "$launcher -c '$tool inspect GENZFR.BIN >out'")
lines=()
environment_lines=()
hyperfine_options=(-N --style none --warmup 3 --runs "$runs" --prepare "/bin/sh prepare")
for ((round = 0; round < rounds; ++round)); do
  # Rotate the commands (each is three words: -n, NAME, the command).
  shift_by=$((round % 5 * 3))
  order=("${commands[@]:shift_by}" "${commands[@]:0:shift_by}")
  if ! hyperfine "${hyperfine_options[@]}" --export-json "round$round.json" "${order[@]}" >hyperfine.log 2>&1; then
    cat hyperfine.log >&2
    exit 1
  fi
  lines+=("$(jq -r '[.results[] | {(.command): (.median * 1e6)}] | add | "\(.T) \(.F) \(.E) \(.I) \(.P)"' "round$round.json")")
  shift_by=$((round % 3 * 3))
  order=("${environment_commands[@]:shift_by}" "${environment_commands[@]:0:shift_by}")
  counts=(20 2000)
  ((round % 2 == 0)) || counts=(2000 20)
  for count in "${counts[@]}"; do
    if ! with_environment "environment$count" "${hyperfine_options[@]}" --export-json "round$round.env$count.json" \
      "${order[@]}" >hyperfine.log 2>&1; then
      cat hyperfine.log >&2
      exit 1
    fi
  done
  environment_lines+=("$(jq -rs '[.[] | [.results[] | {(.command): (.median * 1e6)}] | add] |
    "\(.[0].T) \(.[0].F) \(.[0].I) \(.[1].T) \(.[1].F) \(.[1].I)"' "round$round.env20.json" "round$round.env2000.json")")
done
echo "median us per round: T (quarzset through the launcher), F (exit_only through it), E (exit_only); ratio (E + T - F) / E;"
echo "  I (inspect), P (patch --dry-run), each beside the dialogue: (E + I - F) / (E + T - F)"
ratios=()
inspect_ratios=()
patch_ratios=()
inspect_floor_ratios=()
patch_floor_ratios=()
for line in "${lines[@]}"; do
  read -r t f e i p <<<"$line"
  ratio=$(awk -v t="$t" -v f="$f" -v e="$e" 'BEGIN { printf "%.3f", (e + t - f) / e }')
  ratios+=("$ratio")
  inspect_ratios+=("$(awk -v t="$t" -v f="$f" -v e="$e" -v x="$i" 'BEGIN { printf "%.3f", (e + x - f) / (e + t - f) }')")
  patch_ratios+=("$(awk -v t="$t" -v f="$f" -v e="$e" -v x="$p" 'BEGIN { printf "%.3f", (e + x - f) / (e + t - f) }')")
  inspect_floor_ratios+=("$(awk -v f="$f" -v e="$e" -v x="$i" 'BEGIN { printf "%.3f", (e + x - f) / e }')")
  patch_floor_ratios+=("$(awk -v f="$f" -v e="$e" -v x="$p" 'BEGIN { printf "%.3f", (e + x - f) / e }')")
  printf '  T %6.1f  F %6.1f  E %6.1f  quarzset %6.1f us %sx   I %6.1f  %sx   P %6.1f  %sx\n' \
    "$t" "$f" "$e" "$(awk -v t="$t" -v f="$f" -v e="$e" 'BEGIN { print e + t - f }')" "$ratio" "$i" \
    "${inspect_ratios[-1]}" "$p" "${patch_ratios[-1]}"
done
echo "environment, us per round: T, F, I with 20 variables, then with 2,000; the tool's own cost (T - F, I - F) 2,000 / 20"
environment_ratios=()
environment_inspect_ratios=()
for line in "${environment_lines[@]}"; do
  read -r t20 f20 i20 t2000 f2000 i2000 <<<"$line"
  environment_ratios+=("$(awk -v a="$t20" -v b="$f20" -v c="$t2000" -v d="$f2000" 'BEGIN { printf "%.3f", (c - d) / (a - b) }')")
  environment_inspect_ratios+=("$(awk -v a="$i20" -v b="$f20" -v c="$i2000" -v d="$f2000" 'BEGIN { printf "%.3f", (c - d) / (a - b) }')")
  printf '  20: T %6.1f  F %6.1f  I %6.1f   2000: T %6.1f  F %6.1f  I %6.1f   dialogue %sx  inspect %sx\n' \
    "$t20" "$f20" "$i20" "$t2000" "$f2000" "$i2000" "${environment_ratios[-1]}" "${environment_inspect_ratios[-1]}"
done

echo
echo "== instructions (valgrind callgrind), one run each; own = beyond exit_only's under the same environment"
# The instructions of one run of the command in $2.. under the variables of file $1.
instructions() {
  local file=$1
  shift
  local -a variables
  mapfile -t variables <"$file"
  cp original.bin GENZFR.BIN
  env -i "${variables[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <answers 2>&1 >/dev/null |
    awk '/Collected/ { print $4 }'
}
declare -A own
if command -v valgrind >/dev/null; then
  for count in 20 2000; do
    floor_count=$(instructions "environment$count" "$floor")
    line="  $count variables: exit_only $floor_count"
    for name in dialogue inspect patch; do
      case $name in
        dialogue) each=$(instructions "environment$count" "$tool") ;;
        inspect) each=$(instructions "environment$count" "$tool" inspect GENZFR.BIN) ;;
        patch) each=$(instructions "environment$count" "$tool" patch GENZFR.BIN --crystal 125000000 --dry-run) ;;
      esac
      own[$name$count]=$((each - floor_count))
      line+="   $name $each (own ${own[$name$count]})"
    done
    echo "$line"
  done
  for name in dialogue inspect patch; do
    awk -v n="$name" -v a="${own[${name}2000]}" -v b="${own[${name}20]}" \
      'BEGIN { printf "  %-8s own instructions, 2,000 variables / 20: %.3fx\n", n, a / b }'
  done
else
  echo "  not counted (valgrind missing)"
fi

echo
echo "== resident memory at the exit"
case $(uname -m) in
  x86_64) exit_group=231 ;;
  aarch64) exit_group=94 ;;
  *) exit_group="" ;;
esac
# The runs measured, each NAME|INPUT|COMMAND: exit_only, the dialogue, and
# each command on the same image (a copy of it in Intel HEX for the last).
memory_runs=(
  "exit_only|answers|$floor"
  "dialogue|answers|$tool"
  "inspect|/dev/null|$tool inspect GENZFR.BIN"
  "inspect --json|/dev/null|$tool inspect GENZFR.BIN --json"
  "patch --dry-run|/dev/null|$tool patch GENZFR.BIN --crystal 125000000 --dry-run"
  "patch|/dev/null|$tool patch GENZFR.BIN --crystal 125000000"
  "patch --output|/dev/null|$tool patch GENZFR.BIN --crystal 125000000 --output OUT.BIN"
  "inspect (Intel HEX)|/dev/null|$tool inspect GENZFR.HEX"
)
: >original.hex
if ! objcopy -I binary -O ihex original.bin original.hex 2>/dev/null; then
  echo "  (objcopy missing: no Intel HEX image, no HEX inspect)"
  unset 'memory_runs[-1]'
fi
# One run held at its exit_group by strace: its smaps copied to $1, its
# status and peak (VmHWM, KiB) printed; $2 the input, the rest the command.
# A fresh image (and its Intel HEX copy) before it, no copy left from the last.
held_at_exit() {
  local copy=$1 input=$2
  shift 2
  cp original.bin GENZFR.BIN
  cp original.hex GENZFR.HEX
  rm -f OUT.BIN
  : >"$copy"
  strace -o /dev/null -e trace=exit_group -e inject=exit_group:delay_enter=200000 "$@" <"$input" >out 2>err &
  local tracer=$! pid="" number="" peak=0 status=0
  for _ in $(seq 400); do
    pid=$(pgrep -P "$tracer" | head -n 1 || true)
    if [[ -n $pid ]] && read -r number _ <"/proc/$pid/syscall" 2>/dev/null && [[ $number == "$exit_group" ]]; then
      cp "/proc/$pid/smaps" "$copy" 2>/dev/null || true
      peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
      break
    fi
    sleep 0.002
  done
  wait "$tracer" || status=$?
  echo "$status ${peak:-0}"
}
# The resident KiB of each part of a process from its smaps ($1), the
# binary's ($2) file mappings named by the sections they hold: code, the
# commands' code apart, constants, the constants made read-only after the
# start (relro), data, or the ELF header alone; then the zeroed data after
# them, the heap, the stack, the kernel's vdso. One "PART KIB" a line.
parts_of() {
  readelf -SW "$2" | awk '
    # The binary'"'"'s allocated sections, each "NAME START SIZE" (hexadecimal).
    match($0, /\] [^ ]+ +[A-Z_]+ +[0-9a-f]+/) {
      split(substr($0, RSTART + 2, RLENGTH - 2), f, / +/)
      if (f[3] !~ /^0+$/) {
        split(substr($0, RSTART + RLENGTH), g, / +/)
        print f[1], f[3], g[3]
      }
    }' >sections
  awk '
    function value(hex,   i, n) { n = 0; for (i = 1; i <= length(hex); ++i) n = n * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1; return n }
    FNR == NR { name[++count] = $1; first[count] = value($2); last[count] = value($2) + value($3); next }
    /^[0-9a-f]+-[0-9a-f]+ / {
      split($1, range, "-"); low = value(range[1]); high = value(range[2])
      perms = $2; inode = $5; label = $6
      if (label ~ /^\[/) part = label
      else if (inode == 0) part = "bss"
      else {
        holds = " "
        for (i = 1; i <= count; ++i) if (first[i] < high && last[i] > low) holds = holds name[i] " "
        if (perms ~ /^..x/) part = holds ~ / \.text\.commands / ? "commands-code" : "code"
        else if (perms ~ /^.w/) part = "data"
        else if (holds ~ / \.(tdata|init_array|data\.rel\.ro|got) /) part = "relro"
        else if (holds ~ / \.(rodata[^ ]*|eh_frame) /) part = "constants"
        else part = "header"
      }
      next
    }
    /^Rss:/ { kib[part] += $2; if (!(part in seen)) { seen[part] = 1; order[++n] = part } }
    END { for (i = 1; i <= n; ++i) print order[i], kib[order[i]] }
  ' sections "$1"
}
# The part names as printed.
declare -A part_label=([header]="ELF header" [code]="code" [commands-code]="commands' code" [constants]="constants"
                       [relro]="constants set at start" [data]="data" [bss]="zeroed data" ["[heap]"]="heap"
                       ["[stack]"]="stack" ["[vdso]"]="vdso")
part_order=(header code commands-code constants relro data bss "[heap]" "[stack]" "[vdso]")
declare -A rss_of peak_of part_kib
memory_names=()
if [[ -n $exit_group ]] && command -v strace >/dev/null; then
  for run in "${memory_runs[@]}"; do
    IFS='|' read -r name input command <<<"$run"
    read -r -a words <<<"$command"
    memory_names+=("$name")
    # The largest of three runs: a page the page cache does not hold yet is
    # not mapped by the fault-around, so a run may find fewer.
    best=-1
    for each in 1 2 3; do
      read -r status peak < <(held_at_exit "smaps.$each" "$input" "${words[@]}")
      if ((status != 0)); then
        echo "process.sh: '$name' failed (status $status): $(head -c 300 err)" >&2
        exit 1
      fi
      total=$(awk '/^Rss:/ { sum += $2 } END { print sum + 0 }' "smaps.$each")
      if ((total > best)); then
        best=$total
        rss_of[$name]=$total
        peak_of[$name]=$peak
        cp "smaps.$each" "smaps.best"
      fi
    done
    while read -r part kib; do part_kib[$name,$part]=$kib; done < <(parts_of smaps.best "${words[0]}")
    [[ $name != dialogue ]] || cp smaps.best smaps.dialogue
    # What each run changes is checked once: the patch in place, the copy.
    case $name in
      patch) cmp -s GENZFR.BIN patched.bin || { echo "process.sh: the patch in place did not patch the image" >&2; exit 1; } ;;
      "patch --output")
        cmp -s OUT.BIN patched.bin && cmp -s GENZFR.BIN original.bin ||
          { echo "process.sh: patch --output did not write the patched copy" >&2; exit 1; } ;;
    esac
  done
  # The table: a column a run, a row a part, in KiB.
  declare -A column=([exit_only]=exit_only [dialogue]=dialogue [inspect]=inspect ["inspect --json"]="--json"
                      ["patch --dry-run"]="--dry-run" [patch]=patch ["patch --output"]="--output"
                      ["inspect (Intel HEX)"]="HEX")
  printf '%-24s' "KiB"
  for name in "${memory_names[@]}"; do printf '%11s' "${column[$name]}"; done
  echo
  for part in "${part_order[@]}"; do
    line=$(printf '%-24s' "${part_label[$part]}")
    any=false
    for name in "${memory_names[@]}"; do
      kib=${part_kib[$name,$part]:-0}
      ((kib == 0)) || any=true
      line+=$(printf '%11s' "$kib")
    done
    ! $any || echo "$line"
  done
  for row in total peak above beside; do
    case $row in
      total) printf '%-24s' "total at the exit" ;;
      peak) printf '%-24s' "peak (VmHWM)" ;;
      above) printf '%-24s' "above exit_only" ;;
      beside) printf '%-24s' "above the dialogue" ;;
    esac
    for name in "${memory_names[@]}"; do
      case $row in
        total) printf '%11s' "${rss_of[$name]}" ;;
        peak) printf '%11s' "${peak_of[$name]}" ;;
        above) printf '%11s' "$((rss_of[$name] - rss_of[exit_only]))" ;;
        beside) printf '%11s' "$((rss_of[$name] - ${rss_of[dialogue]:-0}))" ;;
      esac
    done
    echo
  done
fi
# The commands' code, linked in a segment of its own (cmake/LinkLayout.cmake):
# how much of it a dialogue run left resident (KiB; empty when the binary has
# no such section). Anything but 0 means the dialogue reached it.
apart_rss=""
apart_start=$(readelf -SW "$tool" 2>/dev/null |
  awk '{ for (i = 1; i < NF; ++i) if ($i == ".text.commands") print $(i + 2) }' || true)
if [[ -n $apart_start && -s smaps.dialogue ]]; then
  at=$((16#$apart_start))
  inside=false
  apart_rss=0
  while read -r first second _; do
    if [[ $first =~ ^([0-9a-f]+)-([0-9a-f]+)$ ]]; then
      inside=false
      ((16#${BASH_REMATCH[1]} <= at && at < 16#${BASH_REMATCH[2]})) && inside=true
    elif [[ $first == Rss: ]] && $inside; then
      apart_rss=$second
      break
    fi
  done <smaps.dialogue
fi
# GNU time's maximum resident set of one dialogue run, in KiB.
time_maximum() {
  cp original.bin GENZFR.BIN
  /usr/bin/time -f %M -o rss "$1" <answers >out || true
  tail -n 1 rss
}
# The largest of five runs of each.
largest() {
  local best=0 each
  for _ in 1 2 3 4 5; do
    each=$("$@")
    ((each > best)) && best=$each
  done
  echo "$best"
}
tool_time_rss=$(largest time_maximum "$tool")
floor_time_rss=$(largest time_maximum "$floor")

echo
# One judged figure: its name, its ratios over the rounds and its budget.
judge() {
  local name=$1 budget=$2
  shift 2
  awk -v n="$name" -v r="$(median_of "$@")" -v s="$(spread_of "$@")" -v b="$budget" \
    'BEGIN { printf "%-44s median %.3fx (rounds %sx)   budget <= %.2fx  %s\n", n, r, s, b, r <= b ? "within" : "OVER" }'
}
judge "time: dialogue / exit_only" "$time_budget" "${ratios[@]}"
judge "time: inspect / exit_only" "$time_budget" "${inspect_floor_ratios[@]}"
judge "time: patch --dry-run / exit_only" "$time_budget" "${patch_floor_ratios[@]}"
judge "inspect beside the dialogue" "$beside_dialogue_budget" "${inspect_ratios[@]}"
judge "patch --dry-run beside the dialogue" "$beside_dialogue_budget" "${patch_ratios[@]}"
judge "own cost, 2,000 variables / 20: dialogue" "$environment_budget" "${environment_ratios[@]}"
judge "own cost, 2,000 variables / 20: inspect" "$environment_budget" "${environment_inspect_ratios[@]}"
if [[ -n ${rss_of[exit_only]:-} ]]; then
  for name in "${memory_names[@]:1}"; do
    for row in rss peak; do
      if [[ $row == rss ]]; then
        figure=${rss_of[$name]} floor_figure=${rss_of[exit_only]} what="rss at exit"
      else
        figure=${peak_of[$name]} floor_figure=${peak_of[exit_only]} what="peak (VmHWM)"
      fi
      above=$((figure - floor_figure))
      verdict=within
      ((above <= rss_budget_kib)) || verdict=OVER
      printf '%-13s %-20s %5s KiB, exit_only %5s KiB, %5s KiB above   budget <= %s KiB  %s\n' \
        "$what:" "$name" "$figure" "$floor_figure" "$above" "$rss_budget_kib" "$verdict"
    done
  done
  [[ -z $apart_rss ]] || echo "       the commands' code left resident by a dialogue run: $apart_rss KiB (0 unless the dialogue reaches it)"
else
  echo "rss    at exit, page tables: not measured (no exit_group number for $(uname -m), or strace missing)"
fi
echo "       GNU time maximum of the dialogue: $tool_time_rss KiB, exit_only $floor_time_rss KiB, $((tool_time_rss - floor_time_rss)) KiB above"
