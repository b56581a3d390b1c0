-- Hexadecimal numerals, names that start with L, and the shift tokens.
print(0x10, 0xffffffff, 0xABCDEF, 0x0, 0x7fffffff, 0xff + 1)
local L, Lx, Level = 5, 1, 2
print(L, Lx + Level, tostring(L))

local refused = {"return 0x123456789", "return 0X1F", "return 1 < < 2", "return 1 > > 2"}
for _, src in ipairs(refused) do
  local f, msg = loadstring(src)
  print(f, msg)
end
print(loadstring("return 1 <= 2, 2 >= 1, 1 << 2, 4 >> 1")())
