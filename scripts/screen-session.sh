# Sourced by the sessions of scripts/screenshots.sh and screenshots-windows.sh, inside the
# virtual display, with SHOTS the folder the pictures go to.

shot() { # shot NAME [PAUSE]: the screen, cut to the windows on it
    sleep "${2:-0.8}"
    import -window root png:- | convert - -trim +repage "$SHOTS/$1.png"
    echo "  $SHOTS/$1.png"
}
find_window() { # find_window REGEX: a visible window whose title matches, once one shows
    # Polled rather than --sync: a window that closes meanwhile (the splash) would end the
    # search with an X error. A minute at most: Wine takes a while to start a program.
    local id="" tries=0
    until id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)" && [[ -n "$id" ]]; do
        ((++tries < 600)) || { echo "Ninguna ventana $1" >&2; return 1; }
        sleep 0.1
    done
    echo "$id"
}
screen_hash() { # what the screen shows now, as a digest
    import -window root rgb:- | md5sum | cut -d' ' -f1
}
wait_change() { # wait_change HASH: until the screen differs from HASH; 30 s at most, since a
    # program under Wine on a busy machine can take that long to answer a click
    local tries=0
    while [[ "$(screen_hash)" == "$1" ]]; do
        ((++tries < 150)) || { echo "La pantalla no ha cambiado" >&2; return 0; }
        sleep 0.2
    done
}
