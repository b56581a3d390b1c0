local function rec(n) if n == 0 then return math.abs(-1) end return (rec(n - 1)) end
for d = 1, 40 do rec(d) end
coroutine.wrap(function() for d = 1, 20 do rec(d) end end)()
local t = setmetatable({}, {__index = function(_, k) return k end, __lt = function() return true end})
local function tail(n) if n == 0 then return t[1] end return tail(n - 1) end
print(tail(10), t < t, pcall(error, "e"), select, ("x"):rep(3))
local function va(...) return arg.n end
print(va(1, 2, 3), table.concat({1, 2}), string.gsub("abc", "%w", function(c) return c .. c end))
table.sort({3, 2, 1}, function(a, b) return a < b end)
