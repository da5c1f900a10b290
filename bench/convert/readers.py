#!/usr/bin/env python3
"""Reads two workbooks that hold the same cells with every spreadsheet reader at hand and
says whether each reader sees the same in both.

    /usr/bin/python3 readers.py OURS.xlsx REFERENCE.xlsx

OURS is tabulix-convert's workbook, REFERENCE the bare C program's, written by libxlsxwriter.
The readers: openpyxl, pandas, Gnumeric (ssconvert) and LibreOffice headless, each skipped
with a note when it is not installed. The two writers may give a number's last binary digit
differently (a formula's result, summed in another order), so numbers count as the same
within 1e-15 for openpyxl and pandas, and within 1e-14 in the CSV text of the converters,
which print 15 significant digits.
Exits 1 when a reader sees the two differently.
"""

import csv
import math
import os
import shutil
import subprocess
import sys
import tempfile


def same_number(a, b):
    return a == b or (isinstance(a, float) and isinstance(b, float)
                      and math.isclose(a, b, rel_tol=1e-15, abs_tol=0.0))


def with_openpyxl(ours, reference):
    import openpyxl

    def rows(path):
        book = openpyxl.load_workbook(path, read_only=True)
        yield from book.worksheets[0].iter_rows(values_only=True)

    count = 0
    for number, (left, right) in enumerate(zip(rows(ours), rows(reference)), start=1):
        if len(left) != len(right) or not all(map(same_number, left, right)):
            return False, f"fila {number} distinta: {left!r} / {right!r}"
        count = number
    return True, f"{count} filas iguales"


def with_pandas(ours, reference):
    import pandas
    left = pandas.read_excel(ours, header=None)
    right = pandas.read_excel(reference, header=None)
    try:
        pandas.testing.assert_frame_equal(left, right, check_exact=False, rtol=1e-15, atol=0)
    except AssertionError as error:
        return False, str(error).splitlines()[0]
    return True, f"{left.shape[0]} filas x {left.shape[1]} columnas iguales"


def converted(command, folder, name):
    """Runs command (which writes folder/name) and returns the file's bytes."""
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(folder, name), "rb") as converted_file:
        return converted_file.read()


def same_field(a, b):
    if a == b:
        return True
    try:
        return math.isclose(float(a), float(b), rel_tol=1e-14, abs_tol=0.0)
    except ValueError:
        return False


def same_csv(left, right):
    if left == right:
        return True, "%d líneas de CSV iguales, byte a byte" % left.count(b"\n")
    left_lines, right_lines = left.decode().splitlines(), right.decode().splitlines()
    if len(left_lines) != len(right_lines):
        return False, f"{len(left_lines)} líneas / {len(right_lines)}"
    for number, (a, b) in enumerate(zip(csv.reader(left_lines), csv.reader(right_lines)), 1):
        if len(a) != len(b) or not all(map(same_field, a, b)):
            return False, f"línea {number} distinta: {a!r} / {b!r}"
    return True, f"{len(left_lines)} líneas de CSV iguales (números dentro de 1e-14)"


def with_gnumeric(ours, reference):
    if not shutil.which("ssconvert"):
        return True, "omitido: ssconvert (gnumeric) no está instalado"
    with tempfile.TemporaryDirectory() as folder:
        texts = [converted(["ssconvert", path, os.path.join(folder, f"{i}.csv")], folder,
                           f"{i}.csv") for i, path in enumerate((ours, reference))]
    return same_csv(*texts)


def with_libreoffice(ours, reference):
    if not shutil.which("soffice"):
        return True, "omitido: LibreOffice (soffice) no está instalado"
    with tempfile.TemporaryDirectory() as folder:
        texts = []
        for i, path in enumerate((ours, reference)):
            copy = os.path.join(folder, f"{i}.xlsx")
            shutil.copyfile(path, copy)
            texts.append(converted(
                ["soffice", f"-env:UserInstallation=file://{folder}/profile", "--headless",
                 "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir",
                 folder, copy], folder, f"{i}.csv"))
    return same_csv(*texts)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    ours, reference = argv
    failed = False
    for name, read in (("openpyxl", with_openpyxl), ("pandas", with_pandas),
                       ("Gnumeric", with_gnumeric), ("LibreOffice", with_libreoffice)):
        try:
            same, what = read(ours, reference)
        except ImportError:
            same, what = True, "omitido: no está instalado"
        failed = failed or not same
        print(f"{name}: {'IGUALES' if same else 'DISTINTOS'}: {what}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
