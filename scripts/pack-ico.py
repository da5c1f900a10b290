"""Packs PNG pictures of one icon, at several sizes, into a Windows .ico file (PNG entries,
which Windows reads since Vista).

    python3 scripts/pack-ico.py OUT.ico A.png [B.png ...]
"""
import struct
import sys

out, pictures = sys.argv[1], sys.argv[2:]
entries = []
for path in pictures:
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path} no es un PNG")
    width, height = struct.unpack(">II", data[16:24])
    entries.append((width, height, data))
header = struct.pack("<HHH", 0, 1, len(entries))
offset = len(header) + 16 * len(entries)
directory = b""
for width, height, data in entries:
    # 256 px is written as 0, as the format has one byte for each side.
    directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(header + directory + b"".join(data for _, _, data in entries))
