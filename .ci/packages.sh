# Sourced by every CI script: install_missing PACKAGE... installs the Debian
# packages that are not installed yet (one apt-get update first, only when
# something is missing) and prints what it installs. Returns apt-get's status.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "== install ${missing[*]}"
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}
