-- Bitwise operators work on the low 32 bits of truncated numbers and answer
-- unsigned values; ^ on two numbers is the exclusive or.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end

local expressions = {
  "5 & 3", "5 | 3", "1 << 4", "-1 >> 28", "-1 & -1", "1 << 32", "1 << -1", "2.9 & 3",
  "-2.5 | 0", "2 ^ 3", "0xff ^ 0x0f", "0xffffffff", "0xffffffff & 0xff00ff00",
  "0x80000000 >> 31", "0x80000000 << 1", "4294967296 | 0", "4294967301 | 0", "1e20 | 0",
  "(0 / 0) | 0", "-4294967295 | 0", "-5 & 3",
  -- priorities: the bitwise operators bind tighter than * and / and group to the left
  "1 + 2 & 2", "(1 + 2) & 2", "3 * 6 & 5", "6 & 5 * 3", "6 & 5 | 1", "-1 & 255",
  "6 ^ 3 & 1", "6 & 3 ^ 1", "1 << 2 << 3", "256 >> 4 >> 2", "10 - 2 & 3", "2 * 3 << 1",
  "5 & 3 == 1", "1 .. 2 & 3",
  -- ^ with an operand that is not a number calls the global __pow
  "\"2\" ^ 3", "2 ^ \"3\"", "L\"2\" ^ 3", "\"2\" ^ 3 ^ 2",
}
for _, text in ipairs(expressions) do
  print(text, tostring(loadstring("return " .. text)()))
end

-- the same operators on variables
local a, b = 12, 10
print(a & b, a | b, a ^ b, a << b, a >> 2, type(a ^ b))

-- no conversion of strings and no tag methods
local function bitwise_error(f)
  local ok, msg = pcall(f)
  return ok, string.find(msg, "attempt to perform arithmetic on", 1, true) ~= nil
end
local everything = setmetatable({}, {__add = print, __sub = print, __mul = print,
  __div = print, __pow = print, __unm = print})
print(bitwise_error(function() return "10" & 1 end))
print(bitwise_error(function() return 1 | "10" end))
print(bitwise_error(function() return everything << 1 end))
print(bitwise_error(function() return nil >> 1 end))
print(bitwise_error(function() return {} ^ 1 end))

-- the power path needs a function in __pow
local saved = __pow
__pow = function(x, y) return x .. "**" .. y end
print("2" ^ 3)
__pow = nil
local ok, msg = pcall(function() return "2" ^ 3 end)
print(ok, strip(msg))
__pow = saved
print(__pow(2, 10), math.pow(2, 10))
