#!/usr/bin/python3
"""Writes the release zip so that the same inputs always give the same bytes.

    write_zip.py ARCHIVE DATE KIND:NAME=PATH [KIND:NAME=PATH ...]

Each entry is stored under NAME with the content of PATH, in the order given. KIND is
"binary" (stored as it is) or "text" (line ends made CRLF, for a player's Notepad). Every
entry carries the one date DATE (YYYY-MM-DD, midnight) and the same fixed attributes; nothing
of the files on disk (their times, owners, modes) and nothing of the packing machine (its
time zone, its user) gets in. zip and cmake -E tar both copy those in.
"""
import os
import sys
import zipfile


def entry(argument):
    kind, _, rest = argument.partition(":")
    name, _, path = rest.partition("=")
    if kind not in ("binary", "text") or not name or not path:
        sys.exit(f"write_zip.py: cannot read the entry '{argument}' (KIND:NAME=PATH)")
    with open(path, "rb") as file:
        data = file.read()
    if kind == "text":
        data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return name, data


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    archive, date = sys.argv[1], sys.argv[2]
    try:
        year, month, day = (int(part) for part in date.split("-"))
    except ValueError:
        sys.exit(f"write_zip.py: the date '{date}' is not YYYY-MM-DD")
    entries = [entry(argument) for argument in sys.argv[3:]]

    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as zip_file:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(year, month, day, 0, 0, 0))
            # Made on MS-DOS, with the archive attribute alone: no Unix owner or mode. (A zero
            # would be replaced by a Unix mode of 0600.)
            info.create_system = 0
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            zip_file.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    # A zip under the release's name is always a whole one.
    os.replace(partial, archive)


if __name__ == "__main__":
    main()
