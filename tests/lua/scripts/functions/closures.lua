-- Closures and their upvalues.
local function counter()
  local n = 0
  return function() n = n + 1; return n end
end
local c1, c2 = counter(), counter()
print(c1(), c1(), c1(), c2())

-- closures made by one call share its variables
local function pair()
  local v = 0
  return function(d) v = v + d end, function() return v end
end
local add, get = pair()
add(2); add(5)
print(get())

-- an upvalue that is still open follows the variable
local open = 1
local read_open = function() return open end
open = 5
print(read_open())

-- upvalues reached through several levels of nesting
local function outer()
  local x = 1
  return function()
    return function() x = x * 2; return x end
  end
end
local doubler = outer()()
print(doubler(), doubler())

-- parameters are upvalues too
local function adder(k) return function(v) return v + k end end
print(adder(10)(5), adder(-1)(1))

-- each pass through a loop body makes new locals
local made = {}
local i = 1
while i <= 3 do
  local j = i
  made[i] = function() return j end
  i = i + 1
end
for k = 1, 3 do
  local sq = k * k
  made[k + 3] = function() sq = sq + 1; return sq end
end
print(made[1](), made[2](), made[3](), made[4](), made[5](), made[6](), made[6]())

-- a closure survives the frame that made it, and keeps its own copy after the frame closes
local function snapshot()
  local list = {}
  for k = 1, 3 do
    local value = k
    list[k] = function() return value end
    value = value * 100
  end
  return list
end
local snaps = snapshot()
print(snaps[1](), snaps[2](), snaps[3]())

-- a recursive local function is an upvalue of itself
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(20))

-- many upvalues in one closure
local a1, a2, a3, a4, a5, a6, a7, a8 = 1, 2, 3, 4, 5, 6, 7, 8
local function sum8() return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 end
a8 = 80
print(sum8())

-- upvalues opened before the stack grows (and moves) are still closed when
-- their block ends or their function returns, at the values of that moment
local function deep(n) if n == 0 then return 0 end return 1 + deep(n - 1) end
local function grows()
  local before = 1
  local f = function() return before end
  local g
  do
    local inner = 2
    g = function() return inner end
    deep(1000)
    inner = 20
  end
  local depth = deep(2000)
  before = 10
  return f, g, depth
end
local f, g, depth = grows()
deep(100)
print(f(), g(), depth)
