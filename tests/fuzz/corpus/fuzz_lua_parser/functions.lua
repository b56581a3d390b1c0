local function count(...)
  return arg.n, unpack(arg)
end
function t:method(x) return self, x end
local obj = {}
function obj.f(a, b) return a or b and not a end
local f = function(n) if n <= 1 then return 1 end return n * f(n - 1) end
print(count(1, nil, 3), obj:method "s", obj.f {1}, f(5))
local up = 0
local function inc() up = up + 1 return function() return up end end
