#!/usr/bin/env python3
"""Keeps the layers apart, reading the rules from the build files themselves.

- Qt by module: a folder under src/ includes Qt headers only from the Qt modules its
  CMakeLists.txt asks for (find_package(Qt6 ... COMPONENTS ...)) and the modules those build on;
  a folder that asks for none (src/fetchcore, src/veska) includes no Qt at all. A file belongs to
  the nearest folder with a CMakeLists.txt, so src/formats/chooser/ has a rule of its own.
- Another library's headers only from its include/: "<lib>/<path>" in src/ must name a header
  under src/<lib>/**/include/<lib>/ (or the generated <lib>_export.h), unless the including
  folder's CMakeLists.txt links <lib>_internals, which says so in the build.
- libav and SDL headers only in src/veska.

Usage: check_deps.py SOURCE_DIR [QT_HEADERS_DIR]. A wrong folder fails rather than passing.
"""
import os
import re
import subprocess
import sys

# The modules each Qt module builds on (those src/ may ask for); any other builds on Core.
QT_BASES = {
    "Core": [],
    "Gui": ["Core"],
    "Widgets": ["Gui"],
    "Svg": ["Gui"],
    "SvgWidgets": ["Svg", "Widgets"],
    "OpenGL": ["Gui"],
    "OpenGLWidgets": ["OpenGL", "Widgets"],
    "PrintSupport": ["Widgets"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
FIND_QT = re.compile(r"find_package\(\s*Qt6\b([^)]*)\)")


def closure(modules):
    out, todo = set(), list(modules)
    while todo:
        module = todo.pop()
        if module not in out:
            out.add(module)
            todo.extend(QT_BASES.get(module, ["Core"]))
    return out


def qt_header_modules(qt_headers):
    table = {}
    for entry in sorted(os.listdir(qt_headers)):
        path = os.path.join(qt_headers, entry)
        if entry.startswith("Qt") and os.path.isdir(path):
            module = entry[2:]
            table.setdefault(entry, set()).add(module)
            for name in os.listdir(path):
                if name.startswith("Q") and os.path.isfile(os.path.join(path, name)):
                    table.setdefault(name, set()).add(module)
    return table


def header_modules(header, table):
    match = re.match(r"Qt([A-Za-z]+)/", header)
    if match:
        return {match.group(1)}
    return table.get(header, set())


def main(argv):
    if len(argv) < 2 or not os.path.isdir(os.path.join(argv[1], "src")):
        print(f"check-deps: '{argv[1] if len(argv) > 1 else ''}' is not a source folder "
              "(no src/ in it)", file=sys.stderr)
        return 2
    qt_headers = argv[2] if len(argv) > 2 else ""
    if not qt_headers:
        try:
            qt_headers = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_HEADERS"],
                                        capture_output=True, text=True).stdout.strip()
        except OSError:
            qt_headers = ""
    if not os.path.isdir(os.path.join(qt_headers, "QtCore")):
        print(f"check-deps: no Qt headers folder (with QtCore/) at '{qt_headers}'",
              file=sys.stderr)
        return 2
    table = qt_header_modules(qt_headers)
    src = os.path.join(argv[1], "src")
    libraries = {e for e in os.listdir(src) if os.path.isdir(os.path.join(src, e))}
    public = set()
    for lib in libraries:
        for root, _, names in os.walk(os.path.join(src, lib)):
            rel = os.path.relpath(root, src).split(os.sep)
            if "include" in rel:
                under = rel[rel.index("include") + 1:]
                public.update("/".join(under + [n]) for n in names)

    # Every file to the nearest folder (relative to src/) holding a CMakeLists.txt.
    folders = {}
    for root, dirs, names in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(root, src)
        if rel == ".":
            continue
        owner = rel if "CMakeLists.txt" in names else folders.get(os.path.dirname(rel))
        folders[rel] = owner

    problems = {}

    def report(title, line):
        problems.setdefault(title, []).append(line)

    rules = {}
    for root, _, names in sorted(os.walk(src)):
        rel = os.path.relpath(root, src)
        owner = folders.get(rel)
        if owner is None:
            continue
        if owner not in rules:
            with open(os.path.join(src, owner, "CMakeLists.txt"), encoding="utf-8") as f:
                cmake = f.read()
            asked = []
            for found in FIND_QT.findall(cmake):
                asked += [w for w in found.split()
                          if w not in ("REQUIRED", "COMPONENTS", "OPTIONAL_COMPONENTS", "QUIET")]
            internals = {lib for lib in libraries
                         if re.search(rf"(^|[^\w-]){re.escape(lib)}_internals([^\w-]|$)", cmake)}
            rules[owner] = (asked, closure(asked), internals)
        asked, allowed, internals = rules[owner]
        own = owner.split("/")[0]
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            shown = os.path.relpath(path, src)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    match = INCLUDE.match(text)
                    if not match:
                        continue
                    header = match.group(2)
                    where = f"{shown}:{number}: {text.strip()}"
                    modules = header_modules(header, table) if header.startswith("Q") else set()
                    if modules and not modules & allowed:
                        report(f"Qt header of a module src/{owner}/CMakeLists.txt does not ask "
                               f"for (it asks for: {' '.join(asked) or 'none'}):",
                               f"{where} (Qt{'/'.join(sorted(modules))})")
                    if re.match(r"(libav|libsw|SDL)", header) and own != "veska":
                        report("libav or SDL include outside src/veska:", where)
                    lib = header.split("/")[0]
                    if (match.group(1) == '"' and "/" in header and lib in libraries
                            and lib != own and lib not in internals and header not in public
                            and header != f"{lib}/{lib}_export.h"):
                        report("private header of another library (not under its include/, "
                               "and no <lib>_internals in the build file):", where)
    for title, lines in problems.items():
        print(f"check-deps: {title}")
        print("\n".join(lines))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
