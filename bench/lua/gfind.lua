-- Every word of a 2 MB text, found with string.gfind.
local words = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"}
local pieces = {}
local size, i = 0, 0
while size < 2 * 1024 * 1024 do
  i = i + 1
  local w = words[math.mod(i, 8) + 1] .. i
  pieces[i] = w
  size = size + string.len(w) + 1
end
local text = table.concat(pieces, " ")
local count, letters = 0, 0
for rep = 1, 3 do
  for word in string.gfind(text, "%a+%d*") do
    count = count + 1
    letters = letters + string.len(word)
  end
end
print(count, letters)
