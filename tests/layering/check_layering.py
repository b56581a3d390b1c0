#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a room above its own.

The rooms and their order, lowest first (a room may include its own headers
and those of the rooms below it, never one above it or beside it):

  base < {host, lua} < core < framework < game

  host: each device's backends stand apart: a memory or no-output backend
        includes neither its SDL2 sibling nor SDL2 or X11 headers.
  lua:  lua/core < lua/compiler < lua/lib
  core: core/platform < {core/render, core/sound, core/windows}
          < core/particles < core/app
        core/app is the engine's composition root: nothing in core includes it.
        core/windows/kinds (the concrete windows, which draw through the
        renderer and play sounds) stands above render and sound and takes
        the place of core/windows' rule for its own files.
  framework: framework/core < framework/scene < framework/sound
               < {framework/widgets, framework/particles, framework/zones}
               < framework/editor
        framework/sound is the lowest of the framework's features: widgets,
        particles and zones may all play sounds, and sound knows none of them.
  framework/core: {framework/core/binding, framework/core/events}
                    < framework/core/values < framework/core/services
        The Lua binding and the events stand on each other (a script is
        updateable; dispatch pushes through the binding); the files at the
        room's top (the platform it runs on, its embedded scripts) are below
        all four.
  framework/scene: framework/scene/description < framework/scene/nodes
                     < framework/scene/drawing < the node kinds
                     (sprites, 3d, mesh, window, scripting) and the scene's
                     machinery (controller, manager, effects)
        The node base includes no node kind and not the controller: it
        reaches the declarations through an interface. Drawing sees the
        nodes' draw state and events and nothing of what draws with it.
  game: game/hidden_object and game/match_three never include each other;
        the game's own folder (its main routine) may include both.

A file obeys the rule of every room it lies in (core/render/x.cpp obeys
both "core" and "core/render").

Usage: check_layering.py <src folder>
  Prints one line per forbidden include (file:line: what includes what) and
  exits 1 when there is any, 0 when there is none.
Usage: check_layering.py --self-test <src folder>
  Checks the check: the folder holds one seeded violation for each rule, and
  every rule must report exactly one. Exits 0 when each does.
"""

import pathlib
import re
import sys

CORE_FEATURES = ("core/render", "core/sound", "core/windows")
FRAMEWORK_FEATURES = ("framework/widgets", "framework/particles", "framework/zones")
CORE_UPPER = ("framework/core/values", "framework/core/services")
SCENE_NODE_KINDS = tuple("framework/scene/" + kind for kind in ("sprites", "3d", "mesh", "window", "scripting"))
SCENE_MACHINERY = ("framework/scene/controller", "framework/scene/manager", "framework/scene/effects")


def beside(rooms, room):
    return tuple(other for other in rooms if other != room)


# Room below src/ and the folders (or, for system headers, the header name
# prefixes in angle brackets) whose headers files in the room must not include.
FORBIDDEN = {
    "base": ("host", "lua", "core", "framework", "game"),
    "host": ("core", "lua", "framework", "game"),
    "host/window/memory": ("host/window/sdl", "<SDL", "<X11/"),
    "host/audio/memory": ("host/audio/sdl", "<SDL", "<X11/"),
    "host/audio/none": ("host/audio/sdl", "<SDL", "<X11/"),
    "host/display/memory": ("host/display/sdl", "<SDL", "<X11/"),
    "lua": ("core", "host", "framework", "game"),
    "lua/core": ("lua/compiler", "lua/lib"),
    "lua/compiler": ("lua/lib",),
    "core": ("framework", "game"),
    "core/platform": CORE_FEATURES + ("core/particles", "core/app"),
    "core/render": beside(CORE_FEATURES, "core/render") + ("core/particles", "core/app"),
    "core/sound": beside(CORE_FEATURES, "core/sound") + ("core/particles", "core/app"),
    "core/windows": beside(CORE_FEATURES, "core/windows") + ("core/particles", "core/app"),
    "core/windows/kinds": ("core/particles", "core/app"),
    "core/particles": ("core/app",),
    "framework": ("game",),
    "framework/core": ("framework/scene", "framework/sound") + FRAMEWORK_FEATURES + ("framework/editor",),
    "framework/core/binding": CORE_UPPER,
    "framework/core/events": CORE_UPPER,
    "framework/core/values": ("framework/core/services",),
    "framework/scene": ("framework/sound",) + FRAMEWORK_FEATURES + ("framework/editor",),
    "framework/scene/description": ("framework/scene/nodes", "framework/scene/drawing")
    + SCENE_NODE_KINDS
    + SCENE_MACHINERY,
    "framework/scene/nodes": SCENE_NODE_KINDS + ("framework/scene/controller",),
    "framework/scene/drawing": SCENE_NODE_KINDS + SCENE_MACHINERY,
    "framework/sound": FRAMEWORK_FEATURES + ("framework/editor",),
    "framework/widgets": beside(FRAMEWORK_FEATURES, "framework/widgets") + ("framework/editor",),
    "framework/particles": beside(FRAMEWORK_FEATURES, "framework/particles") + ("framework/editor",),
    "framework/zones": beside(FRAMEWORK_FEATURES, "framework/zones") + ("framework/editor",),
    "game/hidden_object": ("game/match_three",),
    "game/match_three": ("game/hidden_object",),
}

# Folders that stand on the base layer alone, whatever layer holds them:
# they may include only the folders listed.
ONLY = {
    "framework/zones/path": ("base", "framework/zones/path"),
}

TOP_FOLDERS = ("base", "host", "lua", "core", "framework", "game")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


# Rooms whose rule replaces, for their own files, the rule of the room that
# holds them.
REPLACES = {
    "core/windows/kinds": "core/windows",
}


def rooms_of(relative):
    """The rooms a file lies in, the most specific first."""
    rooms = [room for room in FORBIDDEN if under(relative, room)]
    replaced = {REPLACES[room] for room in rooms if room in REPLACES}
    return sorted((room for room in rooms if room not in replaced), key=len, reverse=True)


def included_path(src, including_file, name):
    """The included file as a path below src/, or None for a header from elsewhere."""
    if name.split("/", 1)[0] in TOP_FOLDERS:
        return name
    beside_file = (including_file.parent / name).resolve()
    try:
        return beside_file.relative_to(src.resolve()).as_posix()
    except ValueError:
        return None


def breaks(target, system_name, forbidden):
    """The forbidden entry the include breaks, or None."""
    for above in forbidden:
        if above.startswith("<"):
            if system_name is not None and system_name.startswith(above[1:]):
                return above
        elif target is not None and under(target, above):
            return above
    return None


def violations(src):
    """(file, line, room whose rule it breaks, included path, forbidden entry) for each forbidden include."""
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        rooms = rooms_of(relative)
        only = [folder for folder in ONLY if under(relative, folder)]
        if not rooms and not only:
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            target = included_path(src, path, name)
            system_name = name if bracket == "<" else None
            if only and target is not None and not any(under(target, allowed) for allowed in ONLY[only[0]]):
                found.append((relative, number, only[0], target, "=base"))
                continue
            for room in rooms:
                above = breaks(target, system_name, FORBIDDEN[room])
                if above is not None:
                    shown = f"<{name}>" if above.startswith("<") else target
                    found.append((relative, number, room, shown, above))
                    break
    return found


def check(src):
    found = violations(src)
    for relative, number, room, target, above in found:
        if above == "=base":
            why = "it stands on the base layer alone"
        elif above.startswith("<"):
            why = f"no {above[1:]}* header there"
        else:
            why = f"{above} is not below it"
        print(f"{relative}:{number}: {room} includes {target} ({why})")
    return 1 if found else 0


def self_test(src):
    """Every rule reports exactly the one violation seeded for it."""
    found = violations(src)
    failures = 0
    for room in list(FORBIDDEN) + list(ONLY):
        hits = [f"{relative}:{number}" for relative, number, rule, _, _ in found if rule == room]
        if len(hits) != 1:
            print(f"the rule of {room} reported {len(hits)} violations, not 1: {', '.join(hits) or 'none'}")
            failures += 1
    if failures == 0:
        print(f"each of the {len(FORBIDDEN) + len(ONLY)} rules found its seeded violation")
    return 1 if failures else 0


def main(argv):
    args = argv[1:]
    test = bool(args) and args[0] == "--self-test"
    if test:
        args = args[1:]
    if len(args) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(args[0])
    if not src.is_dir():
        print(f"{src}: not a folder", file=sys.stderr)
        return 2
    return self_test(src) if test else check(src)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
