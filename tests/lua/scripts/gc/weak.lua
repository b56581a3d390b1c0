-- Weak tables drop entries whose collectable keys or values are no longer reachable.
-- Strings are values, never weak references.
local function entries(t)
  local keys = {}
  for k, v in pairs(t) do table.insert(keys, type(k) .. ":" .. type(v)) end
  table.sort(keys)
  return table.getn(keys) .. " " .. table.concat(keys, ",")
end

local keep_key, keep_value = {}, {}

local weak_keys = setmetatable({}, {__mode = "k"})
local weak_values = setmetatable({}, {__mode = "v"})
local weak_both = setmetatable({}, {__mode = "kv"})
local strong = {}

local function fill(t)
  t[keep_key] = "kept key"
  t[{}] = "lost key"
  t["string key"] = {}
  t[1] = keep_value
  t[2] = {}
  t[3] = "string value"
  t[L"wide key"] = L"wide value"
  t[function() end] = true
end
fill(weak_keys)
fill(weak_values)
fill(weak_both)
fill(strong)
collectgarbage()

print(entries(weak_keys))
print(entries(weak_values))
print(entries(weak_both))
print(entries(strong))
print(weak_keys[keep_key], weak_values[1] == keep_value, weak_keys["string key"] ~= nil)

-- a weak-valued cache forgets values once their last reference is gone
local cache = setmetatable({}, {__mode = "v"})
local function lookup(k)
  local v = cache[k]
  if not v then v = {name = k}; cache[k] = v end
  return v
end
local held = lookup("a")
lookup("b")
collectgarbage()
print(cache.a == held, cache.b)
