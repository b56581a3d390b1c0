-- The debug library: function information, locals, upvalues, hooks and the
-- traceback.

local runner = dofile("case_runner.lua")
local check = runner.check

-- The first n lines of a text, joined with "|".
local function head(text, n)
  local lines = {}
  for l in string.gfind(text, "[^\n]+") do
    if table.getn(lines) == n then break end
    table.insert(lines, l)
  end
  return table.concat(lines, "|")
end

function inner()
  local t = debug.traceback("boom")
  return t
end

function outer()
  local t = inner()
  return t
end

function recurse(n)
  if n == 0 then
    local t = debug.traceback("deep")
    return t
  end
  local t = recurse(n - 1)
  return t
end

function named()
  local i = debug.getinfo(1, "n")
  return i.name, i.namewhat
end

function locals(a, b)
  local c = a + b
  local n1, v1 = debug.getlocal(1, 1)
  local n3, v3 = debug.getlocal(1, 3)
  local none = debug.getlocal(1, 10)
  local set = debug.setlocal(1, 2, 99)
  return n1, v1, n3, v3, none, set, b
end

function traced()
  local x = 1
  x = x + 1
  return x
end

local mainwhat = debug.getinfo(1, "S").what

local events = {}
local function hook(event, line)
  table.insert(events, event .. ":" .. tostring(line))
end

local cases = {
  {"traceback plain", function() return head(debug.traceback(), 1) end},
  {"traceback table", function() local t = {} return debug.traceback(t) == t end},
  {"traceback number", function() return head(debug.traceback(12), 2) end},
  {"traceback nested", function() return head(outer(), 5) end},
  {"traceback deep", function()
    local tb = recurse(29)
    return head(tb, 14), string.find(tb, "in function `recurse'\n\t[^\n]*in function <") ~= nil
  end},
  {"traceback wide", function() return debug.traceback(L"w") end},
  {"traceback global", function() return _TRACEBACK == debug.traceback end},
  {"traceback as handler", function()
    local ok, msg = xpcall(function() error("oops") end, _TRACEBACK)
    return ok, head(msg, 2)
  end},
  {"getinfo level", function()
    local i = debug.getinfo(1, "Sl")
    return i.short_src, i.source, i.what, i.currentline, i.linedefined
  end},
  {"getinfo C", function()
    local i = debug.getinfo(print)
    return i.what, i.short_src, i.source, i.linedefined, i.currentline, i.nups, i.func == print
  end},
  {"getinfo function", function()
    local up = 1
    local function f() return up end
    local i = debug.getinfo(f, "Su")
    return i.what, i.nups, i.currentline
  end},
  {"getinfo name", function()
    local name, namewhat = named()
    return name, namewhat
  end},
  {"getinfo func", function()
    local me = debug.getinfo(1, "f").func
    return type(me)
  end},
  {"getinfo main", function() return mainwhat end},
  {"getinfo out of range", function() return debug.getinfo(100) end},
  {"getinfo bad argument", function() return debug.getinfo("x") end},
  {"getinfo bad option", function() return debug.getinfo(1, "z") end},
  {"getinfo stack option", function() return debug.getinfo(1, ">S") end},
  {"locals", function() return locals(10, 20) end},
  {"getlocal out of range", function() return debug.getlocal(50, 1) end},
  {"upvalues", function()
    local up = 5
    local function g() return up end
    local n, v = debug.getupvalue(g, 1)
    local set = debug.setupvalue(g, 1, 6)
    local beyond = debug.getupvalue(g, 2)
    return n, v, set, g(), beyond, debug.getupvalue(print, 1)
  end},
  {"line hook", function()
    events = {}
    debug.sethook(hook, "l")
    traced()
    debug.sethook()
    return table.concat(events, " ")
  end},
  {"call hook", function()
    events = {}
    debug.sethook(hook, "cr")
    traced()
    debug.sethook()
    return table.concat(events, " ")
  end},
  {"gethook", function()
    local function h() end
    debug.sethook(h, "crl", 5)
    local f, mask, count = debug.gethook()
    debug.sethook()
    local f2, mask2, count2 = debug.gethook()
    return f == h, mask, count, f2, mask2, count2
  end},
  {"count hook set and removed inside one function", function()
    local n = 0
    debug.sethook(function() n = n + 1 end, "", 10)
    for i = 1, 100 do end
    debug.sethook()
    local after = n
    for i = 1, 100 do end
    return n > 5, n == after
  end},
  {"line hook that removes itself", function()
    local n = 0
    debug.sethook(function() n = n + 1; debug.sethook() end, "l")
    local x = 1
    x = x + 1
    return n, x
  end},
  {"sethook bad", function() return debug.sethook(1, "l") end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end

-- A hook set from inside a return hook is in force from the next instruction
-- on, whether the function that returned was called plainly, in a tail call
-- or by a C function: a count hook spends its budget in a loop that makes no
-- call, and a line hook reports the lines that follow at once.

-- A return hook that runs `set' when math.abs returns.
local function onReturnOfAbs(set)
  return function()
    if debug.getinfo(2, "f").func == math.abs then set() end
  end
end

local places = {
  {"plain call", function() local v = math.abs(-1) return v end},
  {"call for no result", function() math.abs(-1) end},
  {"tail call", function() return math.abs(-1) end},
  {"call from C", function() pcall(math.abs, -1) end},
}

-- A count hook of 1000 instructions that raises "budget spent", set when
-- math.abs returns inside callAbs; answers the error and whether the loop that
-- follows was stopped after about 1000 instructions (7 a turn).
local function budgetAfter(callAbs)
  local turns = 0
  local ok, err = pcall(function()
    debug.sethook(onReturnOfAbs(function()
      debug.sethook(function() error("budget spent", 0) end, "", 1000)
    end), "r")
    callAbs()
    while turns < 100000 do turns = turns + 1 end
  end)
  debug.sethook()
  return err, turns > 100 and turns < 200
end

-- The lines reported by a line hook set when math.abs returns inside callAbs.
local function linesAfter(callAbs)
  local lines = {}
  debug.sethook(onReturnOfAbs(function()
    debug.sethook(function(_, line) table.insert(lines, line) end, "l")
  end), "r")
  callAbs()
  local a = 1
  a = a + 1
  debug.sethook()
  return table.concat(lines, " ")
end

for _, p in ipairs(places) do
  check("count hook set on return, " .. p[1], function() return budgetAfter(p[2]) end)
  check("line hook set on return, " .. p[1], function() return linesAfter(p[2]) end)
end
