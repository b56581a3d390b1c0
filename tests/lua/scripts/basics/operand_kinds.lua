-- Arithmetic and comparisons run as variants chosen for their operand kinds
-- (registers, number constants, other constants) when a function is loaded.
-- Every case runs with a register operand holding a number, a string that
-- reads as a number, a string, a table with metamethods and nil, and again
-- after a round trip through string.dump.
local mt = {}
mt.__add = function(a, b) return "add" end
mt.__sub = function(a, b) return "sub" end
mt.__mul = function(a, b) return "mul" end
mt.__div = function(a, b) return "div" end
mt.__lt = function(a, b) return true end
mt.__le = function(a, b) return false end
mt.__eq = function(a, b) return true end
local t = setmetatable({}, mt)
local u = setmetatable({}, mt)
local onlylt = {__lt = function(a, b) return a.v < b.v end}
local small = setmetatable({v = 1}, onlylt)
local big = setmetatable({v = 2}, onlylt)
local nan = 0 / 0

local cases = {
  {"x + 1", function(x, y) return x + 1 end},
  {"x + y", function(x, y) return x + y end},
  {"x - 1", function(x, y) return x - 1 end},
  {"x - y", function(x, y) return x - y end},
  {"x * 2", function(x, y) return x * 2 end},
  {"x * y", function(x, y) return x * y end},
  {"x / 4", function(x, y) return x / 4 end},
  {"x / y", function(x, y) return x / y end},
  {"x - \"2\"", function(x, y) return x - "2" end},
  {"x < 2", function(x, y) return x < 2 end},
  {"2 < x", function(x, y) return 2 < x end},
  {"x > 2", function(x, y) return x > 2 end},
  {"x < y", function(x, y) return x < y end},
  {"x <= 3", function(x, y) return x <= 3 end},
  {"3 <= x", function(x, y) return 3 <= x end},
  {"x >= 3", function(x, y) return x >= 3 end},
  {"x <= y", function(x, y) return x <= y end},
  {"x < \"m\"", function(x, y) return x < "m" end},
  {"x == 3", function(x, y) return x == 3 end},
  {"3 == x", function(x, y) return 3 == x end},
  {"x ~= 3", function(x, y) return x ~= 3 end},
  {"x == \"3\"", function(x, y) return x == "3" end},
  {"x == nil", function(x, y) return x == nil end},
  {"x == y", function(x, y) return x == y end},
  {"x ~= y", function(x, y) return x ~= y end},
  {"if x < 2", function(x, y) if x < 2 then return "then" end return "else" end},
  {"if not (x <= y)", function(x, y) if not (x <= y) then return "then" end return "else" end},
}

local operands = {
  {"3, 4", 3, 4},
  {"nan, 1", nan, 1},
  {"\"3\", 4", "3", 4},
  {"\"b\", \"a\"", "b", "a"},
  {"t, u", t, u},
  {"small, big", small, big},
  {"nil, 1", nil, 1},
}

local function show(f, x, y)
  local ok, r = pcall(f, x, y)
  if ok then
    if r ~= r then return "nan" end
    return tostring(r)
  end
  return "error: " .. string.gsub(r, "^[^:]*:%d+: ", "")
end

for _, case in ipairs(cases) do
  local name, f = case[1], case[2]
  local dumped = loadstring(string.dump(f))
  local shown = {}
  for _, o in ipairs(operands) do
    local r = show(f, o[2], o[3])
    local again = show(dumped, o[2], o[3])
    if again ~= r then r = r .. " (dumped: " .. again .. ")" end
    table.insert(shown, o[1] .. " -> " .. r)
  end
  print(name .. ": " .. table.concat(shown, "; "))
end
