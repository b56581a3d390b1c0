-- Integer arguments of the libraries given numbers that no int holds (past
-- 32 bits, infinities, NaN): each is held to the range, never converted by
-- undefined behaviour.

local runner = dofile("case_runner.lua")
local check = runner.check

local cases = {
  {"collectgarbage huge", function() collectgarbage(1e10) collectgarbage(-1/0) collectgarbage(0/0) return true end},
  {"tonumber base huge", function() return tonumber("10", 1e10) end},
  {"tonumber base -inf", function() return tonumber("10", -1/0) end},
  {"tonumber base string", function() return tonumber("10", "16") end},
  {"error level huge", function() error("far", 1e10) end},
  {"error level -inf", function() error("near", -1/0) end},
  {"getfenv level huge", function() return type(getfenv(1e10)) end},
  {"setfenv level huge", function() return setfenv(1/0, {}) end},
}
for _, c in ipairs(cases) do check(c[1], c[2]) end
collectgarbage()
