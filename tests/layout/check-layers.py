#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The source tree's layering, as the folder names promise it.

  - arrows point down only: app -> network -> core -> platform and cli ->
    network -> core ->
    platform, never back, and the window and the command line apart;
  - core's rooms depend on the rooms below them only, in this order:
    system, disks, downloads, images, checksums, catalogue, setup, jobs, words;
  - no two units (a header and its source file) depend on each other,
    however indirectly;
  - user-facing words (L() and N_() texts) are made in core/words, the
    window and the command line only, apart from the job table that names
    its texts.

Exit 1 with a list of what breaks it.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SRC = ROOT / "src"
ROOMS = ["system", "disks", "downloads", "images", "checksums", "catalogue", "setup", "jobs", "words"]
# The window and the command line stand side by side on the core.
LEVEL = {"platform": 0, "core": 1, "network": 2, "app": 3, "cli": 3}
EDGES = {"app", "cli"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
WORDS = re.compile(r'\b(?:L|N_)\(\s*"')
# Where a text may be named for the edge to show (the job table's keys).
NAMES_TEXTS = {"core/jobs/JobKind.cpp"}


def files():
    for path in sorted(SRC.rglob("*")):
        if path.suffix in (".h", ".cpp", ".mm"):
            yield path.relative_to(SRC).as_posix()


def place(name):
    parts = name.split("/")
    room = parts[1] if parts[0] == "core" and len(parts) > 2 else None
    return parts[0], room


def main():
    problems = []
    graph = {}
    for name in files():
        text = (SRC / name).read_text(encoding="utf-8")
        layer, room = place(name)
        includes = [i for i in INCLUDE.findall(text) if (SRC / i).exists()]
        # A header and its source file are one unit: a base whose source
        # file includes what derives from it is a cycle too.
        unit = name.rsplit(".", 1)[0]
        graph.setdefault(unit, set()).update(i.rsplit(".", 1)[0] for i in includes if i.rsplit(".", 1)[0] != unit)
        for target in includes:
            to_layer, to_room = place(target)
            if LEVEL[to_layer] > LEVEL[layer] or (to_layer in EDGES and layer in EDGES and to_layer != layer):
                problems.append(f"{name} includes {target}: {layer} may not depend on {to_layer}")
            if layer == "core" and to_layer == "core" and room and to_room:
                if ROOMS.index(to_room) > ROOMS.index(room):
                    problems.append(f"{name} includes {target}: the {room} room may not depend on {to_room}")
        if layer not in EDGES and room != "words" and name not in NAMES_TEXTS and WORDS.search(text):
            problems.append(f"{name} makes user-facing words outside core/words, the window and the command line")
    # Include cycles: a depth-first walk that finds a file on its own path.
    state = {}

    def walk(node, path):
        state[node] = "open"
        for target in sorted(graph.get(node, [])):
            if state.get(target) == "open":
                cycle = path[path.index(target):] + [target]
                problems.append("include cycle: " + " -> ".join(cycle))
            elif target not in state:
                walk(target, path + [target])
        state[node] = "done"

    for node in graph:
        if node not in state:
            walk(node, [node])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
