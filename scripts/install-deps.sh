#!/usr/bin/env bash
# Installs every Debian package the project needs; quick when all of them are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3
  clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libxml2-dev libxml2-utils
  qt6-base-dev
  libzip-dev libcurl4-openssl-dev libssl-dev libpng-dev libgif-dev libjpeg-dev zlib1g-dev
  xvfb xauth libxcb1-dev
  default-jdk-headless
  python3-pefile llvm binutils-mingw-w64-x86-64 gcc-mingw-w64-x86-64-win32
  netpbm
  libexpat1-dev libpugixml-dev valgrind
  libsqlite3-dev libmariadb-dev mariadb-server unixodbc unixodbc-dev libsqliteodbc odbc-mariadb
  translate-toolkit fp-compiler perl
  firebird-dev firebird3.0-server firebird3.0-utils
  mono-devel
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
