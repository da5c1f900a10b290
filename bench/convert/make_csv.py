#!/usr/bin/env python3
"""Writes the benchmark's statistics CSV: 12 columns with Spanish captions, ","
separator, "." as decimal point, UTF-8, CRLF line ends.

The file is the same on every run (fixed seed, integer arithmetic only), so timings
taken on different days compare. Default: 1,048,575 data rows, which with the header
fill a sheet to Excel's last row; about 105 MB.

    python3 make_csv.py OUT.csv [--rows N]
"""

import argparse
import os
import random
import sys

CAPTIONS = [
    "Año", "Región", "Fecha", "Código", "Nº copias", "Importe (€)", "IVA (€)",
    "Descuento (%)", "Descripción", "Categoría", "Peso (kg)", "Observaciones",
]

# Some region names hold a comma, so about a fifth of them come quoted.
REGIONS = [
    "Andalucía", "Aragón", "Asturias, Principado de", "Balears, Illes", "Canarias",
    "Cantabria", "Castilla y León", "Castilla-La Mancha", "Cataluña",
    "Comunitat Valenciana", "Extremadura", "Galicia", "Madrid, Comunidad de",
    "Murcia, Región de", "Navarra, Comunidad Foral de", "País Vasco", "La Rioja",
    "Ceuta", "Melilla",
]
CATEGORIES = ["Novela", "Ensayo", "Poesía", "Cómic", "Infantil", "Técnico", "Arte",
              "Teatro"]
NOUNS = ["Edición", "Tirada", "Serie", "Volumen", "Estuche", "Colección", "Antología"]
ADJECTIVES = ["de bolsillo", "ilustrada", "bilingüe", "anotada", "escolar", "de lujo",
              "revisada"]
EXTRAS = ["tapa dura", "rústica", "2ª ed.", "con CD", "sin índice"]
# Mostly empty, as such columns are.
NOTES = [""] * 12 + ["Pendiente", "Revisado", "Devuelto", "Agotado", "Urgente",
                     "Reclamación nº 12", "Sin stock"]


def quoted(text):
    """The field as CSV writes it: quoted when it holds the separator or a quote."""
    if "," in text or '"' in text:
        return '"' + text.replace('"', '""') + '"'
    return text


def cents(value):
    """An amount in hundredths as a decimal text with two decimals."""
    sign = "-" if value < 0 else ""
    value = abs(value)
    return f"{sign}{value // 100}.{value % 100:02d}"


def description(rng):
    text = rng.choice(NOUNS) + " " + rng.choice(ADJECTIVES)
    kind = rng.randrange(10)
    if kind < 2:
        # A comma inside the field.
        text += ", " + rng.choice(EXTRAS)
    elif kind == 3:
        # Doubled quotes inside the field (and a comma).
        text += ', "' + rng.choice(EXTRAS) + '"'
    elif kind == 4:
        text += " nº " + str(rng.randrange(1, 60))
    return quoted(text)


def row(rng):
    year = 2014 + rng.randrange(11)
    amount = rng.randrange(100, 500_000)  # hundredths of a euro
    if rng.randrange(50) == 0:
        amount = -amount  # a refund
    vat = (amount * 21 + (50 if amount >= 0 else -50)) // 100
    weight = rng.randrange(100, 5000)  # grams
    fields = [
        str(year),
        quoted(rng.choice(REGIONS)),
        f"{rng.randrange(1, 29):02d}/{rng.randrange(1, 13):02d}/{year}",
        f"{rng.randrange(100000):05d}",
        str(rng.randrange(1, 1000)),
        cents(amount),
        cents(vat),
        f"{rng.randrange(0, 351) // 10}.{rng.randrange(10)}",
        description(rng),
        rng.choice(CATEGORIES),
        "" if rng.randrange(100) == 0 else f"{weight // 1000}.{weight % 1000:03d}",
        quoted(rng.choice(NOTES)),
    ]
    return ",".join(fields)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--rows", type=int, default=1_048_575)
    parser.add_argument("--seed", type=int, default=20240517)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    partial = args.output + ".part"
    with open(partial, "w", encoding="utf-8", newline="") as out:
        out.write(",".join(quoted(c) for c in CAPTIONS) + "\r\n")
        batch = []
        for _ in range(args.rows):
            batch.append(row(rng))
            if len(batch) == 10000:
                out.write("\r\n".join(batch) + "\r\n")
                batch.clear()
        if batch:
            out.write("\r\n".join(batch) + "\r\n")
    # Only a complete file takes the final name, so a stopped run is never cached.
    os.replace(partial, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
