
-- Strict globals from here on: the names set so far are the game's; any
-- other can be neither set nor read, but for the layers' answer, which the
-- game declares.
local declared = { __gModalReturn = true }
setmetatable(_G, {
  __newindex = function(t, k, v)
    if not declared[k] then error("no new globals: " .. tostring(k), 2) end
    rawset(t, k, v)
  end,
  __index = function(t, k)
    if not declared[k] then error("no such global: " .. tostring(k), 2) end
  end,
})
