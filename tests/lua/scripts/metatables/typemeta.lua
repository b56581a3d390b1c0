-- Every type has one metatable shared by all its values; tables and userdata
-- start with their type's metatable.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end
local function fails(f) local ok, msg = pcall(f); return strip(msg) end

print(getmetatable("x") == string, getmetatable(nil))
print(type(getmetatable(1)), type(getmetatable(true)), type(getmetatable(print)),
      type(getmetatable(L"w")), type(getmetatable(coroutine.create(function() end))))
print(getmetatable(1) == getmetatable(2.5), getmetatable(true) == getmetatable(false),
      getmetatable(print) == getmetatable(function() end), getmetatable(1) ~= getmetatable("x"))

-- indexing such a value looks into its type's metatable
print((5).x, (true).y, print.z, ("s").nothing)
local numbers = getmetatable(0)
numbers.twice = function(n) return n * 2 end
print((21):twice(), (2.5):twice())
;(7).stored = "in the numbers' metatable"
print(numbers.stored, (1).stored)
numbers.twice, numbers.stored = nil, nil
;("x").answer = 42
print(string.answer)
string.answer = nil
print(fails(function() local n; return n.x end))

-- calls and arithmetic find no function there; ordering calls the metatable itself
print(fails(function() local n = 5; n() end))
print(fails(function() return true < false end))
print(fails(function() return print < print end))
print(fails(function() return 1 < true end))

-- tables share the table type's metatable until given another
local tables = getmetatable({})
print(type(tables), tables == getmetatable({}), tables == getmetatable(_G))
local fresh = {}
print(fresh.before)
tables.__index = function(_, k) return "default " .. k end
print(fresh.anything, rawget(fresh, "anything"), ({}).other)
tables.__index = nil
print(fresh.anything)
local reset = setmetatable({}, nil)
local default = getmetatable(reset)
print(type(default), default ~= tables, getmetatable(default) == default)

-- arithmetic: a number on the left finds its own type's metatable first
local A = setmetatable({}, {__add = function() return "added" end})
print(A + 5, A + "s", nil + A)
print(fails(function() local left = 5; local right = A; return left + right end))
print(fails(function() local left = "s"; local right = A; return left + right end))

-- userdata: a fresh one has the userdata type's metatable; without __index the
-- metatable itself is indexed, and without __newindex assignment fails
local plain = newproxy()
print(getmetatable(plain) == getmetatable(newproxy()), plain.missing)
local p = newproxy(true)
getmetatable(p).answer = 42
print(p.answer, getmetatable(p) ~= getmetatable(plain))
print(fails(function() local q = p; q.x = 1 end))
