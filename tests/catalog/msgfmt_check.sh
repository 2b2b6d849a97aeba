#!/bin/sh
# The message catalog as gettext's own checker reads it: every translation
# with msgfmt --check (its header, and each translation's placeholders
# against its English text's: the entries with them are python-brace-format),
# the template with its formats and domain checked.
#   sh tests/catalog/msgfmt_check.sh PO_FOLDER
# Status 77 (skipped) when msgfmt is not installed (Debian package gettext).
folder=$1
if ! command -v msgfmt >/dev/null 2>&1; then
  echo "SKIPPED: msgfmt is not installed (Debian package gettext)"
  exit 77
fi
status=0
msgfmt --check-format --check-domain -o /dev/null "$folder/quarzset.pot" || status=1
for catalog in "$folder"/*.po; do
  if msgfmt --check --statistics -o /dev/null "$catalog"; then echo "ok   $catalog"; else echo "FAIL $catalog"; status=1; fi
done
exit $status
