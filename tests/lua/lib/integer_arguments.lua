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

-- A table whose field n holds a number that no int holds has no size there:
-- its elements are counted, by every function that takes a size.
local sizes = {
  {"n = 2^31", 2147483648}, {"n = 1e10", 1e10}, {"n = -1e10", -1e10},
  {"n = inf", 1/0}, {"n = -inf", -1/0}, {"n = nan", 0/0},
}
for _, c in ipairs(sizes) do
  local n = c[2]
  check(c[1] .. ": getn insert remove", function()
    local t = {"a", "b", n = n}
    local size = table.getn(t)
    table.insert(t, "c")
    table.insert(t, 1, "z")
    local last = table.remove(t)
    local first = table.remove(t, 1)
    local kept = t.n == n or (t.n ~= t.n and n ~= n)  -- the field is left alone (NaN too)
    return size, last, first, table.getn(t), t[1], t[2], t[3], kept
  end)
  check(c[1] .. ": sort concat foreachi unpack", function()
    local t = {"b", "a", n = n}
    table.sort(t)
    local seen = 0
    table.foreachi(t, function() seen = seen + 1 end)
    return table.concat(t, ","), seen, unpack(t)
  end)
end
