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
  libicu-dev icu-devtools  # makeconv and icupkg turn the shipped code-page tables into converters
  qt6-base-dev libxcb1-dev
  fonts-wine fonts-liberation  # the faces the layout editor measures and draws Windows dialog fonts with
  libx11-dev  # keyboard layout groups through the XKB extension
  libchm-dev
  libzip-dev libcurl4-openssl-dev libssl-dev libpng-dev libgif-dev libjpeg-dev zlib1g-dev
  libpugixml-dev
  libsqlite3-dev libmariadb-dev unixodbc-dev firebird-dev
  pxlib-dev libshp-dev  # Paradox and dBase tables
  odbc-mdbtools  # Access files, read through mdbtools' ODBC driver
  mdbtools-dev  # the keys of Access tables, from the files' index definitions (mdbtools' library)
  libstemmer-dev
)

# The tests: peer tools that make and check fixtures, servers they start, benchmarks' references.
TEST_PACKAGES=(
  python3 clang llvm
  libbenchmark-dev libxml2-dev libxml2-utils xsltproc libexpat1-dev valgrind
  time bc  # the benchmark scripts' peak memory and sums (GNU time, bc)
  xvfb xauth xclip libfribidi-bin
  x11-xkb-utils xdotool  # keyboard layouts of the X server, keys typed through it
  ibus ibus-anthy dbus-daemon python3-gi libglib2.0-bin  # an input method (Japanese) for the grid's input-method test, set to kana
  fonts-wqy-microhei  # Chinese and Japanese glyphs in the editor screenshots
  poppler-utils libchm-bin fp-utils
  default-jdk-headless
  python3-pefile binutils-mingw-w64-x86-64 gcc-mingw-w64-x86-64-win32
  netpbm
  mariadb-server unixodbc libsqliteodbc odbc-mariadb
  python3-dbf dbview  # a peer that makes and reads dBase tables
  mdbtools  # mdb-export, the peer that reads Access files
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

# One question to dpkg for all of them: a run with nothing to install stays well under a second.
installed=" $(dpkg-query -W -f='${Package}:${db:Status-Status} ' "${PACKAGES[@]}" 2>/dev/null || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  case "$installed" in
    *" $p:installed "*) ;;
    *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
