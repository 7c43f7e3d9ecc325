#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev
  libkf5calendarcore-dev libkf5contacts-dev libkf5mime-dev libkf5codecs-dev
  libreoffice-writer libreoffice-calc libreoffice-dev libreoffice-script-provider-python
  libreoffice-base libreoffice-base-drivers
  cups cups-client cups-bsd printer-driver-cups-pdf libcups2-dev
  sqlite3 libsqlite3-dev
  libxml2-dev libkf5archive-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  locales xvfb xauth poppler-utils xdg-utils fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales the date and text tests run under.
need_locale=0
for l in de_DE.utf8 fr_FR.utf8 en_US.utf8; do
  locale -a 2>/dev/null | grep -qix "$l" || need_locale=1
done
if [ $need_locale -eq 1 ]; then
  for l in "de_DE.UTF-8 UTF-8" "fr_FR.UTF-8 UTF-8" "en_US.UTF-8 UTF-8"; do
    grep -qx "$l" /etc/locale.gen 2>/dev/null || echo "$l" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen >/dev/null
fi
