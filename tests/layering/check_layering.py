#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a layer above its own.

The layers, lowest first: base; then host and lua side by side (neither
includes the other); then core; then framework and game. A layer may include
its own headers and those of the layers below it, never one above.

Usage: check_layering.py <src folder>
Prints one line per upward include (file:line: what includes what) and exits
1 when there is any, 0 when there is none.
"""

import pathlib
import re
import sys

# Folder below src/ (the longest that matches a file wins) and the folders
# whose headers files there must not include.
FORBIDDEN = {
    "base": ("host", "lua", "core", "framework", "game"),
    "host": ("core", "lua", "framework", "game"),
    "lua": ("core", "host", "framework", "game"),
    "core/platform": ("framework", "game"),
}

# Folders that stand on the base layer alone, whatever layer holds them:
# they may include only the folders listed.
ONLY = {
    "framework/zones/path": ("base", "framework/zones/path"),
}

TOP_FOLDERS = ("base", "host", "lua", "core", "framework", "game")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def rule_for(relative):
    matches = [folder for folder in FORBIDDEN if under(relative, folder)]
    return max(matches, key=len) if matches else None


def included_path(src, including_file, name):
    """The included file as a path below src/, or None for a header from elsewhere."""
    if name.split("/", 1)[0] in TOP_FOLDERS:
        return name
    beside = (including_file.parent / name).resolve()
    try:
        return beside.relative_to(src.resolve()).as_posix()
    except ValueError:
        return None


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(argv[1])
    if not src.is_dir():
        print(f"{src}: not a folder", file=sys.stderr)
        return 2
    violations = 0
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        layer = rule_for(relative)
        only = [folder for folder in ONLY if under(relative, folder)]
        if layer is None and not only:
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = included_path(src, path, match.group(1))
            if target is None:
                continue
            if only and not any(under(target, allowed) for allowed in ONLY[only[0]]):
                print(f"{relative}:{number}: {only[0]} includes {target} (it stands on the base layer alone)")
                violations += 1
                continue
            for above in FORBIDDEN.get(layer, ()):
                if under(target, above):
                    print(f"{relative}:{number}: {layer} includes {target} ({above} is above it)")
                    violations += 1
                    break
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
