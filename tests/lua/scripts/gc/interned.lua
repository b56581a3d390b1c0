-- Strings are interned: a string made again, by any route, is the same
-- string (found as a table key, which compares by identity), while the string
-- table grows, is swept and shrinks around it.
local N = 60000
local function name(i) return "item" .. i end
local function wname(i) return L"w" .. i end

local keys = {}
for i = 1, N do keys[name(i)] = i; keys[wname(i)] = -i end

-- garbage strings whose lists share buckets with the kept ones
for round = 1, 3 do
  for i = 1, N do local s = "tmp" .. round .. ":" .. i end
  collectgarbage()
end

local missing = 0
for i = 1, N do
  if keys[name(i)] ~= i or keys[string.format("item%d", i)] ~= i or keys[wname(i)] ~= -i then
    missing = missing + 1
  end
end
print("found again, missing:", missing)

-- drop most: the table shrinks; what stays is still found, what went comes anew
for i = 1, N do if math.mod(i, 100) ~= 0 then keys[name(i)] = nil; keys[wname(i)] = nil end end
collectgarbage()
collectgarbage()
missing = 0
for i = 100, N, 100 do
  if keys[name(i)] ~= i or keys[wname(i)] ~= -i then missing = missing + 1 end
end
local stale = 0
for i = 1, N, 7 do
  if math.mod(i, 100) ~= 0 and (keys[name(i)] ~= nil or keys[wname(i)] ~= nil) then stale = stale + 1 end
end
print("after shrinking, missing:", missing, "stale:", stale)
