#!/usr/bin/env python3
"""Every header a layer includes from src/ belongs to that layer or to one it links.

The link check catches a call upward; this catches what never reaches the linker: a type,
a constant or an inline function taken from a layer above. The layers and what each links
are read from the zanto_layer(...) lines of CMakeLists.txt, so there is one list of them.

check_layer_includes.py SOURCE_DIR
"""
import pathlib
import re
import sys


def read_layers(cmake_text):
    """{name: (directory, [linked layer names])} from zanto_layer(NAME DIR ... LINKS ...)."""
    layers = {}
    for call in re.finditer(r"^zanto_layer\(([^)]*)\)", cmake_text, re.M):
        words = call.group(1).split()
        name, directory = words[0], words[1]
        links = words[words.index("LINKS") + 1:] if "LINKS" in words else []
        layers[name] = (directory, [w[len("zanto_"):] for w in links if w.startswith("zanto_")])
    return layers


def reach(layers, name, seen=None):
    """The layer itself and every layer it links, directly or through another."""
    seen = set() if seen is None else seen
    if name in seen or name not in layers:
        return seen
    seen.add(name)
    for linked in layers[name][1]:
        reach(layers, linked, seen)
    return seen


def layer_of(layers, relative_path):
    """The layer whose directory holds the path: the longest directory that matches."""
    best = None
    for name, (directory, _) in layers.items():
        if relative_path == directory or relative_path.startswith(directory + "/"):
            if best is None or len(directory) > len(layers[best][0]):
                best = name
    return best


def main():
    source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    layers = read_layers((source / "CMakeLists.txt").read_text())
    if not layers:
        print("no zanto_layer(...) lines in CMakeLists.txt")
        return 1
    src = source / "src"
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        relative = path.relative_to(src).as_posix()
        own = layer_of(layers, relative)
        if own is None:  # main.cpp sits above every layer
            continue
        allowed = reach(layers, own)
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            target = m.group(1)
            if not (src / target).exists():
                continue  # a header beside the file or outside src/
            theirs = layer_of(layers, target)
            if theirs is not None and theirs not in allowed:
                faults.append(f"src/{relative}:{number}: layer {own} includes {target} "
                              f"of layer {theirs}, which it does not link")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) across the layers" if faults else "layers: includes point down")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
