-- One string joined from 300,000 pieces, a few times over.
local parts = {}
for i = 1, 300000 do parts[i] = "piece" .. math.mod(i, 97) end
local total = 0
for rep = 1, 20 do
  local s = table.concat(parts, ";")
  total = total + string.len(s)
end
print(total)
