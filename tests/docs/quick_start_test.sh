#!/usr/bin/env bash
# The README's quick start, as a newcomer runs it: in a fresh clone of the
# repository's last commit, the sample copied as the README says, then the
# first line (the tool alone) with GoogleTest hidden from CMake, answering its
# dialogue; the session must patch the copy. Then the second line's configure
# in the same build folder must turn the tests on, and the same hiding must
# make that configure fail (so the hiding hides).
#   bash tests/docs/quick_start_test.sh [SOURCE]   (default: this checkout)
set -euo pipefail
source=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "quick start test failed: $*" >&2
  exit 1
}

# The quick start's two lines, and the line that copies the sample.
readme=$source/README.md
mapfile -t lines < <(awk '/^## Quick start/ { on = 1; next } on && /^```sh$/ { code = 1; next }
                          code && /^```$/ { exit } code' "$readme")
((${#lines[@]} == 2)) || fail "the quick start holds ${#lines[@]} lines, not two"
copy=$(sed -n 's/^\$ \(cp samples\/.*\)$/\1/p' "$readme" | head -n 1)
[[ -n $copy ]] || fail "no line in README.md copies the sample"
echo "first line:  ${lines[0]}"
echo "second line: ${lines[1]}"
echo "copy:        $copy"

git clone -q "$source" "$work/clone"
cd "$work/clone"

# GoogleTest hidden from CMake: a toolchain file, given through the
# environment to the first configure of a build folder, which CMake reads
# again at every configure; it hides GoogleTest while QUARZSET_HIDE_GTEST is
# set, so the second line's configure in the same folder finds it again.
cat >"$work/hide-gtest.cmake" <<'EOF'
if(DEFINED ENV{QUARZSET_HIDE_GTEST})
  set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
endif()
EOF
hidden() { CMAKE_TOOLCHAIN_FILE=$work/hide-gtest.cmake QUARZSET_HIDE_GTEST=1 "$@"; }

echo "== the first line, GoogleTest hidden"
eval "$copy"
printf '125000000\r\nGENZFR.BIN\r\n' >"$work/answers"
started=$SECONDS
status=0
hidden bash -c "${lines[0]}" <"$work/answers" >"$work/out" 2>"$work/err" || status=$?
echo "took $((SECONDS - started)) s"
((status == 0)) || { cat "$work/err" >&2; fail "the first line ended with status $status"; }
ending=$'  Plik zostal zmodyfikowany.\r\n# 2ZFR\r\n'
tail -c ${#ending} "$work/out" | cmp -s - <(printf '%s' "$ending") ||
  { tail -c 400 "$work/out" >&2; fail "the dialogue did not patch the sample's copy"; }
block=$(tail -c 36 GENZFR.BIN | od -An -tx1 -v | tr -d ' \n')
[[ $block == 00ff147ae148020c49ba00346dc600053e2d0000863800000d6c0000015800000022ff00 ]] ||
  fail "GENZFR.BIN ends in $block, not the 125 MHz block"
cmp -s <(head -c 28 GENZFR.BIN) <(head -c 28 samples/sample-50MHz.bin) || fail "the bytes before the block changed"
grep -qx 'QUARZSET_TESTS:BOOL=OFF' build/CMakeCache.txt || fail "the first line left the tests on"

echo "== the second line's configure, in the same folder, turns the tests on"
second_configure=${lines[1]%% && *}
bash -c "$second_configure" >/dev/null || fail "the second line's configure failed: $second_configure"
grep -qx 'QUARZSET_TESTS:BOOL=ON' build/CMakeCache.txt || fail "the second line left the tests off"
cmake --build build --target help >"$work/targets"
grep -q commands_tests "$work/targets" || fail "the second line's build folder has no test programs to build"

echo "== the hiding hides: with it, the second line's configure fails for want of GoogleTest"
status=0
hidden bash -c "${second_configure//-B build/-B hidden}" >"$work/out" 2>&1 || status=$?
((status != 0)) && grep -q GTest "$work/out" || { cat "$work/out" >&2; fail "GoogleTest was not hidden"; }
echo "== quick start passed"
