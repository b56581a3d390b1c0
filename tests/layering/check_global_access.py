#!/usr/bin/env python3
"""Fails when engine code reads or writes a Lua state's globals through their
metatable.

The engine's own globals are read and written raw, through the one helper
core/platform/script/lua_globals.h (LuaGetGlobal, LuaSetGlobal,
LuaSetGlobalFunction): a game whose globals refuse undeclared names (a
"strict" metatable that raises) must not see its error raised by the engine,
outside any protected call or in another state's. Under src/, outside the
language itself (src/lua/) and that helper, this check reports every use of
lua_getglobal, lua_setglobal, lua_register, and lua_gettable or lua_settable
on LUA_GLOBALSINDEX. (Reading a script's own names through the metatable is
done protected, with LuaProtectedGet on the globals table.)

Usage: check_global_access.py <src folder>
  Prints one line per use (file:line: the text) and exits 1 when there is
  any, 0 when there is none.
Usage: check_global_access.py --self-test
  Checks the check on a few lines, each of which it must report, and a few
  it must not.
"""

import pathlib
import re
import sys

FORBIDDEN = re.compile(
    r"\blua_(getglobal|setglobal|register)\s*\("
    r"|\blua_(gettable|settable)\s*\([^;]*LUA_GLOBALSINDEX")
ALLOWED = ("lua/", "core/platform/script/lua_globals.")


def findings(path, text):
    for number, line in enumerate(text.splitlines(), 1):
        code = line.split("//", 1)[0]
        if FORBIDDEN.search(code):
            yield f"{path}:{number}: {line.strip()}"


def check(src):
    root = pathlib.Path(src)
    found = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        relative = path.relative_to(root).as_posix()
        if relative.startswith(ALLOWED):
            continue
        found.extend(findings(relative, path.read_text(encoding="utf-8", errors="replace")))
    for line in found:
        print(line)
    return 1 if found else 0


def self_test():
    reported = [
        'lua_getglobal(L, "x");',
        'lua_setglobal(L, name);',
        'lua_register(L, "f", F);',
        'lua_settable(state, LUA_GLOBALSINDEX);',
        'lua_gettable(L, LUA_GLOBALSINDEX);',
    ]
    passed = [
        'LuaGetGlobal(L, "x");',
        'lua_rawget(L, LUA_GLOBALSINDEX);',
        'lua_gettable(L, -2);',
        '// lua_getglobal(L, "x") in a comment',
    ]
    failures = [line for line in reported if not list(findings("x", line))]
    failures += [line for line in passed if list(findings("x", line))]
    for line in failures:
        print(f"misjudged: {line}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        sys.exit(self_test())
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(sys.argv[1]))
