#!/usr/bin/env bash
# Whole-process comparison: the static quarzset binary on a typical accepted
# patch (answers 125000000 and GENZFR.BIN from a file, output to a file, a
# fresh copy of a 64-byte image before every run) beside a static C program
# that only exits, run the same way; the ratio of their times, and the peak
# resident memory of both.
#
# Usage: bench/process.sh [BUILD_DIR] [RUNS] [ROUNDS]
#   BUILD_DIR  a build with -DQUARZSET_BENCH=ON (default build-bench), which
#              holds quarzset and bench/exit_only
#   RUNS       timed runs of each program per round (default 300)
#   ROUNDS     hyperfine rounds (default 3); the figure judged is the median
#              over the rounds of the ratio of the two programs' medians
# Needs hyperfine and GNU time (/usr/bin/time). Prints each figure beside its
# budget; the exit status is 0 whatever the figures (1 only when the tool did
# not patch the image as it should).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-300}
rounds=${3:-3}
tool=$(realpath "$build/quarzset")
floor=$(realpath "$build/bench/exit_only")
time_budget=1.25
rss_budget_kib=64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '125000000\r\nGENZFR.BIN\r\n' >answers
firmware='\x02\x00\x30\xff\x0d\x0a\x1a\x00\x75\x81\x5f\x12\x00\x40\xe4\xf5\x90\xa3\x0d\x0d\x0a\x0a\xff\xfe\x00\x01\x80\x7f'
old_block='\x00\xff\x33\x33\x33\x33\x05\x1e\xb8\x52\x00\x83\x12\x6f\x00\x0d\x1b\x71\x00\x01\x4f\x8b\x00\x00\x21\x8e\x00\x00\x03\x5b\x00\x00\x00\x56\xff\x00'
new_block='\x00\xff\x14\x7a\xe1\x48\x02\x0c\x49\xba\x00\x34\x6d\xc6\x00\x05\x3e\x2d\x00\x00\x86\x38\x00\x00\x0d\x6c\x00\x00\x01\x58\x00\x00\x00\x22\xff\x00'
printf '%b' "$firmware$old_block" >original.bin
printf '%b' "$firmware$new_block" >patched.bin

# The run being timed is a real patch.
cp original.bin GENZFR.BIN
status=0
"$tool" <answers >out || status=$?
if ((status != 0)) || ! cmp -s GENZFR.BIN patched.bin || ! tail -c 8 out | cmp -s - <(printf '# 2ZFR\r\n'); then
  echo "process.sh: quarzset did not patch the image (status $status)" >&2
  exit 1
fi

echo "== time: hyperfine, $rounds rounds of $runs runs each, a fresh image before every run"
# Both commands run through the same shell, whose own start-up hyperfine
# measures and subtracts; exec leaves the program alone in the process. The
# output file is removed before each run, so that no shell truncates what an
# earlier run wrote. Rounds alternate the order of the two programs.
ratios=()
for ((round = 1; round <= rounds; ++round)); do
  first=(-n quarzset "exec $tool <answers >out")
  second=(-n exit_only "exec $floor <answers >out")
  if ((round % 2 == 0)); then
    swap=("${first[@]}")
    first=("${second[@]}")
    second=("${swap[@]}")
  fi
  hyperfine --style basic --warmup 20 --runs "$runs" --prepare 'cp original.bin GENZFR.BIN; rm -f out' \
    --export-csv "times$round.csv" "${first[@]}" "${second[@]}"
  # CSV: command,mean,stddev,median,user,system,min,max (seconds).
  ratios+=("$(awk -F, '$1 == "quarzset" { tm = $2; td = $4 }
                      $1 == "exit_only" { fm = $2; fd = $4 }
                      END { printf "%.6f %.6f %.1f %.1f", td / fd, tm / fm, td * 1e6, fd * 1e6 }' "times$round.csv")")
done

echo
echo "== peak resident memory: GNU time, the largest of 20 runs each"
peak() {
  local largest=0 each
  for _ in $(seq 20); do
    cp original.bin GENZFR.BIN
    /usr/bin/time -f %M -o rss "$@" <answers >out || true
    each=$(tail -n 1 rss)
    ((each > largest)) && largest=$each
  done
  echo "$largest"
}
tool_rss=$(peak "$tool")
floor_rss=$(peak "$floor")

echo
echo "time, per round: median quarzset / median exit_only (and the ratio of the means)"
for each in "${ratios[@]}"; do
  read -r median mean tool_us floor_us <<<"$each"
  printf '  medians %.1f us / %.1f us = %.3fx   (means %.3fx)\n' "$tool_us" "$floor_us" "$median" "$mean"
done
judged=$(printf '%s\n' "${ratios[@]}" | awk '{ print $1 }' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
awk -v r="$judged" -v b="$time_budget" 'BEGIN { printf "time   median ratio %.3fx   budget <= %.2fx  %s\n", r, b, r <= b ? "within" : "OVER" }'
above=$((tool_rss - floor_rss))
verdict=within
((above <= rss_budget_kib)) || verdict=OVER
echo "rss    quarzset $tool_rss KiB, exit_only $floor_rss KiB, $above KiB above   budget <= $rss_budget_kib KiB  $verdict"
