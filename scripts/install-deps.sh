#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zerant need,
# only those that are missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev
    qt6-base-dev fonts-dejavu-core
    iproute2 util-linux
    xvfb xauth xdotool
    openbox xclip
    strace ltrace  # system calls and library calls of zerant-cli (bench.sh, tests/cli)
    dbus-bin dbus-daemon dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    clang libclang-rt-dev
    lld  # links zerant-cli with its start-up functions side by side (cli/CMakeLists.txt)
    tshark
    zsh fish  # the completion tests run each shell
    desktop-file-utils appstream man-db
    gettext  # the catalogues: extraction, msgfmt and its checks (po/)
    locales  # de_DE.UTF-8 and fr_FR.UTF-8 for the tests, made in the build tree
    git  # ansible-test sanity (tests/ansible) lists the files from a git index
    python3-voluptuous  # the module documentation validator, run offline (tests/ansible)
)
# Installed without their recommended packages: ansible-core alone recommends
# Debian's collections bundle of about 250 MB, which nothing here uses.
# ansible-core brings ansible-playbook, ansible-galaxy, ansible-doc and
# ansible-test, which tests/ansible runs.
lean=(ansible-core)

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
missing_lean=()
for p in "${lean[@]}"; do
    installed "$p" || missing_lean+=("$p")
done
if [ "${#missing[@]}" -eq 0 ] && [ "${#missing_lean[@]}" -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]} ${missing_lean[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get -o DPkg::Lock::Timeout=600 update -q
# tshark's wireshark-common asks whether to make dumpcap setuid: it must not
# ask, and the answer is no (the tests capture inside their own namespaces).
echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo debconf-set-selections
if [ "${#missing[@]}" -gt 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
fi
if [ "${#missing_lean[@]}" -gt 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
        --no-install-recommends "${missing_lean[@]}"
fi
