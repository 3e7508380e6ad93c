#!/usr/bin/env bash
# Measures what each package set of scripts/packages.txt installs on a fresh Debian machine: the
# packages apt would add to a minimal system (its required and important packages and what they
# depend on, as installed here) and their installed and download sizes. apt plans the install
# against a status file of that minimal system alone, so nothing on this machine counts and
# nothing is installed. Run it after changing a set, and put the figures into the README.
#   scripts/package-sizes.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

dpkg-query -W -f='${Priority} ${Package}\n' |
  awk '$1 == "required" || $1 == "important" {print $2}' > "$work/roots"
# The roots and every installed package they depend on: the first installed one of each choice.
dpkg-query -W -f='${Package}\t${Pre-Depends}, ${Depends}\n' > "$work/depends"
awk -F'\t' 'NR == FNR { root[$1] = 1; next }
  { installed[$1] = 1; deps[$1] = $2 }
  END {
    for (r in root) if (r in installed) { queue[++n] = r; base[r] = 1 }
    for (i = 1; i <= n; i++) {
      count = split(deps[queue[i]], groups, ",")
      for (g = 1; g <= count; g++) {
        alternatives = split(groups[g], choice, "|")
        for (a = 1; a <= alternatives; a++) {
          name = choice[a]
          sub(/\(.*\)/, "", name); gsub(/[ \t]/, "", name); sub(/:any$/, "", name)
          if (name in installed) {
            if (!(name in base)) { base[name] = 1; queue[++n] = name }
            break
          }
        }
      }
    }
    for (b in base) print b
  }' "$work/roots" "$work/depends" > "$work/base"
awk 'NR == FNR { base[$1] = 1; next }
  { for (i = 1; i <= NF; i++) if ($i ~ /^Package: /) { if (substr($i, 10) in base) printf "%s\n\n", $0; break } }' \
  "$work/base" RS= FS='\n' /var/lib/dpkg/status > "$work/status"

# Installs set_name on the minimal system in apt's plan; prints "packages installed-MB download-MB".
measure() {
  mapfile -t wanted < <("$here/install-deps.sh" --list "$1")
  apt-get -s -o Dir::State::status="$work/status" -o Debug::NoLocking=1 install \
    --no-install-recommends "${wanted[@]}" > "$work/plan" 2>&1 || { cat "$work/plan" >&2; exit 1; }
  awk '/^Inst / {print $2}' "$work/plan" > "$work/added.$1"
  xargs apt-cache show --no-all-versions < "$work/added.$1" |
    awk -v n="$(wc -l < "$work/added.$1")" '
      /^Installed-Size:/ {kib += $2} /^Size:/ {bytes += $2}
      END {printf "%d packages, %.0f MB installed, %.0f MB to download\n", n, kib * 1024 / 1e6, bytes / 1e6}'
}
run=$(measure run)
test=$(measure test)
echo "minimal system: $(wc -l < "$work/base") packages"
echo "run:  $run"
echo "test: $test (run and test together)"
