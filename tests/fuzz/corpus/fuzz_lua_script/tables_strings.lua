local t = {}
for i = 1, 100 do table.insert(t, math.mod(i * 37, 101)) end
table.sort(t, function(a, b) return a > b end)
local parts = {}
for i, v in ipairs(t) do parts[i] = string.format("%03d:%x", v, v) end
local s = table.concat(parts, ",")
print(string.len(s), string.sub(s, 1, 20), string.upper("abc"), string.rep("ab", 3, "-"))
print(string.find(s, "(%d+):(%x+)"), string.gsub("hello world", "(%w+)", "<%1>"))
for k, v in string.gfind("a=1, b=2", "(%w+)=(%w+)") do print(k, v) end
print(tonumber("0x1F"), tonumber("  12  "), tostring(1e300 * 10), 7 / 0, math.floor(-3.5))
print(table.getn(t), next({}), unpack({1, 2, 3}))
