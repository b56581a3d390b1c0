-- Names built from a prefix and a number, kept in a table.
local names = {}
for i = 1, 1000000 do names[i] = "item" .. i end
local length = 0
for i = 1, 1000000, 1000 do length = length + string.len(names[i]) end
print(length, names[1000000])
