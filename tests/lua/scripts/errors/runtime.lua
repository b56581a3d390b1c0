-- Run-time errors name the variable involved and start with "file:line:".
local function try(f) local ok, msg = pcall(f); print(msg) end
local t = {}
try(function() undefined_function() end)
try(function() local x = 5; x() end)
try(function() t.missing() end)
try(function() t:method() end)
try(function() string.nofunction() end)
try(function() local up = t; up() end)
try(function() return t() end)
try(function() return t.a.b end)
try(function() return undefined_table.x end)
try(function() local n; return n.x end)
try(function() local n; n.x = 1 end)
try(function() undefined_target.x = 1 end)
try(function() return t + 1 end)
try(function() local s = "x"; return s * 2 end)
try(function() return 1 + undefined_number end)
try(function() local a = {}; return "x" .. a end)
try(function() return undefined_text .. "x" end)
try(function() local a = {}; return -a end)
try(function() return 1 < "2" end)
try(function() return {} < {} end)
try(function() return nil <= 1 end)
try(function() local a, b = {}, 2; return a >= b end)

-- errors in called functions carry the position of the failing line
local function inner()
  local value = nil
  return value.field
end
local function outer() inner() end
try(outer)
