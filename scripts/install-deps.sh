#!/usr/bin/env bash
# Installs the Debian packages the project needs; quick when all of them are present (it asks apt
# only for what is missing, through sudo when not run as root).
#   install-deps.sh converter   what building and running the converter needs
#   install-deps.sh [all]       that and everything the tests use (peer tools, servers, runtimes)
#   install-deps.sh wine        Wine, for the dialog layout peer (scripts/dialog-peer.sh); no test
#                               needs it, so neither of the above installs it
#   install-deps.sh peers       Qt Linguist and Lokalize, the viewer's peers (bench/viewer_peers.sh);
#                               no test needs them either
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
  fp-utils  # chmcmd compiles the viewer's help file
  libzip-dev libcurl4-openssl-dev libssl-dev libpng-dev libgif-dev libjpeg-dev zlib1g-dev
  libpugixml-dev
  libsqlite3-dev libmariadb-dev unixodbc-dev firebird-dev
  pxlib-dev  # Paradox tables (dBase tables are read by our own code)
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
  x11-utils  # xwininfo: the viewer program's window titles, read from outside
  ibus ibus-anthy dbus-daemon python3-gi libglib2.0-bin  # an input method (Japanese) for the grid's input-method test, set to kana
  fonts-wqy-microhei  # Chinese and Japanese glyphs in the editor screenshots
  poppler-utils libchm-bin
  default-jdk-headless
  zip  # Info-ZIP, one maker of the archives of the Java archive sweep
  python3-pefile binutils-mingw-w64-x86-64 gcc-mingw-w64-x86-64-win32
  netpbm
  mariadb-server unixodbc libsqliteodbc odbc-mariadb
  python3-dbf dbview  # a peer that makes and reads dBase tables
  libdbd-xbase-perl  # Perl's XBase: reads dBase tables with their .MDX and .NDX indexes
  mdbtools  # mdb-export, the peer that reads Access files
  translate-toolkit fp-compiler perl
  python3-lxml  # libxml2 from Python: reads the XML files of the XML target's sweep
  gettext  # xgettext, the peer that finds the string literals of C, C++, Java and C# files
  python3-snowballstemmer
  firebird3.0-server firebird3.0-utils
  mono-devel
  omniidl libomniorb4-dev libcos4-dev omniorb-nameserver omniorb
)

# The dialog layout peer: Windows programs run under Wine (64-bit only, no i386 architecture).
WINE_PACKAGES=(wine wine64 gcc-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 xvfb xauth)
# The viewer's peers in speed: Qt Linguist and Lokalize under Xvfb, driven with xdotool.
PEER_PACKAGES=(linguist-qt6 lokalize dbus xvfb xdotool)

case "${1:-all}" in
  converter) PACKAGES=("${CONVERTER_PACKAGES[@]}") ;;
  wine) PACKAGES=("${WINE_PACKAGES[@]}") ;;
  peers) PACKAGES=("${PEER_PACKAGES[@]}") ;;
  all) PACKAGES=("${CONVERTER_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [converter|all|wine|peers]" >&2; exit 2 ;;
esac

# The package manager's locks. Another apt or dpkg run may hold them for minutes (unattended-upgrades
# on a freshly booted machine): we wait for it instead of failing. QL_APT_LOCKS names other files
# (the tests hold copies of them).
if [ -n "${QL_APT_LOCKS:-}" ]; then
  read -r -a APT_LOCKS <<<"$QL_APT_LOCKS"
else
  APT_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
fi
LOCK_WAIT=3600  # seconds: an upgrade of a whole system fits

# One question to dpkg for all of them: a run with nothing to install stays well under a second.
# A package that another run is upgrading right now is not "installed" until that run ends.
find_missing() {
  local installed p
  installed=" $(dpkg-query -W -f='${Package}:${db:Status-Status} ' "${PACKAGES[@]}" 2>/dev/null || true)"
  missing=()
  for p in "${PACKAGES[@]}"; do
    case "$installed" in
      *" $p:installed "*) ;;
      *) missing+=("$p") ;;
    esac
  done
}

# "NAME (process PID)" of a process that holds one of the locks; nothing when none is held.
lock_holder() {
  local file dev inode key pid name
  for file in "${APT_LOCKS[@]}"; do
    [ -e "$file" ] || continue
    read -r dev inode < <(stat -L -c '%d %i' -- "$file" 2>/dev/null) || continue
    # /proc/locks names a file as major:minor:inode, the device numbers in hex.
    key="$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$inode")"
    # Fields: number, kind, mode, access, pid, file...; a waiter's line has "->" and is skipped.
    pid="$(awk -v key="$key" '$2 != "->" && $6 == key { print $5; exit }' /proc/locks 2>/dev/null)"
    [ -n "$pid" ] || continue
    name="$(cat "/proc/$pid/comm" 2>/dev/null || true)"
    echo "${name:-a process} (process $pid)"
    return 0
  done
  return 0
}

waited=0
# Waits until no one holds the locks, saying once for whom; fails after LOCK_WAIT seconds.
wait_for_locks() {
  local holder deadline=$((SECONDS + LOCK_WAIT))
  while holder="$(lock_holder)" && [ -n "$holder" ]; do
    if [ "$waited" = 0 ]; then
      echo "Waiting for the package manager: $holder holds its lock (another installation or upgrade runs)..."
      waited=1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "The package manager's lock is still held by $holder after $((LOCK_WAIT / 60)) minutes: nothing installed." >&2
      return 1
    fi
    sleep 1
  done
}

find_missing
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
# Packages in the middle of an upgrade count as missing: the run that upgrades them ends first.
wait_for_locks
find_missing
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
# apt waits too, should another run take the lock between our look and its start.
apt_get() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" "$@"; }
status=0
for attempt in 1 2 3; do
  status=0
  apt_get update -qq && apt_get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
  [ "$status" = 0 ] && exit 0
  # Only a lock taken meanwhile is worth another try (apt's lists lock has no timeout of its own).
  holder="$(lock_holder)"
  [ -n "$holder" ] || break
  wait_for_locks || break
done
echo "Installing failed: apt-get ended with status $status." >&2
exit "$status"
