-- Method calls (t:m()) found along chains of __index values.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end
local function fails(f) local ok, msg = pcall(f); return strip(msg) end

-- through two __index tables, the object passed as self
local Base = {}
Base.__index = Base
function Base:name() return "base " .. self.id end
function Base:kind() return "kind of " .. self.id end
local Derived = setmetatable({}, Base)
Derived.__index = Derived
function Derived:name() return "derived " .. self.id end
local obj = setmetatable({id = 7}, Derived)
print(obj:name(), obj:kind())
-- the object's own field comes first; a method added later is found
obj.name = function(self) return "own " .. self.id end
function Base:late() return "late " .. self.id end
print(obj:name(), obj:late())

-- a missing method ends in nil, so the call fails
print(fails(function() return obj:missing() end))

-- a chain of tables that ends in an __index function: it receives the last
-- table of the chain and the name
local last = setmetatable({}, {__index = function(t, k)
  return function(self, x) return k .. " " .. tostring(t.tag) .. " " .. self.id .. " " .. x end
end})
last.tag = "last"
local middle = setmetatable({}, {__index = last})
local top = setmetatable({id = 3}, {__index = middle})
print(top:anything(5))

-- a method of a self that is itself in the register the method goes to
local a = setmetatable({id = 9}, Derived)
a = a:name()
print(a)

-- a loop of __index tables, and a chain one step shorter than the limit of
-- 100 steps in all, or as long as it
local l1, l2 = {}, {}
setmetatable(l1, {__index = l2})
setmetatable(l2, {__index = l1})
print(fails(function() return l1:m() end))
local function chain(n, tail)
  local t = tail
  for i = 1, n do t = setmetatable({}, {__index = t}) end
  return t
end
local tail = {m = function() return "reached" end}
print(pcall(function() return chain(99, tail):m() end))
print(fails(function() return chain(100, tail):m() end))
-- the same limit when the chain ends in a function
local ftail = setmetatable({}, {__index = function() return function() return "function reached" end end})
print(pcall(function() return chain(98, ftail):m() end))
print(fails(function() return chain(99, ftail):m() end))
-- and when a number stands in the chain (its type's metatable goes on)
print(fails(function() return setmetatable({}, {__index = 5}):m() end))
