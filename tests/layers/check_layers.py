#!/usr/bin/env python3
"""Fails when a native module includes a module on its own floor or above.

The floors are listed in docs/architecture.md; this table is the one the build
holds the code to.
"""
import pathlib
import re
import sys

FLOORS = [
    ["base"],
    ["store", "escpos", "platform", "context"],
    ["shell", "printer", "update"],
    ["commands"],
    ["app"],
]

FLOOR_OF = {module: n for n, floor in enumerate(FLOORS) for module in floor}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)


def faults(src: pathlib.Path) -> list[str]:
    found = []
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        module = folder.name
        if module not in FLOOR_OF:
            found.append(f"{folder}: module {module!r} is on no floor")
            continue
        for file in sorted(folder.rglob("*")):
            if file.suffix not in (".hpp", ".cpp", ".h", ".inc", ".in"):
                continue
            for match in INCLUDE.finditer(file.read_text(errors="replace")):
                target = match.group(1)
                if target == module or target not in FLOOR_OF:
                    continue
                if FLOOR_OF[target] >= FLOOR_OF[module]:
                    line = file.read_text(errors="replace")[: match.start()].count("\n") + 1
                    found.append(f"{file}:{line}: {module} includes {target}, which is not below it")
    return found


if __name__ == "__main__":
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    problems = faults(root / "src")
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)
