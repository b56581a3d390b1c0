-- Function environments: getfenv, setfenv and the table of globals.
print(_G._G == _G, rawget(_G, "print") == print, getfenv(0) == _G, getfenv(1) == _G)
_G.made_through_G = "yes"
print(made_through_G)

local env = {}
local function writer() value_in_env = 5; return value_in_env end
setfenv(writer, env)
print(writer(), env.value_in_env, value_in_env, getfenv(writer) == env)

-- a function can replace its own environment while it runs
local function sandboxed()
  local tostring = tostring
  setfenv(1, {})
  sandbox_global = 1
  return tostring(sandbox_global)
end
print(sandboxed(), sandbox_global)

-- closures made inside a function take the creator's environment
local maker = function() return function() return marker end end
setfenv(maker, {marker = "inner env"})
print(maker()())

-- chunks run in the globals unless told otherwise
local chunk = loadstring("return chunk_value")
chunk_value = "global"
print(chunk())
setfenv(chunk, {chunk_value = "private"})
print(chunk())

-- the environment of C functions cannot change
local ok, msg = pcall(setfenv, print, {})
print(ok, string.find(msg, "cannot change environment", 1, true) ~= nil)
