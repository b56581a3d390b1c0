-- getmetatable, setmetatable, protected metatables and the raw functions.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end

local mt = {}
local t = {}
print(setmetatable(t, mt) == t, getmetatable(t) == mt)

-- __metatable hides the metatable and protects it
local guarded = setmetatable({}, {__metatable = "locked"})
print(getmetatable(guarded))
print(pcall(setmetatable, guarded, {}))
print(pcall(setmetatable, guarded, nil))

-- argument checks
print(pcall(setmetatable, 1, {}))
print(pcall(setmetatable, {}, 1))
print(pcall(getmetatable))

-- the raw functions bypass every tag method
local watched = setmetatable({}, {
  __index = function() return "from __index" end,
  __newindex = function() error("must not be called") end,
  __eq = function() return true end,
})
rawset(watched, "k", "raw value")
print(rawget(watched, "k"), rawget(watched, "other"), watched.other)
print(rawequal(watched, setmetatable({}, getmetatable(watched))), rawequal(watched, watched))
print(rawequal("a", "a"), rawequal(1, "1"))
print(pcall(rawget, "not a table", 1))
