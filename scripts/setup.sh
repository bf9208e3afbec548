#!/usr/bin/env bash
# Installs everything the project needs to build, test and draw: Debian
# packages and the npm resources (fonts, flag artwork). Safe to run again:
# it skips what is already installed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang-14 libclang-rt-14-dev lld
  libssl-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libcpp-httplib-dev liburiparser-dev
  libcairo2-dev libpango1.0-dev librsvg2-dev libfontconfig-dev
  libplist-dev libplist++-dev libhowardhinnant-date-dev nlohmann-json3-dev libfmt-dev
  libsimdjson-dev rapidjson-dev
  fonts-jetbrains-mono nodejs npm python3
  libsecret-1-dev gnome-keyring dbus
  haproxy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# node and npm may come from elsewhere than Debian; a working npm is enough.
if command -v npm >/dev/null 2>&1; then
  keep=()
  for p in "${missing[@]}"; do
    case "$p" in nodejs|npm) ;; *) keep+=("$p") ;; esac
  done
  missing=("${keep[@]+"${keep[@]}"}")
fi
# A fresh machine often runs its own apt at boot: wait for its dpkg and list
# locks rather than fail at once.
apt_lock_wait=(-o DPkg::Lock::Timeout=600)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_if_needed apt-get "${apt_lock_wait[@]}" update -qq
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get "${apt_lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
# haproxy is there for the transport's tests, each of which runs one of its
# own in the foreground. The Debian package enables and starts a system
# service with its default configuration (which serves no port); when this
# script installed the package, that service is stopped and kept off.
for p in "${missing[@]+"${missing[@]}"}"; do
  [ "$p" = haproxy ] || continue
  if [ -d /run/systemd/system ]; then
    sudo_if_needed systemctl disable --now --quiet haproxy.service || true
  else
    sudo_if_needed invoke-rc.d haproxy stop >/dev/null 2>&1 || true
    sudo_if_needed update-rc.d haproxy disable >/dev/null 2>&1 || true
  fi
done

# npm resources, pinned by resources/package-lock.json; node_modules is ignored by git.
stamp="$here/resources/node_modules/.vesk-lock"
if ! cmp -s "$here/resources/package-lock.json" "$stamp" 2>/dev/null; then
  echo "setup: installing npm resources"
  (cd "$here/resources" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  cp "$here/resources/package-lock.json" "$stamp"
fi
# Every flag code needs artwork: our own under resources/flags/, else the
# circle-flags package's file of the same lower-case name.
missing_flags=()
while IFS= read -r code || [ -n "$code" ]; do
  [ -n "$code" ] || continue
  lower=${code,,}
  if [ ! -f "$here/resources/flags/$lower.svg" ] &&
     [ ! -f "$here/resources/node_modules/circle-flags/flags/$lower.svg" ]; then
    missing_flags+=("$code")
  fi
done < "$here/resources/flags/codes.txt"
if [ ${#missing_flags[@]} -gt 0 ]; then
  echo "setup: no flag artwork for ${#missing_flags[@]} code(s): ${missing_flags[*]}" >&2
  echo "setup: add resources/flags/<code>.svg, or remove resources/node_modules and run setup again" >&2
  exit 1
fi
echo "setup: done"
