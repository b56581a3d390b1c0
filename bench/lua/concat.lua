-- Building strings from pieces with table.concat.
local total = 0
for rep = 1, 3000 do
  local parts = {}
  for i = 1, 1000 do parts[i] = "w" .. i end
  local s = table.concat(parts, ",")
  total = total + string.len(s)
end
print(total)
