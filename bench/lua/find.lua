-- Plain and pattern searches, and captures of short lines.
local text = string.rep("abcdefghij", 1000) .. "needle"
local lines = {}
for i = 1, 100 do lines[i] = "key" .. i .. "=value" .. (i * 3) end
local total = 0
for i = 1, 4000 do
  total = total + string.find(text, "needle", 1, true)
  total = total + string.find(text, "n%a+e")
end
for i = 1, 400000 do
  local _, _, k, v = string.find(lines[math.mod(i, 100) + 1], "^(%w+)=(%w+)$")
  total = total + string.len(k) + string.len(v)
end
print(total)
