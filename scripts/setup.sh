#!/usr/bin/env bash
# Set-up for a new Debian 12 machine: installs what is missing, builds, then runs the
# String Translator (`run`) or the whole test suite (`test`).
#
#   scripts/setup.sh run     install, build build/ (release), start build/bin/fvStringTranslator
#   scripts/setup.sh test    install, build build-test/ (warnings as errors, ASan + UBSan), run ctest
#   scripts/setup.sh build   install and build build/ only
#   scripts/setup.sh bench   install and build the benchmarks in build-bench/
#   scripts/setup.sh package install, build build/ and make the Debian package
#                            build/folvane-string-translator_<version>_amd64.deb
#                            (scripts/package-check.sh tries it on a fresh Debian 12)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Fonts: the report's own faces (Liberation, DejaVu), and Noto for the scripts translators add
# (Arabic, Hebrew, Thai, Indic scripts and more in fonts-noto-core; Chinese, Japanese and Korean
# in fonts-noto-cjk), so that no translation shows as boxes on screen or paper. PO files go through
# gettext's library; gettext, Qt's lconvert and translate-toolkit judge our PO and XLIFF files.
# help2man and rsvg-convert (librsvg2-bin) make the manual pages and the icon's sizes that
# cmake --install lays out.
packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libsqlite3-dev libpq-dev postgresql postgresql-contrib libcups2-dev cups cups-bsd printer-driver-cups-pdf
  fonts-liberation fonts-dejavu-core fonts-symbola fonts-noto-core fonts-noto-cjk
  libgtest-dev libgmock-dev libbenchmark-dev
  llvm-14 binutils-mingw-w64-x86-64 cpp poppler-utils
  libcairo2-dev libharfbuzz-dev libicu-dev qpdf python3-reportlab
  xvfb xauth x11-apps sqlite3 xdg-utils
  libgettextpo-dev gettext qt6-l10n-tools translate-toolkit
  libhunspell-dev hunspell hunspell-en-us hunspell-da hunspell-de-de hunspell-es hunspell-fr hunspell-it
  hunspell-nl hunspell-no hunspell-pt-br hunspell-pt-pt hunspell-sv
  help2man librsvg2-bin
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)

build() { # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
}

cmd=${1:-run}
case "$cmd" in
  run)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFV_TESTS=OFF
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
      echo "Start the String Translator under a virtual display instead:" >&2
      echo "  xvfb-run -a -s '-screen 0 1280x1024x24' $root/build/bin/fvStringTranslator" >&2
      exit 1
    fi
    exec "$root/build/bin/fvStringTranslator"
    ;;
  build)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFV_TESTS=OFF
    ;;
  test)
    install_packages
    build build-test -DCMAKE_BUILD_TYPE=Debug -DFV_WERROR=ON -DFV_SANITIZE=ON -DFV_TESTS=ON
    exec "$root/scripts/test-env.sh" ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" "${@:2}"
    ;;
  bench)
    # The report benchmark runs the ReportLab peer script beside its own figures.
    packages+=(python3-reportlab)
    install_packages
    build build-bench -DCMAKE_BUILD_TYPE=Release -DFV_TESTS=OFF -DFV_BENCH=ON
    ;;
  package)
    # dpkg-shlibdeps (dpkg-dev) computes the package's dependencies from the programs' libraries.
    packages+=(dpkg-dev)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFV_TESTS=OFF
    (cd "$root/build" && cpack -G DEB)
    ;;
  *)
    echo "usage: $0 run|test|build|bench|package" >&2
    exit 2
    ;;
esac
