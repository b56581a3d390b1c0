-- Priority and grouping of the binary operators, the bitwise ones included.
-- Each line shows an expression, its value, and the value of the other
-- grouping where the two differ.
local cases = {
  {"4 + 6 & 3", 4 + 6 & 3, 4 + (6 & 3), (4 + 6) & 3},
  {"2 * 3 & 5", 2 * 3 & 5, 2 * (3 & 5), (2 * 3) & 5},
  {"5 & 3 * 2", 5 & 3 * 2, (5 & 3) * 2, 5 & (3 * 2)},
  {"6 & 3 | 8", 6 & 3 | 8, (6 & 3) | 8, 6 & (3 | 8)},
  {"12 | 3 & 6", 12 | 3 & 6, (12 | 3) & 6, 12 | (3 & 6)},
  {"-1 & 255", -1 & 255, (-1) & 255, -(1 & 255)},
  {"-3 ^ 1", -3 ^ 1, -(3 ^ 1), (-3) ^ 1},
  {"2 ^ 3 & 1", 2 ^ 3 & 1, (2 ^ 3) & 1, 2 ^ (3 & 1)},
  {"1 & 2 ^ 3", 1 & 2 ^ 3, 1 & (2 ^ 3), (1 & 2) ^ 3},
  {"1 << 2 << 3", 1 << 2 << 3, (1 << 2) << 3, 1 << (2 << 3)},
  {"256 >> 2 >> 1", 256 >> 2 >> 1, (256 >> 2) >> 1, 256 >> (2 >> 1)},
  {"2 + 3 << 1", 2 + 3 << 1, 2 + (3 << 1), (2 + 3) << 1},
  {"1 << 2 * 3", 1 << 2 * 3, (1 << 2) * 3, 1 << (2 * 3)},
  {"7 - 2 - 1", 7 - 2 - 1, (7 - 2) - 1, 7 - (2 - 1)},
  {"8 / 4 / 2", 8 / 4 / 2, (8 / 4) / 2, 8 / (4 / 2)},
  {"1 + 2 * 3", 1 + 2 * 3, 1 + (2 * 3), (1 + 2) * 3},
}
for _, c in ipairs(cases) do
  print(c[1], c[2], c[2] == c[3] and c[2] ~= c[4])
end

-- the remaining levels: concatenation, comparison, and, or
print(1 .. 2 & 3, 3 & 1 == 1, 1 < 2 == true, 1 == 1 and 2 or 3)
print(nil or false and 1, not nil == true, not 1 == nil)
print("a" .. "b" .. "c" == "abc", 1 .. 2 == "12")

-- constants fold only for unary minus; everything else runs
local x = 5
print(-5, - -5, -(5), -x, not 5, not nil, 0xff & 0x0f, 0xffffffff | 0, 1 << 31)
print(2 > x, x ~= 5, x >= 5, 10 <= x, x < 10)
