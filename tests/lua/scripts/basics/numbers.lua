-- Numbers print with "%.14g"; strings and numbers convert into each other.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end

local formatted = {
  1, -1, 0, 3.0, -1.5, 0.1, 1/3, 2/3, 100/3, 7/2, 255/256, 123.456, 0.0001, 0.00001, 1e-5,
  1e13, 1e14, 1e15, -1e15, 1e100, 12345678901234, 123456789012346, 9007199254740992,
  0.1 + 0.2,
}
local out = {}
for i, v in ipairs(formatted) do out[i] = tostring(v) end
print(table.concat(out, " "))

-- arithmetic and unary minus
print(7 / 2, -7 / 2, 2 * 3 + 4, 2 + 3 * 4, (2 + 3) * 4, 10 - 2 - 3, 2 - -2, - - 2)

-- numbers become strings in concatenation, strings become numbers in arithmetic
print(1 .. 2, 1.5 .. "", 10 / 2 .. "", "x" .. 1e15, -0.5 .. "|")
print("10" + 5, "3" * "4", " 10 " + 0, "1e1" + 0, "0.5" * 2, "-2" - 1, -"3")

local not_numbers = {"abc", "0x10", "1e", "", " ", "1 2", "inf", "nan"}
for _, s in ipairs(not_numbers) do
  local ok, msg = pcall(function() local v = s; return v + 1 end)
  print(string.format("%q", s), ok, strip(msg))
end

-- tonumber in base 10 and in other bases
local conversions = {
  {"10"}, {"  12  "}, {"1e2"}, {".5"}, {"5."}, {"-.5"}, {"0x10"}, {"inf"}, {"nan"}, {""},
  {" "}, {"12a"}, {"1e"}, {"- 1"},
  {"ff", 16}, {"FF", 16}, {"z", 36}, {"777", 8}, {"8", 8}, {"11", 2}, {" 11 ", 2}, {"", 16},
  {"1.5", 10}, {"1.5", 16},
}
out = {}
for i, c in ipairs(conversions) do out[i] = tostring(tonumber(c[1], c[2])) end
print(table.concat(out, " "))
print(tonumber(42), tonumber(nil), tonumber({}), tonumber(true))
print(pcall(tonumber))
print(pcall(tonumber, "10", 1))
print(pcall(tonumber, "10", 37))
