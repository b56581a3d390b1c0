-- Reads and writes of a table's array part.
local n = 1000000
local a = {}
for i = 1, n do a[i] = i end
local total = 0
for rep = 1, 5 do
  for i = 1, n do
    local v = a[i] + rep
    a[i] = v
    total = total + v
  end
end
print(total)
