-- Building strings with concatenation.
local length = 0
for i = 1, 1000000 do
  local s = "item" .. i .. ":" .. (i * 2) .. ";"
  length = length + string.len(s)
end
local line = ""
for i = 1, 1000000 do
  line = line .. "x"
  if string.len(line) >= 100 then
    length = length + string.len(line)
    line = ""
  end
end
print(length)
