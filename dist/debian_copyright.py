#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes debian/copyright (the machine-readable format) from LICENSE and assets/CREDITS.

usage: debian_copyright.py [--check] [--credits FILE] [--out FILE]

The project's own files take the copyright line and the text of LICENSE; every CREDITS section
("== files, files (remark) ==", then "Copyright:" and "License:" lines, then prose that becomes
the paragraph's comment) adds a paragraph after it. A licence needs its text in dist/licenses or a
copy in Debian's common licences; anything missing stops with an error rather than write a
copyright file that names a licence without its text. With --check, nothing is written and the
status says whether OUT (debian/copyright by default) is what the sources give.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME = "Velmora 3D"
# Debian's short name for the licence LICENSE holds (SPDX calls it MIT).
OWN_LICENCE = "Expat"
# Licences every Debian system carries in /usr/share/common-licenses.
COMMON = {"Apache-2.0", "Artistic", "BSD", "CC0-1.0", "GFDL-1.2", "GFDL-1.3", "GPL-1", "GPL-2", "GPL-3",
          "LGPL-2", "LGPL-2.1", "LGPL-3", "MPL-1.1", "MPL-2.0"}


def field_text(text):
    """Continuation lines of a field: one leading space, empty lines as " ."."""
    lines = text.strip("\n").split("\n")
    return "\n".join(" " + l.rstrip() if l.strip() else " ." for l in lines)


def parse_licence(text):
    """(copyright holder line, licence text) of an MIT LICENSE file."""
    m = re.search(r"^Copyright (?:\(c\) )?(.+)$", text, flags=re.M)
    if not m:
        raise ValueError("LICENSE has no Copyright line")
    body = text[m.end():].strip("\n")
    if not body:
        raise ValueError("LICENSE has no licence text after its Copyright line")
    return m.group(1).strip(), body


def parse_credits(text):
    sections = []
    for block in re.split(r"^== ", text, flags=re.M)[1:]:
        header, _, body = block.partition("\n")
        if not header.endswith(" =="):
            raise ValueError("section header without a closing '==': " + header)
        files = [f.strip() for f in re.sub(r"\([^)]*\)", "", header[:-3]).split(",") if f.strip()]
        fields = {}
        lines = body.split("\n")
        while lines and re.match(r"^(Copyright|License): ", lines[0]):
            key, _, value = lines.pop(0).partition(": ")
            fields[key] = value.strip()
        for key in ("Copyright", "License"):
            if not fields.get(key):
                raise ValueError("section %s has no %s line" % (header[:-3], key))
        sections.append((files, fields["Copyright"], fields["License"], "\n".join(lines).strip("\n")))
    if not sections:
        raise ValueError("no sections")
    return sections


def licence_names(expression):
    return [n for n in re.split(r"\s+(?:and|or)\s+|,\s*", expression) if n]


def maintainer(control):
    m = re.search(r"^Maintainer: (.+)$", control, flags=re.M)
    if not m:
        raise ValueError("debian/control has no Maintainer")
    return m.group(1).strip()


def copyright_text(licence, credits, licence_dir, contact):
    holder, own_text = parse_licence(licence)
    paragraphs = ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                  "Upstream-Name: %s\nUpstream-Contact: %s" % (NAME, contact),
                  "Files: *\nCopyright: %s\nLicense: %s" % (holder, OWN_LICENCE)]
    used = [OWN_LICENCE]
    for files, copyright, lic, comment in parse_credits(credits):
        p = "Files: %s\nCopyright: %s\nLicense: %s" % (" ".join(files), copyright, lic)
        if comment:
            p += "\nComment:\n" + field_text(comment)
        paragraphs.append(p)
        used += licence_names(lic)
    for lic in dict.fromkeys(used):
        path = os.path.join(licence_dir, lic)
        if lic == OWN_LICENCE:
            paragraphs.append("License: %s\n%s" % (lic, field_text(own_text)))
        elif os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                paragraphs.append("License: %s\n%s" % (lic, field_text(f.read())))
        elif lic in COMMON:
            paragraphs.append("License: %s\n On Debian systems, the full text of this licence can be found in\n"
                              " /usr/share/common-licenses/%s." % (lic, lic))
        else:
            raise ValueError("no text for the licence %s (add %s)" % (lic, path))
    return "\n\n".join(paragraphs) + "\n"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--licence", default=os.path.join(ROOT, "LICENSE"))
    ap.add_argument("--credits", default=os.path.join(ROOT, "assets", "CREDITS"))
    ap.add_argument("--licence-dir", default=os.path.join(ROOT, "dist", "licenses"))
    ap.add_argument("--control", default=os.path.join(ROOT, "debian", "control"))
    ap.add_argument("--out", default=os.path.join(ROOT, "debian", "copyright"))
    args = ap.parse_args(argv[1:])
    texts = []
    for path in (args.licence, args.credits, args.control):
        with open(path, encoding="utf-8") as f:
            texts.append(f.read())
    text = copyright_text(texts[0], texts[1], args.licence_dir, maintainer(texts[2]))
    if args.check:
        try:
            with open(args.out, encoding="utf-8") as f:
                current = f.read()
        except FileNotFoundError:
            current = None
        if current != text:
            sys.exit("debian_copyright.py: %s is not what LICENSE and CREDITS give; run dist/debian_copyright.py"
                     % args.out)
        return
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (ValueError, OSError) as e:
        sys.exit("debian_copyright.py: %s" % e)
