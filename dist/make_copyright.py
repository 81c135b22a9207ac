#!/usr/bin/env python3
"""Writes the Debian package's copyright file (Debian's machine-readable format) from LICENSE and the sections
of THIRD-PARTY-NOTICES.txt that the Linux build carries, so the licence texts are written once.

    dist/make_copyright.py OUT
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RULE = "-" * 78


def continuation(text):
    """Text as the continuation lines of a field: one space before each line, " ." for an empty one."""
    lines = text.rstrip("\n").split("\n")
    return "\n".join(" ." if not line.strip() else " " + line.rstrip() for line in lines)


def sections(notices):
    """The notices' sections: (fields, body), the fields being the lines between the two rules."""
    parts = notices.split("\n" + RULE + "\n")
    found = []
    # parts: intro, head, body, head, body, ...
    for i in range(1, len(parts) - 1, 2):
        head = parts[i].split("\n")
        fields = {"Title": head[0]}
        for line in head[1:]:
            name, _, value = line.partition(": ")
            fields[name] = value
        found.append((fields, parts[i + 1].strip("\n")))
    return found


def main():
    out_path = sys.argv[1]
    with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:
        licence = f.read()
    with open(os.path.join(ROOT, "THIRD-PARTY-NOTICES.txt"), encoding="utf-8") as f:
        notices = f.read()
    holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
    body = licence.split(holder, 1)[1].strip("\n")
    paragraphs = [
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: TARSK ENGINE 3D\n"
        "Comment: The programs carry code of the projects named below, each under its own licence;\n"
        " the Windows and browser builds carry more (THIRD-PARTY-NOTICES.txt of the source).",
        "Files: *\nCopyright: %s\nLicense: Expat\n%s" % (holder, continuation(body)),
    ]
    for fields, text in sections(notices):
        if "linux" not in fields.get("Builds", "").split():
            continue
        paragraphs.append(
            "Files: %s\nCopyright: %s\nLicense: %s\n%s\nComment: %s, in %s."
            % (fields["Files"], fields["Copyright"], fields["License"], continuation(text), fields["Title"],
               fields["In"]))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n\n".join(paragraphs) + "\n")


if __name__ == "__main__":
    main()
