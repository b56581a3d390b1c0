-- Every tag method of tables and full userdata.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end
local function fails(f) local ok, msg = pcall(f); return strip(msg) end

local V = {}
local function vec(x, y) return setmetatable({x = x, y = y}, V) end
V.__tostring = function(v) return "(" .. v.x .. "," .. v.y .. ")" end
V.__add = function(a, b) return vec(a.x + b.x, a.y + b.y) end
V.__sub = function(a, b) return vec(a.x - b.x, a.y - b.y) end
V.__mul = function(a, b)
  if type(b) == "number" then return vec(a.x * b, a.y * b) end
  return a.x * b.x + a.y * b.y
end
V.__div = function(a, b) return vec(a.x / b, a.y / b) end
V.__pow = function(a, b) return "pow " .. tostring(a) .. " " .. tostring(b) end
V.__unm = function(a) return vec(-a.x, -a.y) end
V.__concat = function(a, b) return tostring(a) .. "|" .. tostring(b) end
V.__eq = function(a, b) return a.x == b.x and a.y == b.y end
V.__lt = function(a, b) return a.x < b.x end
V.__le = function(a, b) return a.x <= b.x end
V.__call = function(v, key) return v[key] end

local a, b = vec(1, 2), vec(3, 4)
print(tostring(a + b), tostring(b - a), a * b, tostring(a * 2), tostring(a / 2), tostring(-a))
print(a ^ 2, a .. b, a .. "s", a("y"))
print(a == vec(1, 2), a ~= b, a == a, a == 1, a < b, b <= a, a > b, b >= a)

-- a left operand that has a type metatable hides the right operand's method
print(fails(function() return 2 * a end))
print(fails(function() return "s" .. a end))
print(fails(function() return 1 .. a end))
print(nil + setmetatable({}, {__add = function() return "nil + t" end}))

-- __eq only between two tables (or two userdata) with the same method
local E1 = {__eq = function() return true end}
local E2 = {__eq = function() return true end}
local e1, e2, e3 = setmetatable({}, E1), setmetatable({}, E1), setmetatable({}, E2)
print(e1 == e2, e1 == e3, e1 ~= e2)
local truthy = setmetatable({}, {__eq = function() return 1 end})
print(truthy == setmetatable({}, getmetatable(truthy)))

-- __le falls back to not __lt with the operands swapped
local L = {__lt = function(x, y) return x.v < y.v end}
local l1, l2 = setmetatable({v = 1}, L), setmetatable({v = 2}, L)
print(l1 <= l2, l2 <= l1, l1 <= l1)

-- __index and __newindex, as tables and as functions
local defaults = {color = "red"}
local obj = setmetatable({}, {__index = defaults})
print(obj.color, obj.size, rawget(obj, "color"))
local calls = 0
local lazy = setmetatable({}, {__index = function(t, k) calls = calls + 1; return k .. "!" end})
print(lazy.a, lazy[1], calls, rawget(lazy, "a"))
local base = {greet = function() return "hello" end}
local leaf = setmetatable({}, {__index = setmetatable({}, {__index = base})})
print(leaf.greet())

local store = {}
local proxy = setmetatable({}, {__newindex = store})
proxy.a = 1
print(rawget(proxy, "a"), store.a)
local seen = ""
local tracked = setmetatable({}, {__newindex = function(t, k, v)
  seen = seen .. k .. "=" .. v .. ";"
  rawset(t, k, v * 10)
end})
tracked.x = 1; tracked.x = 2; tracked.y = 3
print(seen, tracked.x, tracked.y)

local loop1, loop2 = {}, {}
setmetatable(loop1, {__index = loop2, __newindex = loop2})
setmetatable(loop2, {__index = loop1, __newindex = loop1})
print(fails(function() return loop1.x end))
print(fails(function() loop1.x = 1 end))

-- __call receives the called value first and may answer several values
local callable = setmetatable({}, {__call = function(self, p, q) return self, p + q, "extra" end})
local s, sum, extra = callable(1, 2)
print(s == callable, sum, extra)

-- __tostring is used by tostring and print
print(setmetatable({}, {__tostring = function() return "custom" end}))
print(fails(function() print(setmetatable({}, {__tostring = function() return {} end})) end))

-- full userdata take the same events
local u = newproxy(true)
local umt = getmetatable(u)
umt.__index = function(_, k) return "u." .. k end
umt.__add = function() return "uadd" end
umt.__concat = function() return "uconcat" end
umt.__eq = function() return true end
umt.__call = function(self, x) return x * 2 end
umt.__tostring = function() return "a proxy" end
print(u.field, u + 1, u .. "x", u == newproxy(u), u(21), tostring(u))
