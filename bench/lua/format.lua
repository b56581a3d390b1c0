-- Formatting numbers and strings.
local total = 0
for i = 1, 600000 do
  local s = string.format("%d: %s = %5.2f [%x] %g", i, "name", i / 7, i, i / 3)
  total = total + string.len(s)
end
print(total)
