-- Control structures, scopes and function statements.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end

-- numeric for: bounds, fractional and negative steps, numeric strings
local function range(a, b, c)
  local s = ""
  if c then
    for i = a, b, c do s = s .. "," .. i end
  else
    for i = a, b do s = s .. "," .. i end
  end
  return "[" .. s .. "]"
end
print(range(1, 3), range(1, 2, 0.5), range(10, 1, -3), range(1, 0), range(3, 3))
print(range(1, "3"), range("1", 2), range(1, 3, "1"), range(0.5, 2))
print(pcall(range, 1, {}))
local ok, msg = pcall(range, 1, 2, {})
print(ok, string.find(msg, "perform arithmetic", 1, true) ~= nil)

-- a block's locals end with the block
local x = 1
do local x = 2; print(x) end
print(x)

-- the locals of a repeat body are out of scope in its condition
local n = 0
repeat local stop = true; n = n + 1 until stop or n >= 3
print(n, stop)

-- while, break, if/elseif/else
local w = 0
while true do
  w = w + 1
  if w < 3 then
  elseif w == 3 then w = w + 10
  else break end
end
print(w)

-- local function may recurse; a local defined with an expression may not
local function fact(k) if k <= 1 then return 1 end return k * fact(k - 1) end
local self_ref = function() return self_ref end
print(fact(10), self_ref())

-- function statements with fields and methods
local obj = {name = "o", inner = {deeper = {}}}
function obj.greet(self, g) return g .. " " .. self.name end
function obj:shout() return string.upper(self.name) end
function obj.inner.deeper.f() return "deep" end
function obj.inner.deeper:is_self() return self == obj.inner.deeper end
print(obj:greet("hi"), obj.shout(obj), obj.inner.deeper.f(), obj.inner.deeper:is_self())

-- global function statements assign globals
function global_function() return "global" end
print(global_function(), type(_G.global_function))
