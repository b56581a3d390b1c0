-- error, pcall, xpcall and assert.
local function fail(level) error("failed", level) end
local function caller(level) fail(level); return "not reached" end
print(pcall(caller, 1))
print(pcall(caller, 2))
print(pcall(caller, 0))
print(pcall(error, "plain"))
print(pcall(function() error(42) end))
print(pcall(function() error(42, 0) end))

-- any value can be an error
local ok, err = pcall(error, {code = 1})
print(ok, type(err), err.code)
ok, err = pcall(error, setmetatable({}, {__tostring = function() return "described" end}))
print(ok, tostring(err))
print(select == nil, pcall(error, nil))

-- pcall answers every result of a successful call
print(pcall(function(a, b) return a + b, "second" end, 1, 2))
print(pcall(pcall, error, "nested"))

-- xpcall passes the message through the handler
print(xpcall(function() error("x") end, function(m) return "handled: " .. m end))
print(xpcall(function() return 1, 2 end, print))
print(xpcall(function() error({}) end, function(m) return type(m) end))
print(xpcall(function() error("x") end, function(m) error("again") end))
print(xpcall(function() local t = nil; return t.x end, function(m) return "caught " .. m end))

-- assert
print(pcall(assert, false))
print(pcall(assert, nil, "custom message"))
print(pcall(function() assert(1 == 2, "in a function") end))
print(pcall(function() assert(false) end))
print(pcall(assert))
print(assert("value", "unused"))

-- a failing argument check names the function and the argument
print(pcall(function() string.rep() end))
print(pcall(function() ("x"):rep() end))
print(pcall(function() local s = string.sub(); end))
print(pcall(function() local v = math.floor("x") end))
print(pcall(function() local v = tostring() end))
