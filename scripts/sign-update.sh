#!/usr/bin/env bash
# The maker's signing of updates. Tabulix believes a published version only when
# zorudari.xml.sig is a valid Ed25519 signature of zorudari.xml by the key whose public
# half is built into the program (update/UpdateKey.pem).
#
#   sign-update.sh keygen PRIVATE_KEY [PUBLIC_KEY]
#       Makes a new key pair: the private key goes to PRIVATE_KEY (outside the
#       repository, readable by its owner only; an existing file is never replaced), the
#       public key to PUBLIC_KEY (default: update/UpdateKey.pem, which the build embeds).
#   sign-update.sh sign PRIVATE_KEY VERSION SETUP FOLDER
#       Writes the release into FOLDER: zorudari.xml (VERSION and SETUP's sha256),
#       zorudari.exe (a copy of SETUP) and zorudari.xml.sig. Publish the three together.
set -euo pipefail

repository="$(cd "$(dirname "$0")/.." && pwd -P)"

usage() {
    sed -n '6,12p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

fail() {
    echo "sign-update.sh: $*" >&2
    exit 1
}

# True when the path lies inside the repository (where a private key must never go).
inside_repository() {
    local folder
    folder="$(realpath -m "$(dirname "$1")")"
    [[ "$folder/" == "$repository/"* ]]
}

keygen() {
    local private="$1" public="${2:-$repository/update/UpdateKey.pem}"
    inside_repository "$private" &&
        fail "la clave privada no puede guardarse dentro del repositorio: $private"
    [[ -e "$private" ]] && fail "ya existe $private; no se reemplaza una clave privada"
    mkdir -p "$(dirname "$private")" "$(dirname "$public")"
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$private")
    openssl pkey -in "$private" -pubout -out "$public.tmp"
    mv "$public.tmp" "$public"
    echo "Clave privada: $private (guárdela fuera del repositorio, sin compartirla)"
    echo "Clave pública: $public"
}

sign() {
    local private="$1" version="$2" setup="$3" folder="$4"
    [[ -r "$private" ]] || fail "no se puede leer la clave privada $private"
    [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
        fail "la versión debe ser cuatro números separados por puntos: $version"
    [[ -f "$setup" && -s "$setup" ]] || fail "no existe el instalador o está vacío: $setup"
    # Signing with a key the program does not know would publish an update nobody takes.
    if [[ -f "$repository/update/UpdateKey.pem" ]] &&
        ! cmp -s <(openssl pkey -in "$private" -pubout) "$repository/update/UpdateKey.pem"; then
        echo "Aviso: la clave no es la de update/UpdateKey.pem; este programa no aceptará la" \
            "firma" >&2
    fi

    mkdir -p "$folder"
    work="$(mktemp -d "$folder/.firma.XXXXXX")" # global: the exit trap removes it
    trap 'rm -rf "$work"' EXIT
    local digest
    digest="$(sha256sum "$setup" | cut -d' ' -f1)"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<update>\n  <version>%s</version>\n  <sha256>%s</sha256>\n</update>\n' \
        "$version" "$digest" >"$work/zorudari.xml"
    cp "$setup" "$work/zorudari.exe"
    openssl pkeyutl -sign -rawin -inkey "$private" -in "$work/zorudari.xml" \
        -out "$work/zorudari.xml.sig"
    # The signature last: until it is in place, no half-written release is believed.
    mv -f "$work/zorudari.exe" "$work/zorudari.xml" "$folder/"
    mv -f "$work/zorudari.xml.sig" "$folder/"
    echo "Publique juntos: $folder/zorudari.xml, $folder/zorudari.xml.sig, $folder/zorudari.exe"
}

case "${1:-}" in
keygen)
    (($# == 2 || $# == 3)) || usage
    keygen "${@:2}"
    ;;
sign)
    (($# == 5)) || usage
    sign "${@:2}"
    ;;
*)
    usage
    ;;
esac
