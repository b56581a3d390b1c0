-- Makes a table of globals "strict", as games do to catch misspelt names:
-- a name nobody declared can neither be set nor read.
function MakeStrict(globals)
  setmetatable(globals, {
    __newindex = function(t, k) error("no new globals: " .. tostring(k), 2) end,
    __index = function(t, k) error("no such global: " .. tostring(k), 2) end,
  })
end
