-- Table constructors may start with size hints: {&hash &array fields}.
local t = {&8 &100 1, 2, 3}
print(table.getn(t), t[1], t[3], t[4])
local h = {&16 x = 1, y = 2}
print(h.x, h.y)
local both = {&4 &4; "a", "b"}
print(both[1], both[2])
local only_hash = {&3}
print(next(only_hash))
local fractional = {&2.7 &3.2 "first"}
print(fractional[1])
local big = {&0 &1000}
for i = 1, 1000 do big[i] = i end
local sum = 0
for _, v in ipairs(big) do sum = sum + v end
print(sum)
-- hints smaller than the contents are ignored
local small = {&1 &1 1, 2, 3, a = 1, b = 2}
print(table.getn(small), small.a, small.b)

local refused = {"return {&4, 1}", "return {&x}", "return {& \"8\"}", "return {&1 &}"}
for _, src in ipairs(refused) do
  local f, msg = loadstring(src)
  print(f, msg)
end
local f, msg = loadstring("return {\n&\n\ny}")
print(f, msg)
