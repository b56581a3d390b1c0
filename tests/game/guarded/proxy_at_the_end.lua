
-- From here on the main thread's globals are a proxy that passes every name
-- on to the globals made so far, which refuse names nobody declared but for
-- the layers' answer.
local real = _G
local declared = { __gModalReturn = true }
setmetatable(real, {
  __newindex = function(t, k, v)
    if not declared[k] then error("no new globals: " .. tostring(k), 2) end
    rawset(t, k, v)
  end,
  __index = function(t, k)
    if not declared[k] then error("no such global: " .. tostring(k), 2) end
  end,
})
setfenv(0, setmetatable({}, { __index = real, __newindex = real }))
