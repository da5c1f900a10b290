#!/usr/bin/env python3
"""The pandas + XlsxWriter peer of the conversion benchmark: the same 8 columns and
2 sum formulas as bench/convert/Config.ini asks of tabulix-convert, written the way
a pandas user would.

    python3 pandas_xlsx.py IN.csv OUT.xlsx
"""

import sys

import pandas as pd

KEPT = ["Año", "Región", "Fecha", "Nº copias", "Importe (€)", "IVA (€)", "Descripción",
        "Peso (kg)"]
SUMS = {
    "Total con IVA (€)": ["Importe (€)", "IVA (€)"],
    "Comprobación": ["Nº copias", "Importe (€)", "Peso (kg)"],
}


def letter(index):
    return chr(ord("A") + index)


def main(source, target):
    # Dates and codes stay text, as in the other converters.
    frame = pd.read_csv(source, sep=",", encoding="utf-8", usecols=KEPT,
                        dtype={"Fecha": str})[KEPT]
    rows = len(frame)
    for name, terms in SUMS.items():
        letters = [letter(KEPT.index(term)) for term in terms]
        frame[name] = ["=" + "+".join(f"{c}{r}" for c in letters) for r in range(2, rows + 2)]
    # XlsxWriter writes a text starting with "=" as a formula.
    with pd.ExcelWriter(target, engine="xlsxwriter") as writer:
        frame.to_excel(writer, index=False, sheet_name="Hoja1")
        sheet = writer.sheets["Hoja1"]
        sheet.freeze_panes(1, 0)
        for column, caption in enumerate(frame.columns):
            sheet.set_column(column, column, max(12, len(caption) * 1.1 + 1.5))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
