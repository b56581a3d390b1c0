local mt = {}
mt.__index = function(t, k) return k .. "!" end
mt.__newindex = function(t, k, v) rawset(t, k, v * 2) end
mt.__call = function(self, a) return a + 1 end
mt.__add = function(a, b) return "added" end
mt.__concat = function(a, b) return "joined" end
mt.__eq = function(a, b) return true end
mt.__lt = function(a, b) return false end
local a = setmetatable({}, mt)
local b = setmetatable({}, mt)
a.x = 21
print(a.x, a.y, a(1), a + b, a .. "s", a == b, a < b)
local p = newproxy(true)
getmetatable(p).__gc = function() print("collected") end
p = nil
collectgarbage()
local weak = setmetatable({}, {__mode = "k"})
weak[{}] = 1
collectgarbage()
print(next(weak), gcinfo())
