-- collectgarbage and gcinfo: memory in use and the collection threshold, in kilobytes.
local count, threshold = gcinfo()
print(type(count), type(threshold), count > 0, threshold >= count)
print(collectgarbage())

-- an explicit threshold holds until the next collection
collectgarbage(100000)
count, threshold = gcinfo()
print(threshold)
collectgarbage()
count, threshold = gcinfo()
print(threshold < 100000, threshold >= count)

-- unreachable memory comes back
local function build(n)
  local list = {}
  for i = 1, n do list[i] = {i, i} end
  return list
end
collectgarbage()
local before = gcinfo()
local kept = build(50000)
local during = gcinfo()
kept = nil
collectgarbage()
local after = gcinfo()
print(during - before > 1000, after - before < 100)

-- the collector runs by itself and keeps short-lived garbage bounded
collectgarbage()
local peak = 0
for i = 1, 300000 do
  local t = {i, i}
  if i & 1023 == 0 then
    local c = gcinfo()
    if c > peak then peak = c end
  end
end
print(peak < 4096)

-- strings, closures and threads are collected too
collectgarbage()
before = gcinfo()
for i = 1, 20000 do
  local s = string.rep("x", 100) .. i
  local f = function() return s end
  local co = coroutine.create(f)
end
collectgarbage()
print(gcinfo() - before < 100)
