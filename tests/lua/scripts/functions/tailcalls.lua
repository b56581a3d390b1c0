-- Tail calls reuse the caller's frame; other calls nest up to the call limit.
local function loop(n, acc) if n == 0 then return acc end return loop(n - 1, acc + 1) end
print(loop(300000, 0))

local even, odd
function even(n) if n == 0 then return true end return odd(n - 1) end
function odd(n) if n == 0 then return false end return even(n - 1) end
print(even(100001), odd(100001))

-- a tail call passes on every result
local function multi() return 1, 2, 3 end
local function pass_on() return multi() end
print(pass_on())

-- tail calls to C functions, callable tables and through varargs
local function to_text(x) return tostring(x) end
local callable = setmetatable({}, {__call = function(self, n) return n * 2 end})
local function via_call(n) return callable(n) end
local function via_varargs(...) return math.max(unpack(arg)) end
print(to_text(12), via_call(21), via_varargs(3, 9, 4))

-- a call in parentheses is not a tail call, nor one whose results are adjusted
local function deep(n) if n == 0 then return 0 end return 1 + deep(n - 1) end
local function not_tail(n) if n == 0 then return 0 end return (not_tail(n - 1)) end
print(deep(1000), not_tail(1000))
local ok, msg = pcall(deep, 1000000)
print(ok, string.find(msg, "stack overflow", 1, true) ~= nil)
ok, msg = pcall(not_tail, 1000000)
print(ok, string.find(msg, "stack overflow", 1, true) ~= nil)
print(deep(100))

-- protected calls nest up to the limit of nested C calls
local function nest(n)
  if n == 0 then return "bottom" end
  local ok, v = pcall(nest, n - 1)
  return v
end
print(nest(100), string.find(nest(300), "C stack overflow", 1, true) ~= nil)
