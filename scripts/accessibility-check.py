"""Reads the running Tabulix through the accessibility bus, as a screen reader does.

Prints every window the program announces, with its role and name, and the main window's
controls. Drives the program from the keyboard alone (keys sent through the bus): the
page "Datos" (its rows load under the progress window), the page of sums and "Añadir"
(the input dialog), Escape. Exits 1 when a window is not announced as expected.

    python3 accessibility-check.py "Tabulix 1.0.0"
"""
import sys
import time

import pyatspi

CONTROL_MASK = 1 << 2
TAB = 0xFF09
SPACE = 0x20
ESCAPE = 0xFF1B


def key(keysym, control=False):
    if control:
        pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_LOCKMODIFIERS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    if control:
        pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_UNLOCKMODIFIERS)
    time.sleep(0.3)


def application(seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "tabulix":
                return app
        time.sleep(0.2)
    sys.exit("Tabulix no aparece en el bus de accesibilidad")


def windows(app):
    seen = []
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None:
            seen.append((child.getRoleName(), child.name))
    return seen


def tree(accessible, depth=0, limit=2):
    lines = ["  " * depth + "[%s] %r" % (accessible.getRoleName(), accessible.name)]
    if depth < limit:
        for i in range(accessible.childCount):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                lines.extend(tree(child, depth + 1, limit))
    return lines


class Watcher:
    def __init__(self, app):
        self.app = app
        self.failures = []

    def expect(self, role, name, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if (role, name) in windows(self.app):
                print("visto   %-7s %r" % (role, name))
                return True
            time.sleep(0.02)
        print("FALTA   %-7s %r (se ven %r)" % (role, name, windows(self.app)))
        self.failures.append((role, name))
        return False


def main():
    title = sys.argv[1]
    app = application()
    watch = Watcher(app)
    if watch.expect("frame", title):
        frame = [app.getChildAtIndex(i) for i in range(app.childCount)][0]
        print("\n".join(tree(frame)))
    time.sleep(1)

    key(TAB, control=True)  # the page "Datos": its rows load under the progress window
    watch.expect("dialog", "Procesando...")
    deadline = time.time() + 60
    while ("dialog", "Procesando...") in windows(app) and time.time() < deadline:
        time.sleep(0.1)

    key(TAB, control=True)  # the page of sums
    key(TAB)  # "Añadir"
    key(SPACE)
    watch.expect("dialog", "Introduzca un valor.")
    key(ESCAPE)
    sys.exit(1 if watch.failures else 0)


main()
