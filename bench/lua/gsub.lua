-- Pattern substitution.
local text = string.rep("the quick brown fox jumps over the lazy dog ", 100)
local total = 0
for i = 1, 500 do
  local r, n = string.gsub(text, "o", "0")
  total = total + n + string.len(r)
  r, n = string.gsub(text, "(%w+)", "<%1>")
  total = total + n + string.len(r)
  r, n = string.gsub(text, "%s+", " ")
  total = total + n + string.len(r)
end
print(total)
