-- Reads and writes of a table's hash part with string keys.
local keys = {}
for i = 1, 1000 do keys[i] = "key" .. i end
local t = {}
for i = 1, 1000 do t[keys[i]] = i end
local sum = 0
for rep = 1, 3000 do
  for i = 1, 1000 do
    local k = keys[i]
    local v = t[k] + 1
    t[k] = v
    sum = sum + v
  end
end
print(sum)
