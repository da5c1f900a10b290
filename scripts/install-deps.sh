#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tabulix need,
# only those that are missing, and the es_ES.UTF-8 locale the tests use. Scripts that need
# more (a window manager, the accessibility bus) name their own packages as arguments.
set -euo pipefail

PACKAGES=("$@"
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
    qt6-base-dev qt6-translations-l10n libisal-dev libxlsxwriter-dev zlib1g-dev
    libgtest-dev libminizip-dev locales xvfb xauth fonts-dejavu-core fonts-liberation2
    binutils xdg-utils libssl-dev openssl qt6-svg-dev desktop-file-utils appstream
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done
if ((${#missing[@]})); then
    echo "Instalando: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
    sed -i 's/^# *\(es_ES.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^es_ES.UTF-8 UTF-8' /etc/locale.gen || echo 'es_ES.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
fi
