"""Tells whether two workbooks hold the same cells: every sheet, value, formula and number
format. Parts of the two files that are byte-identical (besides the document properties, which
hold the time of writing) settle it at once; otherwise openpyxl reads both, cell by cell.

    python3 scripts/same-cells.py A.xlsx B.xlsx     (exit status 0 when the same)
"""
import sys
import zipfile


def parts(path):
    with zipfile.ZipFile(path) as book:
        return {name: book.read(name) for name in book.namelist() if not name.startswith("docProps/")}


def cells(path):
    import openpyxl

    book = openpyxl.load_workbook(path, read_only=True)
    for sheet in book.worksheets:
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    yield sheet.title, cell.coordinate, cell.value, cell.number_format


first, second = sys.argv[1:3]
if parts(first) == parts(second):
    print(f"Los mismos datos: {first} y {second} son idénticos salvo la fecha de escritura")
    sys.exit(0)
count = 0
for a, b in zip(cells(first), cells(second)):
    if a != b:
        print(f"Distintos: {a} frente a {b}")
        sys.exit(1)
    count += 1
left = sum(1 for _ in cells(first)) - sum(1 for _ in cells(second))
if left:
    print(f"Distintos: uno tiene {abs(left)} celdas más")
    sys.exit(1)
print(f"Las mismas celdas ({count}): {first} y {second}")
