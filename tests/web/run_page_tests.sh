#!/bin/sh
# The page's tests in headless chromium against the native tool:
#   run_page_tests.sh PAGE TOOL
# Exits 77 (reported as skipped) naming what is missing when the page has not
# been built, node or chromium is not installed, or node's packages are not;
# with QUARZSET_REQUIRE_PAGE_TESTS set (as CI sets it) that is a failure.
cd "$(dirname "$0")/../.." || exit 1
page=$1
tool=$2
skip() {
  if [ -n "${QUARZSET_REQUIRE_PAGE_TESTS:-}" ]; then
    echo "cannot run the page's tests: $1"
    exit 1
  fi
  echo "SKIPPED: $1"
  exit 77
}
command -v node >/dev/null || skip "node is not installed (Debian package nodejs)"
[ -f "$page" ] || skip "no page at $page (build it: cmake --workflow --preset web)"
[ -d node_modules/playwright-core ] || skip "playwright-core is not installed (run npm ci in the source folder)"
[ -n "${QUARZSET_CHROMIUM:-}" ] || command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
  skip "no chromium on the PATH (Debian package chromium, or set QUARZSET_CHROMIUM)"
QUARZSET_PAGE=$page QUARZSET_BINARY=$tool exec node --test tests/web/inflate.test.mjs tests/web/page.test.mjs
