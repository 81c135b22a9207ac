#!/usr/bin/env python3
"""Reads the resources of a Windows program (a PE file) and prints what a player's Explorer shows of it:

    tests/windows/pe_resources.py PROGRAM.exe

prints one line per fact, "icon SIZES", "version KEY=VALUE" (the version information's strings) and
"manifest SETTING=VALUE" (activeCodePage, dpiAware, dpiAwareness), and exits with 1 when the program has no
icon, no version information or no manifest. Python's standard library only.
"""
import re
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    found = []
    for i in range(count):
        name, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        found.append((name.rstrip(b"\0"), vaddr, vsize, raddr, rsize))
    return found


def resources(data):
    """{type: [bytes of each resource of that type]}"""
    rsrc = [s for s in sections(data) if s[0] == b".rsrc"]
    if not rsrc:
        return {}
    _, vaddr, _, raddr, _ = rsrc[0]

    def directory(offset):
        named, ids = struct.unpack_from("<HH", data, raddr + offset + 12)
        for i in range(named + ids):
            ident, target = struct.unpack_from("<II", data, raddr + offset + 16 + 8 * i)
            yield ident, target

    found = {}
    for kind, level2 in directory(0):
        for _, level3 in directory(level2 & 0x7FFFFFFF):
            for _, entry in directory(level3 & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, raddr + entry)
                found.setdefault(kind, []).append(data[raddr + rva - vaddr:raddr + rva - vaddr + size])
    return found


def main():
    data = open(sys.argv[1], "rb").read()
    found = resources(data)
    ok = True
    groups = found.get(RT_GROUP_ICON, [])
    if groups and found.get(RT_ICON):
        count = struct.unpack_from("<H", groups[0], 4)[0]
        sizes = [groups[0][6 + 14 * i] or 256 for i in range(count)]
        print("icon " + " ".join(str(s) for s in sizes))
    else:
        print("no icon")
        ok = False
    if found.get(RT_VERSION):
        text = found[RT_VERSION][0].decode("utf-16-le", "replace")
        for key in ("FileDescription", "FileVersion", "ProductName", "ProductVersion", "LegalCopyright",
                    "OriginalFilename"):
            match = re.search(key + r"\x00+([^\x00]+)", text)
            print("version %s=%s" % (key, match.group(1) if match else ""))
    else:
        print("no version")
        ok = False
    if found.get(RT_MANIFEST):
        manifest = found[RT_MANIFEST][0].decode("utf-8", "replace")
        for setting in ("activeCodePage", "dpiAware", "dpiAwareness"):
            match = re.search(r"<%s[^>]*>([^<]*)</%s>" % (setting, setting), manifest)
            print("manifest %s=%s" % (setting, match.group(1) if match else ""))
    else:
        print("no manifest")
        ok = False
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
