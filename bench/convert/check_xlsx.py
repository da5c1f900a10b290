#!/usr/bin/env python3
"""Checks the workbooks of the conversion benchmark and counts their cells.

    python3 check_xlsx.py BOOK.xlsx [BOOK2.xlsx ...]
    python3 check_xlsx.py --same A.xlsx B.xlsx
    python3 check_xlsx.py --cells A.xlsx B.xlsx

Each workbook must be a readable zip whose XML parts are all well-formed. For the
first sheet it prints rows, cells, numbers, texts and formulas. With --same it also
compares the sheetData of the two sheets byte for byte (both written by
libxlsxwriter, the same cells give the same bytes) and exits 1 when they differ,
naming the first row that does. With --cells the two sheets may be written by
different writers: it compares them cell by cell (reference, type, formula (a
shared one as its own cell reads it), value; numbers as numbers, so that 0.3 and
0.30000000000000004 written by two number formats agree within 1e-15), and also
opens A with openpyxl, when it is installed, reading its first rows.
"""

import hashlib
import re
import sys
import xml.parsers.expat
import zipfile

SHEET = "xl/worksheets/sheet1.xml"
CHUNK = 1 << 20
CELL = re.compile(rb"<c[ >]")
ROW = re.compile(rb"<row[ >]")
FORMULA = re.compile(rb"<f[ >]")
TYPE = re.compile(rb'<c [^>]*?t="([a-zA-Z]+)"')


class SheetFacts:
    def __init__(self):
        self.rows = self.cells = self.formulas = 0
        self.types = {}
        self.digest = hashlib.sha256()
        self.in_data = False

    def feed(self, piece):
        """piece: XML text ending before a '<' (or at the end of the file)."""
        self.rows += len(ROW.findall(piece))
        self.cells += len(CELL.findall(piece))
        self.formulas += len(FORMULA.findall(piece))
        for kind in TYPE.findall(piece):
            kind = kind.decode()
            self.types[kind] = self.types.get(kind, 0) + 1
        # The sheetData bytes, for --same.
        start = piece.find(b"<sheetData") if not self.in_data else 0
        if start >= 0:
            self.in_data = True
            end = piece.find(b"</sheetData>")
            self.digest.update(piece[start:end if end >= 0 else len(piece)])
            if end >= 0:
                self.in_data = False

    def numbers(self):
        # A cell with no t attribute holds a number, as does t="n".
        return self.cells - sum(self.types.values()) + self.types.get("n", 0)

    def texts(self):
        return sum(self.types.get(k, 0) for k in ("s", "inlineStr"))


def well_formed(data, name):
    parser = xml.parsers.expat.ParserCreate()
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError as error:
        raise SystemExit(f"{name}: XML mal formado: {error}")


def check(path):
    with zipfile.ZipFile(path) as book:
        bad = book.testzip()
        if bad:
            raise SystemExit(f"{path}: entrada dañada en el zip: {bad}")
        for name in book.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                if name != SHEET:
                    well_formed(book.read(name), f"{path}:{name}")
        facts = SheetFacts()
        parser = xml.parsers.expat.ParserCreate()
        carry = b""
        with book.open(SHEET) as sheet:
            while True:
                chunk = sheet.read(CHUNK)
                try:
                    parser.Parse(chunk, not chunk)
                except xml.parsers.expat.ExpatError as error:
                    raise SystemExit(f"{path}:{SHEET}: XML mal formado: {error}")
                if not chunk:
                    facts.feed(carry)
                    break
                data = carry + chunk
                cut = data.rfind(b"<")
                cut = cut if cut > 0 else len(data)
                facts.feed(data[:cut])
                carry = data[cut:]
    return facts


def first_difference(a, b):
    """The first row whose XML differs, read again from both files."""
    for number, (left, right) in enumerate(zip(_rows(a), _rows(b))):
        if left != right:
            return number, left[:300], right[:300]
    return None


CELL_PARTS = re.compile(
    rb'<c r="([A-Z]+[0-9]+)"(?: s="([0-9]+)")?(?: t="([a-zA-Z]+)")?(?:/>|>(.*?)</c>)', re.S)
# A formula plain, or one of a shared group: its first cell (with the range) or another.
INNER = re.compile(
    rb'<f(?: t="shared")?( ref="[^"]*")?(?: si="([0-9]+)")?(?:/>|>(.*?)</f>)'
    rb"|<v>(.*?)</v>|<t[^>]*>(.*?)</t>", re.S)
REFERENCE = re.compile(rb"(?<![A-Za-z0-9_$.])(\$?)([A-Z]{1,3})(\$?)([0-9]+)(?![0-9(A-Za-z_])")
PLACE = re.compile(rb"([A-Z]+)([0-9]+)")


def place(ref):
    """A cell reference as its column and row numbers."""
    letters, row = PLACE.fullmatch(ref).groups()
    column = 0
    for letter in letters:
        column = column * 26 + letter - ord("A") + 1
    return column, int(row)


def letters(column):
    name = b""
    while column > 0:
        column, rest = divmod(column - 1, 26)
        name = bytes([ord("A") + rest]) + name
    return name


def moved(formula, columns, rows):
    """A shared group's formula as a cell so far from its first cell reads it."""
    def move(match):
        column, row = place(match[2] + match[4])
        column += 0 if match[1] else columns
        row += 0 if match[3] else rows
        return match[1] + letters(column) + match[3] + str(row).encode()
    return REFERENCE.sub(move, formula)


def cells_of(fragment, groups):
    """groups: each shared formula group's first cell and formula, kept from row to row."""
    cells = []
    for ref, style, kind, inner in CELL_PARTS.findall(fragment):
        formula = value = b""
        for first, group, f, v, t in INNER.findall(inner or b""):
            if group and first:
                groups[group] = (ref, f)
            elif group:
                (column, row), (start, text) = place(ref), groups[group]
                first_column, first_row = place(start)
                f = moved(text, column - first_column, row - first_row)
            formula += f
            value += v + t
        cells.append((ref, style, kind or b"n", formula, value))
    return cells


def same_value(kind, left, right):
    if left == right:
        return True
    if kind != b"n":
        return False
    try:
        a, b = float(left), float(right)
    except ValueError:
        return False
    return abs(a - b) <= abs(b) * 1e-15


def compare_cells(a, b):
    """The first row whose cells differ, or None."""
    groups_a, groups_b = {}, {}
    for number, (left, right) in enumerate(zip(_rows(a), _rows(b))):
        if left == right:
            # Alike, but a shared group that starts here is read by rows further on.
            if b' ref="' in left:
                cells_of(left, groups_a)
                cells_of(right, groups_b)
            continue
        lc, rc = cells_of(left, groups_a), cells_of(right, groups_b)
        if len(lc) != len(rc) or any(
                l[:4] != r[:4] or not same_value(l[2], l[4], r[4]) for l, r in zip(lc, rc)):
            return number, left[:300], right[:300]
    return None


def _rows(path):
    with zipfile.ZipFile(path) as book, book.open(SHEET) as sheet:
        carry = b""
        while True:
            chunk = sheet.read(CHUNK)
            data = carry + chunk
            # A row that follows the one before may come without its number: "<row>".
            parts = ROW.split(data)
            carry = parts.pop() if chunk else b""
            yield from parts
            if not chunk:
                if carry:
                    yield carry
                return


def open_with_openpyxl(path, rows=1000):
    try:
        import openpyxl
    except ImportError:
        return "openpyxl no está instalado"
    book = openpyxl.load_workbook(path, read_only=True)
    sheet = book.worksheets[0]
    read = sum(1 for _ in sheet.iter_rows(max_row=rows, values_only=True))
    return f"openpyxl abre {path} ({sheet.title}; {read} primeras filas leídas)"


def main(argv):
    same = argv[:1] == ["--same"]
    by_cells = argv[:1] == ["--cells"]
    paths = argv[1:] if same or by_cells else argv
    if not paths or ((same or by_cells) and len(paths) != 2):
        print(__doc__, file=sys.stderr)
        return 2
    results = []
    for path in paths:
        facts = check(path)
        results.append(facts)
        print(f"{path}: bien formado; {facts.rows} filas, {facts.cells} celdas "
              f"({facts.numbers()} números, {facts.texts()} textos, "
              f"{facts.formulas} fórmulas)")
    if same:
        a, b = results
        counts = (a.rows, a.cells, a.numbers(), a.texts(), a.formulas)
        if counts != (b.rows, b.cells, b.numbers(), b.texts(), b.formulas):
            print("DISTINTOS: el número de celdas no coincide")
            return 1
        if a.digest.digest() != b.digest.digest():
            found = first_difference(*paths)
            print("DISTINTOS: mismas cuentas, celdas distintas")
            if found:
                print(f"  primera fila distinta (fragmento {found[0]}):\n  {found[1]!r}\n"
                      f"  {found[2]!r}")
            return 1
        print("IGUALES: las mismas celdas, byte a byte")
    if by_cells:
        a, b = results
        counts = (a.rows, a.cells, a.numbers(), a.texts(), a.formulas)
        if counts != (b.rows, b.cells, b.numbers(), b.texts(), b.formulas):
            print("DISTINTOS: el número de celdas no coincide")
            return 1
        found = compare_cells(*paths)
        if found:
            print(f"DISTINTOS: primera fila distinta (fragmento {found[0]}):\n  {found[1]!r}\n"
                  f"  {found[2]!r}")
            return 1
        print("IGUALES: las mismas celdas, tipos, fórmulas y valores")
        print(open_with_openpyxl(paths[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
