#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need.
# Idempotent: does nothing when every package is already there. Further packages may be named as
# arguments (scripts/bench adds the virtual X server it measures X11 start-up on).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev libcurl4-openssl-dev
  postgresql libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gsoap libgsoap-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-liberation poppler-utils
  qt6-translations-l10n
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
