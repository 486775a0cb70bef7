#!/usr/bin/env bash
# Installs the Debian packages the project needs; quick when all of them are present (it asks apt
# only for what is missing, through sudo when not run as root).
#   install-deps.sh converter   what building and running the converter needs
#   install-deps.sh [all]       that and everything the tests use (peer tools, servers, runtimes)
#   install-deps.sh wine        Wine, for the dialog layout peer (scripts/dialog-peer.sh); no test
#                               needs it, so neither of the above installs it
set -euo pipefail

# Building and running the converter: the compiler and build tools, the libraries the program
# links (GoogleTest too: configuring the tree asks for it), Qt for its window.
CONVERTER_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev
  libicu-dev
  qt6-base-dev libxcb1-dev
  libchm-dev
  libzip-dev libcurl4-openssl-dev libssl-dev libpng-dev libgif-dev libjpeg-dev zlib1g-dev
  libpugixml-dev
  libsqlite3-dev libmariadb-dev unixodbc-dev firebird-dev
  libstemmer-dev
)

# The tests: peer tools that make and check fixtures, servers they start, benchmarks' references.
TEST_PACKAGES=(
  python3 clang llvm
  libbenchmark-dev libxml2-dev libxml2-utils xsltproc libexpat1-dev valgrind
  xvfb xauth xclip libfribidi-bin
  fonts-wqy-microhei  # Chinese and Japanese glyphs in the editor screenshots
  poppler-utils libchm-bin fp-utils
  default-jdk-headless
  python3-pefile binutils-mingw-w64-x86-64 gcc-mingw-w64-x86-64-win32
  netpbm
  mariadb-server unixodbc libsqliteodbc odbc-mariadb
  translate-toolkit fp-compiler perl
  python3-snowballstemmer
  firebird3.0-server firebird3.0-utils
  mono-devel
  omniidl libomniorb4-dev libcos4-dev omniorb-nameserver omniorb
)

# The dialog layout peer: Windows programs run under Wine (64-bit only, no i386 architecture).
WINE_PACKAGES=(wine wine64 gcc-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 xvfb xauth)

case "${1:-all}" in
  converter) PACKAGES=("${CONVERTER_PACKAGES[@]}") ;;
  wine) PACKAGES=("${WINE_PACKAGES[@]}") ;;
  all) PACKAGES=("${CONVERTER_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [converter|all|wine]" >&2; exit 2 ;;
esac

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
