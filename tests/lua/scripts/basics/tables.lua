-- Table constructors, keys, traversal and sizes.
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end
local function sorted_keys(t)
  local keys = {}
  for k in pairs(t) do table.insert(keys, tostring(k)) end
  table.sort(keys)
  return table.concat(keys, ",")
end

local t = {10, 20, 30; x = 1, ["y z"] = 2, [5] = 50, }
print(t[1], t[2], t[3], t[4], t[5], t.x, t["y z"])
local nested = {{1, 2}, {a = {b = "deep"}}}
print(nested[1][2], nested[2].a.b)

-- integral numbers are one key whatever their spelling; strings are other keys
local k = {}
k[1] = "one"; k[2.0] = "two"; k["1"] = "string one"; k[2.5] = "two and a half"
print(k[1.0], k[2], k["1"], k[5 / 2], sorted_keys(k))

-- nil and NaN cannot be keys; reading them answers nil
print(pcall(function() local u = {}; u[nil] = 1 end))
print(pcall(function() local u = {}; u[0 / 0] = 1 end))
print(t[nil], t[0 / 0])
print(pcall(rawset, {}, nil, 1))

-- traversal
print(next({}))
local ok, msg = pcall(next, {}, "absent")
print(ok, strip(msg))
local walked = ""
for i, v in ipairs({"a", "b", nil, "d"}) do walked = walked .. i .. v end
print(walked)
walked = ""
for key, v in {10, 20, 30} do walked = walked .. key .. "=" .. v .. " " end
print(walked)
print(sorted_keys({a = 1, b = 2, c = 3, 1, 2}))

-- removing fields while traversing is allowed
local shrinking = {a = 1, b = 2, c = 3, d = 4}
for key in pairs(shrinking) do shrinking[key] = nil end
print(next(shrinking))

-- growing tables keep every entry
local grown = {}
for i = 1, 1000 do grown[i] = i * i end
for i = 1, 1000 do grown["k" .. i] = i end
local sum, count = 0, 0
for key, v in pairs(grown) do sum = sum + v; count = count + 1 end
print(count, sum, grown[1000], grown.k1000)

-- sizes: the field n, then an explicit size, else the count from 1 up to the first nil
print(table.getn({1, 2, 3}), table.getn({n = 5}), table.getn({1, 2, nil, 4}), table.getn({}))
local sized = {}
table.setn(sized, 10)
print(table.getn(sized))
