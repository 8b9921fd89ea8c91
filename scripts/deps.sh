#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent, and quiet when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  libqt6svg6    # Qt's SVG icon engine: draws the program's icon for the window, the task bar and the switcher
  libalglib-dev
  libfftw3-dev  # the FFT behind the spectra: far faster than ALGLIB on the record lengths (bench/MathBench.cpp)
  libusb-1.0-0-dev
  umockdev libumockdev-dev  # tests/usb: an emulated USB bus (sysfs and usbfs) for the libusb link, and its preload
  libcrypt-dev  # crypt.h, crypt_r: yescrypt hashes of the access codes
  fonts-liberation fonts-dejavu-core fontconfig
  xvfb xauth
  imagemagick   # import: screenshots of the window under xvfb-run, to check the desktop start
  poppler-utils # pdftoppm: the print test turns its PDF page back into an image
  locales
  clang-format  # scripts/check-format.sh: every C++ file as .clang-format lays it out
  lld           # the linker of every build: the tests' large sanitizer programs in half the time
  clang-14 libclang-rt-14-dev llvm-14   # scripts/fuzz.sh: clang, its libFuzzer and sanitizer runtimes, llvm-symbolizer
  clang-tools-14  # scripts/check-unity.sh: clang-query reads each target's sources as one unit
  python3 python3-pyvisa python3-pyvisa-py python3-numpy   # scripts/readme-example.sh: the README's script example
  lxi-tools     # scripts/readme-example.sh: a VISA tool of its own asks "*IDN?" over the raw socket
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q >/dev/null
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

# A comma-decimal locale lets the tests prove that files always use ".".
if command -v locale >/dev/null && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  if [ -f /etc/locale.gen ] && [ -w /etc/locale.gen ]; then
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    locale-gen >/dev/null 2>&1 || true
  fi
fi
exit 0
