#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev ccache mold
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev
  libogg-dev libvorbis-dev libsdl2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 time xvfb xauth libx11-dev libxi-dev libxtst-dev
  libfreetype-dev fonts-dejavu-core locales
)

# One query for all of them: every make target runs this check first, and a
# query per package took most of the time of a build with nothing to do.
declare -A installed=()
while read -r name want ok state; do
  if [ "$ok" = ok ] && [ "$state" = installed ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests of numbers saved while a script has set a desktop's locale need
# one whose decimal point is a comma: de_DE.UTF-8, made once from the
# locale sources of "locales" (they are skipped, with a word, without it).
if ! locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
  echo "setup: making the locale de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 ||
    echo "setup: de_DE.UTF-8 could not be made; the tests that need it are skipped"
fi
