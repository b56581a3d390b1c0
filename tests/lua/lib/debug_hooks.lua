-- Hooks written in Lua run at every call, return, line and count while they
-- inspect the whole stack: whatever their calls make grow (the stack, the
-- array of call records), the interpreter goes on with valid pointers, and
-- every level reads as a level.

local runner = dofile("case_runner.lua")
local check = runner.check

-- Recursion that ends in a call of a C function, at every depth past the
-- points where the array of call records grows (8, 16, 32 and 64 entries):
-- at one of them the C function's record is the last of the array, and the
-- hook's own call makes the array move.
local function rec(n)
  if n == 0 then return math.abs(-1) end
  return (rec(n - 1))
end

local function deepCalls()
  local sum = 0
  for d = 1, 70 do sum = sum + rec(d) end
  return sum
end

-- Reads every level below the hook: its function, name, lines, every local,
-- and the traceback; answers the number of levels.
local function inspect()
  local level = 2
  while true do
    local info = debug.getinfo(level, "nSluf")
    if not info then break end
    local i = 1
    while debug.getlocal(level, i) do i = i + 1 end
    level = level + 1
  end
  debug.traceback("inspected")
  return level
end

-- A function long enough that its code is a block of its own, entered with no
-- instruction run when the call hook looks at it.
local long = loadstring("return function(a) local x = 0 " .. string.rep("x = x + a ", 80) .. "return x end")()

-- Calls of every kind: Lua and C functions, tail calls, variable arguments,
-- metamethods, protected calls that fail, coroutines and string methods.
local function workload()
  local t = setmetatable({}, {
    __index = function(_, k) return k * 2 end,
    __add = function(a, b) return 7 end,
  })
  local function tail(n) if n == 0 then return t[3] end return tail(n - 1) end
  local function va(...) return arg.n end
  local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
  local r = {
    tail(5), va(1, 2, 3), t + 1, pcall(error, "e"), co(1), co(5), ("ab"):upper(), long(1),
    rec(20), table.concat({"x", "y"}),
  }
  table.sort({3, 1, 2}, function(a, b) return a < b end)
  return table.getn(r)
end

local masks = {"c", "r", "l", "crl"}

local cases = {}
local function addMaskCases(mask)
  table.insert(cases, {"empty hook " .. mask .. ", deep calls", function()
    debug.sethook(function() end, mask)
    local r = deepCalls()
    debug.sethook()
    return r
  end})
  table.insert(cases, {"empty hook " .. mask .. ", deep calls in a coroutine", function()
    return coroutine.wrap(function()
      debug.sethook(function() end, mask)
      local r = deepCalls()
      debug.sethook()
      return r
    end)()
  end})
  table.insert(cases, {"inspecting hook " .. mask .. ", every kind of call", function()
    debug.sethook(inspect, mask)
    local r = workload()
    debug.sethook()
    return r
  end})
end
for _, mask in ipairs(masks) do addMaskCases(mask) end
table.insert(cases, {"inspecting count hook, every kind of call", function()
  debug.sethook(inspect, "", 1)
  local r = workload()
  debug.sethook()
  return r
end})
table.insert(cases, {"name and traceback at the entry of a function", function()
  local names = {}
  debug.sethook(function()
    local info = debug.getinfo(2, "f")
    if info and info.func == long then
      table.insert(names, tostring(debug.getinfo(1, "n").name))
      table.insert(names, tostring(debug.getinfo(2, "l").currentline))
      table.insert(names, string.sub(debug.traceback(), 1, 16))
    end
  end, "c")
  long(1)
  debug.sethook()
  return table.concat(names, " ")
end})
table.insert(cases, {"locals far out of range", function()
  local a = 1
  return debug.getlocal(1, -2147483648), debug.getlocal(1, 2147483647),
    debug.setlocal(1, -2147483648, 5), debug.setlocal(1, 2147483647, 5), a
end})

for _, c in ipairs(cases) do check(c[1], c[2]) end
