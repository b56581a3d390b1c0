-- Calls of Lua functions with fixed parameters run in the interpreter's own
-- loop: the new frame's registers past the arguments given start as nil, extra
-- arguments are dropped, and a call that wants one result learns it from its
-- call record. Each shape of call runs here with too few, exact and too many
-- arguments, with open argument lists, into functions that return none, one
-- or several values, under a return hook and inside a coroutine.
local function show(...)
  local parts = {}
  for i = 1, arg.n do parts[i] = tostring(arg[i]) end
  return "(" .. table.concat(parts, ", ") .. ")"
end

-- a fixed-parameter function whose registers past its parameters are read
-- before they are written (a local declared without a value)
local function three(a, b, c)
  local d, e
  return show(a, b, c, d, e)
end
local function several() return 1, 2, 3, 4, 5 end
local function none() end
local function one(x) return x end
local function two(x) return x, x end

print("few", three(1))
print("exact", three(1, 2, 3))
print("many", three(1, 2, 3, 4, 5, 6, 7))
print("open", three(several()))
print("open none", three(none()))
print("open after", three(0, several()))
-- garbage left in the registers of an earlier, deeper frame
local function deep(a, b, c, d, e, f, g) local h = "h" return a end
deep(1, 2, 3, 4, 5, 6, 7)
print("after deep", three())

local x = one(several())
local y = none()
local z = two(7)
print("one result", x, y, z)
local p, q, r = one(3)
print("three wanted", p, q, r)
print("all", one(1), two(2))

-- recursion deep enough to grow the call records and the stack
local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
print("depth", depth(3000))
local function endless(n) local r = endless(n + 1) return r end
local eok, eerr = pcall(endless, 1)
print("endless", eok, string.find(eerr, "stack overflow", 1, true) ~= nil)
print("depth again", depth(100))

-- a return hook set inside a call that wants one result
local events = {}
local function hooked(n)
  if n == 0 then
    debug.sethook(function(e) table.insert(events, e) end, "r")
    return "bottom"
  end
  local v = hooked(n - 1)
  return v
end
local v = hooked(2)
debug.sethook()
print("hooked", v, table.getn(events) >= 3)

-- a call hook: every Lua call is reported, the fast ones too
local calls = 0
debug.sethook(function(e) if e == "call" then calls = calls + 1 end end, "c")
local w = one(one(one(5)))
debug.sethook()
print("call hook", w, calls >= 3)

-- one-result calls that yield inside a coroutine
local co = coroutine.wrap(function(a)
  local function step(k) local got = coroutine.yield(k) return got end
  local s = step(a)
  local t = step(s + 1)
  return s + t
end)
print("coroutine", co(10), co(20), co(30))

-- an error inside a one-result call names its line, and the traceback its caller
local function fails(n)
  local t = nil
  return t.field
end
local ok, err = pcall(function() local r = fails(1) return r end)
print("error", ok, string.gsub(err, "^.-:(%d+):", "line %1:"))

-- a tail call under a one-result call
local function tail(n) if n == 0 then return "done" end return tail(n - 1) end
local tv = tail(3)
print("tail", tv)
