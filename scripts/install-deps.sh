#!/usr/bin/env bash
# Installs the Debian packages of one set of scripts/packages.txt where any is missing:
#   scripts/install-deps.sh run    what building and running the mascot need (the start command)
#   scripts/install-deps.sh test   that and what the tests add (the test command; the default)
#   scripts/install-deps.sh --list SET   prints the set's packages, one a line, and installs nothing
# Works as root as it is, and through sudo for another user.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
list=""
if [ "${1:-}" = "--list" ]; then list=1; shift; fi
set_name="${1:-test}"
case "$set_name" in
  run) sets="run" ;;
  test) sets="run test" ;;
  *) echo "usage: $0 [--list] run|test" >&2; exit 2 ;;
esac
# The package names under the [SET] headers asked for, comments and blank lines left out.
packages_of() {
  awk -v sets=" $sets " '
    /^[[:space:]]*#/ || /^[[:space:]]*$/ { next }
    /^\[[a-z]+\][[:space:]]*$/ { name = substr($1, 2, length($1) - 2); keep = index(sets, " " name " ") > 0; next }
    keep { for (i = 1; i <= NF; i++) print $i }
  ' "$here/packages.txt"
}
mapfile -t wanted < <(packages_of)
if [ -n "$list" ]; then printf '%s\n' "${wanted[@]}"; exit 0; fi
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root: run this as root, or install sudo." >&2; exit 1; }
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
