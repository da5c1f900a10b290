#!/usr/bin/env python3
"""Writes a large, deterministic CSV file for the read-and-split benchmark.

The content looks like a real sales export: a header of Spanish captions with
accents, dates, codes, numbers with decimals, quoted fields holding the separator
and doubled quotation marks, empty fields. Most lines are UTF-8; about one line
in twenty is written in Windows-1252 (accents as single bytes), as files that
passed through old programs are. Lines end in CR LF.

Usage: gen_csv.py OUTPUT [SIZE_MB] [--seed N] [--rows N] [--columns LIST]
SIZE_MB is in millions of bytes (default 120); the file ends at the first line
end past that size, or after --rows data lines when given. --columns keeps only
the named columns (their 0-based numbers, comma-separated, in header order); the
values drawn are the same, so a column holds the same data whichever others are
kept.
"""

import argparse
import random
import sys

HEADER = [
    "Fecha", "Código", "Descripción", "Categoría", "Cantidad", "Precio unitario",
    "Descuento", "Importe", "Cliente", "Población", "Provincia", "Observaciones",
]

CATEGORIES = [
    "Ferretería", "Electrónica", "Alimentación", "Jardinería", "Papelería",
    "Droguería", "Menaje", "Iluminación", "Fontanería", "Climatización",
]

PRODUCTS = [
    "Tornillo cabeza hexagonal", "Bombilla LED cálida", "Cinta aislante",
    "Taladro percutor", "Café molido", "Aceite de oliva virgen extra",
    "Azúcar moreno", "Maceta de barro", "Manguera extensible", "Cuaderno A4",
    "Bolígrafo azul", "Lejía perfumada", "Sartén antiadherente",
    "Cacerola de acero", "Flexómetro", "Grifo monomando", "Radiador de aceite",
    "Ventilador de pie", "Termómetro digital", "Pilas alcalinas",
]

SIZES = ["3/8", "1/2", "5", "12", "24", "40"]

SURNAMES = [
    "García", "Fernández", "González", "Rodríguez", "López", "Martínez",
    "Sánchez", "Pérez", "Gómez", "Martín", "Jiménez", "Ruiz", "Hernández",
    "Díaz", "Moreno", "Muñoz", "Álvarez", "Romero", "Alonso", "Gutiérrez",
    "Navarro", "Torres", "Domínguez", "Vázquez", "Ramos", "Gil", "Ramírez",
    "Serrano", "Blanco", "Suárez", "Molina", "Morales", "Ortega", "Delgado",
    "Castro", "Ortiz", "Rubio", "Marín", "Sanz", "Núñez", "Iglesias",
    "Medina", "Garrido", "Cortés", "Castillo", "Santos", "Lozano", "Guerrero",
]

NAMES = [
    "José", "María", "Antonio", "Carmen", "Manuel", "Josefa", "Francisco",
    "Ana", "David", "Lucía", "Jesús", "Ángela", "Raúl", "Inés", "Adrián",
    "Sofía", "Óscar", "Begoña", "Iñaki", "Nuria", "Rubén", "Mónica",
]

COMPANIES = [
    "Suministros Ibéricos S.L.", "Distribuciones Peñalara S.A.",
    "Comercial Añón y Hermanos", "Ferretería La Única", "Almacenes Núñez",
]

TOWNS = [
    ("Cádiz", "Cádiz"), ("Logroño", "La Rioja"), ("A Coruña", "A Coruña"),
    ("Ávila", "Ávila"), ("Málaga", "Málaga"), ("León", "León"),
    ("Córdoba", "Córdoba"), ("Almería", "Almería"), ("Cáceres", "Cáceres"),
    ("Jaén", "Jaén"), ("San Sebastián", "Guipúzcoa"), ("Móstoles", "Madrid"),
    ("Alcalá de Henares", "Madrid"), ("Castellón de la Plana", "Castellón"),
    ("Mérida", "Badajoz"), ("Gijón", "Asturias"), ("Vitoria", "Álava"),
    ("Segovia", "Segovia"), ("Zaragoza", "Zaragoza"), ("Getafe", "Madrid"),
]

NOTES = [
    "", "", "", "", "Entrega urgente", "Pagado por transferencia",
    "Pendiente de revisión", "Devolución parcial, ver albarán",
    "Cliente pide factura con IVA desglosado",
    "Precio especial: campaña de otoño, válido hasta fin de mes",
    "Recogida en almacén; avisar al encargado (Tomás) antes de las 14:00",
    "Producto con defecto \"leve\", descuento aplicado",
    "Importe en €, IVA incluido",
]


def quoted(text):
    """The CSV form of a field: quoted, with its quotation marks doubled."""
    return '"' + text.replace('"', '""') + '"'


def field(text):
    """Quotes a field only when it needs it, as spreadsheet programs do."""
    if "," in text or '"' in text:
        return quoted(text)
    return text


def make_row(rnd, columns=None):
    year = rnd.choice((2022, 2023, 2024))
    date = f"{rnd.randint(1, 28):02d}/{rnd.randint(1, 12):02d}/{year}"
    code = f"ART-{rnd.randint(0, 999999):06d}"
    product = rnd.choice(PRODUCTS)
    kind = rnd.random()
    if kind < 0.25:
        description = f'{product} {rnd.choice(SIZES)}" ({rnd.choice(CATEGORIES).lower()})'
    elif kind < 0.5:
        description = f"{product}, lote {rnd.randint(1, 500)}"
    else:
        description = product
    quantity = rnd.randint(1, 2500)
    price = rnd.randint(5, 25000) / 100
    discount = rnd.choice(("", "", "0.05", "0.10", "0.15", "0.25"))
    amount = quantity * price * (1 - float(discount or 0))
    # Some exports write the amount the Spanish way, decimal comma and all.
    amount_text = f"{amount:.2f}"
    if rnd.random() < 0.3:
        amount_text = amount_text.replace(".", ",")
    if rnd.random() < 0.15:
        client = rnd.choice(COMPANIES)
    else:
        client = f"{rnd.choice(SURNAMES)} {rnd.choice(SURNAMES)}, {rnd.choice(NAMES)}"
    town, province = rnd.choice(TOWNS)
    note = rnd.choice(NOTES)
    fields = [
        date, code, field(description), rnd.choice(CATEGORIES), str(quantity),
        f"{price:.2f}", discount, field(amount_text), field(client), town, province,
        field(note),
    ]
    if columns is not None:
        fields = [fields[i] for i in columns]
    return ",".join(fields)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("size_mb", nargs="?", type=float, default=120.0)
    parser.add_argument("--seed", type=int, default=20240611)
    parser.add_argument("--rows", type=int, default=None)
    parser.add_argument("--columns", default=None)
    args = parser.parse_args()
    if args.size_mb <= 0:
        parser.error("SIZE_MB must be positive")
    columns = None
    if args.columns is not None:
        columns = [int(c) for c in args.columns.split(",")]
        if not columns or any(c < 0 or c >= len(HEADER) for c in columns):
            parser.error(f"--columns takes numbers from 0 to {len(HEADER) - 1}")
    header = HEADER if columns is None else [HEADER[i] for i in columns]

    rnd = random.Random(args.seed)
    target = int(args.size_mb * 1_000_000)
    written = 0
    chunk = []
    chunk_bytes = 0
    with open(args.output, "wb") as out:
        line = (",".join(header) + "\r\n").encode("utf-8")
        out.write(line)
        written += len(line)
        rows = 0
        while (written < target) if args.rows is None else (rows < args.rows):
            rows += 1
            text = make_row(rnd, columns) + "\r\n"
            # Windows-1252 only where it differs from UTF-8, so each such line
            # really takes the other decoding path.
            if rnd.random() < 0.05 and not text.isascii():
                line = text.encode("cp1252")
            else:
                line = text.encode("utf-8")
            chunk.append(line)
            chunk_bytes += len(line)
            written += len(line)
            if chunk_bytes >= 1 << 20:
                out.write(b"".join(chunk))
                chunk.clear()
                chunk_bytes = 0
        out.write(b"".join(chunk))
    print(f"{args.output}: {written} bytes", file=sys.stderr)


if __name__ == "__main__":
    main()
