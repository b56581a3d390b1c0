#!/usr/bin/env python3
"""Fails when engine code reads or writes a Lua state's globals through their
metatable, or runs the engine's own Lua outside the engine's view of them.

The engine's own globals are read and written raw, through the one helper
core/platform/script/lua_globals.h (LuaGetGlobal, LuaSetGlobal,
LuaSetGlobalFunction; LuaLookUpGlobal for a name the game gives, read raw
first): a game whose globals refuse undeclared names (a "strict" metatable
that raises) must not see its error raised by the engine, outside any
protected call or in another state's. Under src/, outside the language itself
(src/lua/) and that helper, this check reports every use of lua_getglobal,
lua_setglobal, lua_register, and lua_gettable or lua_settable on
LUA_GLOBALSINDEX.

The engine's own Lua (the .lua files it embeds, the Lua text it writes) reads
and writes the globals raw as well: it is compiled through
LuaLoadEngineChunk (LuaRunEngineChunk, LuaRunEngineText,
TScript::DoEngineString), which gives it that view. The check reports a
statement that hands the language's loaders or the engine's runners of a
script's text (luaL_loadbuffer, lua_dobuffer, lua_dostring, lua_load,
LuaRunString, LuaRunBuffer, RunString, RunBuffer, DoLuaString) the text of an
embedded script (an EmbeddedScript's `text`, or one of the functions that
answer it) or a Lua text of its own that sets a global (a "function name"
definition or an assignment to a name).

Usage: check_global_access.py <src folder>
  Prints one line per finding (file:line: the text) and exits 1 when there
  is any, 0 when there is none.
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

# The loaders and runners of a script's own text.
SCRIPT_RUNNER = re.compile(
    r"\b(luaL_loadbuffer|lua_dobuffer|lua_dostring|lua_load|LuaRunString|LuaRunBuffer"
    r"|RunString|RunBuffer|DoLuaString)\s*\(")
# What answers the text of an embedded script.
EMBEDDED_TEXT = re.compile(
    r"(->|\.)text\s*(\.|,|\))|\b(FrameworkCoreScript|SceneScript|HostChunk|SelfFunctionChunk"
    r"|GetAttributeScript)\s*\(")
# A Lua text that sets a global: a named function definition not made local,
# or an assignment to a plain name at the start of a statement.
STRING_LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
SETS_GLOBAL = re.compile(
    r"\bfunction\s+[A-Za-z_%][\w%.:]*\s*\("
    r"|(^|[;\s(])[A-Za-z_][\w]*\s*(,\s*[A-Za-z_]\w*\s*)*=(?!=)")


def statements(text):
    """The code of the text (comments left out) cut into statements, each
    with the number of the line it starts on."""
    number = 1
    start = 1
    current = []
    for line in text.splitlines():
        code = line.split("//", 1)[0]
        if not current:
            start = number
        current.append(code)
        if ";" in code or "{" in code or "}" in code:
            yield start, "\n".join(current)
            current = []
        number += 1
    if current:
        yield start, "\n".join(current)


def sets_global(statement):
    for literal in STRING_LITERAL.findall(statement):
        lua = literal.replace("\\n", "\n").replace("\\t", "\t")
        # Locals set nothing global.
        lua = re.sub(r"\blocal\s+(function\s+\w+|[\w\s,]+=(?!=))", " ", lua)
        if any(SETS_GLOBAL.search(piece.strip()) for piece in lua.split("\n")):
            return True
    return False


# A variable that a statement starts with engine Lua: "<type> name = ...".
DECLARED = re.compile(r"^\s*(?:const\s+)?[\w:<>]+[\s&*]+(\w+)\s*(?:=|\()")


def findings(path, text):
    for number, line in enumerate(text.splitlines(), 1):
        code = line.split("//", 1)[0]
        if FORBIDDEN.search(code):
            yield f"{path}:{number}: {line.strip()}"
    # Names that hold engine Lua in the function at hand (a closing brace at
    # the start of a line ends a function).
    holding = set()
    for number, statement in statements(text):
        if statement.startswith("}"):
            holding = set()
        if not SCRIPT_RUNNER.search(statement):
            declared = DECLARED.match(statement)
            if declared and (EMBEDDED_TEXT.search(statement) or sets_global(statement)):
                holding.add(declared.group(1))
            continue
        if (EMBEDDED_TEXT.search(statement) or sets_global(statement)
                or any(re.search(rf"\b{re.escape(name)}\b", statement) for name in holding)):
            first = statement.strip().splitlines()[0].strip()
            yield f"{path}:{number}: engine Lua run outside the engine's view of the globals: {first}"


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
        'LuaRunString(L, FrameworkCoreScript("scripts/colors.lua"));',
        'lua_dobuffer(L, library->text.data(), library->text.size(), "gScreenInit");',
        'script->RunString(SelfFunctionChunk());',
        'lua_dostring(mState, HostChunk("chunks/get_closure.lua").data());',
        'LuaRunString(L,\n    TString::Format("function %s(t) return t end", name));',
        'DoLuaString("table.insert(gMessageQueue,m); gMessageToQueue=nil;");',
        'lua_dostring(L, "LUA_PATH=\'?\' ;");',
        'DoLuaString("a, b = 1, 2");',
        'const TString chunk = SceneScript("scripts/x.lua");\nluaL_loadbuffer(L, chunk.CStr(), n, "x");',
        'const TString text = TString::Format(\n  "function %s( t ) end", name);\nDoLuaString(text.CStr());',
        'const TString assignment = "LUA_PATH=" + path + " ;";\nlua_dostring(L, assignment.CStr());',
    ]
    passed = [
        'LuaGetGlobal(L, "x");',
        'lua_rawget(L, LUA_GLOBALSINDEX);',
        'lua_gettable(L, -2);',
        '// lua_getglobal(L, "x") in a comment',
        'LuaRunEngineText(L, FrameworkCoreScript("scripts/colors.lua"));',
        'LuaRunEngineChunk(L, library->text, "gScreenInit");',
        'DoEngineString("table.insert(gMessageQueue,m); gMessageToQueue=nil;");',
        'RunString(TString::Format("table.insert( gCommandQueue, function() %s end );", text));',
        'luaL_loadbuffer(L, kCommand, sizeof kCommand - 1, "=RunScriptWatched");',
        'luaL_loadbuffer(L, "return function(a) local x = a; if x == 1 then return end end", n, "x");',
        'luaL_loadbuffer(L, "return function(p) local file, line = p() local function f() end end", n, "x");',
        'mScript->DoLuaString(bytes, static_cast<int>(length));',
        'const TString chunk = SceneScript("scripts/x.lua");\n}\nluaL_loadbuffer(L, chunk.CStr(), n, "x");',
        'const TString chunk = SceneScript("scripts/x.lua");\nLuaLoadEngineChunk(L, chunk, "x");',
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
