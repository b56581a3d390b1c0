-- Errors inside coroutines, and what cannot be resumed or yielded.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end

-- an error ends the coroutine and comes back from resume
local failing = coroutine.create(function() local x = coroutine.yield(); error("boom " .. x) end)
coroutine.resume(failing)
print(coroutine.resume(failing, "now"))
print(coroutine.status(failing), coroutine.resume(failing))

local with_table = coroutine.create(function() error({code = 7}) end)
local ok, err = coroutine.resume(with_table)
print(ok, type(err), err.code)

-- a coroutine that is running cannot be resumed
local self_resuming
self_resuming = coroutine.create(function() return coroutine.resume(self_resuming) end)
print(coroutine.resume(self_resuming))
local parent
parent = coroutine.create(function()
  local child = coroutine.create(function() return coroutine.resume(parent) end)
  return coroutine.resume(child)
end)
print(coroutine.resume(parent))

-- no yield across a C function or a metamethod
print(pcall(coroutine.yield, 1))
local across = coroutine.create(function()
  local ok1, err1 = pcall(coroutine.yield, 1)
  coroutine.yield(ok1, err1)
  local ok2, err2 = pcall(function() coroutine.yield(2) end)
  coroutine.yield(ok2, err2)
  return "survived"
end)
print(coroutine.resume(across))
print(coroutine.resume(across))
print(coroutine.resume(across))
local meta = setmetatable({}, {__index = function(t, k) return coroutine.yield(k) end})
local in_metamethod = coroutine.create(function() return meta.key end)
print(coroutine.resume(in_metamethod))
print(coroutine.status(in_metamethod))

-- errors raised inside a wrapped coroutine propagate to the caller
local wrapped = coroutine.wrap(function() error("inner failure") end)
ok, err = pcall(wrapped)
print(ok, strip(err))
local finished = coroutine.wrap(function() return 1 end)
finished()
ok, err = pcall(finished)
print(ok, string.find(err, "cannot resume dead coroutine", 1, true) ~= nil)

-- argument checks
local checks = {
  function() local c = coroutine.create(print) end,
  function() local c = coroutine.create(42) end,
  function() local c = coroutine.wrap(nil) end,
  function() local r = coroutine.resume(42) end,
  function() local s = coroutine.status({}) end,
}
for _, check in ipairs(checks) do
  local ok, msg = pcall(check)
  print(ok, strip(msg))
end
