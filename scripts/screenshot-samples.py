"""The screenshots' sample files: ventas.csv and the Config.ini of each copy of the program
(Config-small.ini on ventas.csv, Config-large.ini on grande.csv), in the folder given.

    python3 scripts/screenshot-samples.py FOLDER [--windows]

--windows writes the CSV paths as a Windows program under Wine sees them (Z:\\...).
"""
import random
import sys

work = sys.argv[1]
windows = "--windows" in sys.argv[2:]


def path(name):
    full = f"{work}/{name}"
    return "Z:" + full.replace("/", "\\") if windows else full


random.seed(7)
regions = ["Andalucía", "Aragón", "Cataluña", "Galicia", "Madrid", "Navarra", "País Vasco"]
with open(f"{work}/ventas.csv", "w", encoding="utf-8") as f:
    f.write("Fecha,Región,Tienda,Copias,Importe,IVA,Observaciones\n")
    for i in range(60):
        copias = random.randint(1, 40)
        importe = copias * random.randint(500, 2500) / 100
        f.write(f"2024-{1 + i % 12:02d}-{1 + i % 28:02d},{random.choice(regions)},T{100 + i % 9},"
                f"{copias},{importe:.2f},{importe * 0.21:.2f},{'Pedido urgente' if i % 7 == 0 else ''}\n")


def config(csv, sums):
    return (f"[Fichero]\nRuta={csv}\nSeparador=,\n\n[Columnas]\nFecha=True\nRegión=True\n"
            "Tienda=False\nCopias=True\nImporte=True\nIVA=True\nObservaciones=False\n"
            "Año=True\nNº copias=True\nImporte (€)=True\nIVA (€)=True\n\n"
            f"[Sumatorios]\n{sums}\n")


with open(f"{work}/Config-small.ini", "w", encoding="utf-8") as f:
    f.write(config(path("ventas.csv"), "Total con IVA=Importe,IVA\nCopias e importe=Copias,Importe"))
with open(f"{work}/Config-large.ini", "w", encoding="utf-8") as f:
    f.write(config(path("grande.csv"), "Total con IVA (€)=Importe (€),IVA (€)"))
