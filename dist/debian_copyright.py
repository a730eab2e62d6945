#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the package's machine-readable copyright file from assets/CREDITS.

usage: debian_copyright.py CREDITS LICENSE_DIR OUT NAME CONTACT COPYRIGHT LICENSE

Every CREDITS section is "== files, files (remark) ==", then "Copyright:" and "License:" lines,
then prose that becomes the paragraph's comment. A licence needs its text in LICENSE_DIR or a
copy in Debian's common licences; anything missing stops the build rather than ship a
copyright file that names a licence without its text.
"""
import os
import re
import sys

# Licences every Debian system carries in /usr/share/common-licenses.
COMMON = {"Apache-2.0", "Artistic", "BSD", "CC0-1.0", "GFDL-1.2", "GFDL-1.3", "GPL-1", "GPL-2", "GPL-3",
          "LGPL-2", "LGPL-2.1", "LGPL-3", "MPL-1.1", "MPL-2.0"}


def field_text(text):
    """Continuation lines of a field: one leading space, empty lines as " ."."""
    lines = text.strip("\n").split("\n")
    return "\n".join(" " + l.rstrip() if l.strip() else " ." for l in lines)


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


def main(argv):
    if len(argv) != 8:
        sys.exit(__doc__)
    credits, licence_dir, out, name, contact, own_copyright, own_licence = argv[1:]
    with open(credits, encoding="utf-8") as f:
        sections = parse_credits(f.read())
    paragraphs = ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                  "Upstream-Name: %s\nUpstream-Contact: %s" % (name, contact),
                  "Files: *\nCopyright: %s\nLicense: %s" % (own_copyright, own_licence)]
    used = licence_names(own_licence)
    for files, copyright, licence, comment in sections:
        p = "Files: %s\nCopyright: %s\nLicense: %s" % (" ".join(files), copyright, licence)
        if comment:
            p += "\nComment:\n" + field_text(comment)
        paragraphs.append(p)
        used += licence_names(licence)
    for lic in dict.fromkeys(used):
        path = os.path.join(licence_dir, lic)
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                paragraphs.append("License: %s\n%s" % (lic, field_text(f.read())))
        elif lic in COMMON:
            paragraphs.append("License: %s\n On Debian systems, the full text of this licence can be found in\n"
                              " /usr/share/common-licenses/%s." % (lic, lic))
        else:
            sys.exit("debian_copyright.py: no text for the licence %s (add %s)" % (lic, path))
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n\n".join(paragraphs) + "\n")
    os.replace(tmp, out)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except ValueError as e:
        sys.exit("debian_copyright.py: %s" % e)
