-- Coroutines resuming coroutines: deep chains work, and a chain without end
-- stops with an error before the native stack runs out.

-- 10,000 coroutines, each resuming the next; values travel down and back up
local function chain(depth)
  if depth == 0 then return 0 end
  local co = coroutine.create(chain)
  local ok, result = coroutine.resume(co, depth - 1)
  if not ok then error(result, 0) end
  return result + 1
end
print(chain(10000))

-- the same through wrapped coroutines that yield on the way back
local function yielding(depth)
  if depth == 0 then coroutine.yield(0) return end
  local inner = coroutine.wrap(yielding)
  coroutine.yield(inner(depth - 1) + 1)
end
print(coroutine.wrap(yielding)(10000))

-- a chain without end: the deepest resume fails, and the error travels back
local levels = 0
local function dive()
  levels = levels + 1
  local ok, err = coroutine.resume(coroutine.create(dive))
  if not ok then error(err, 0) end
end
local ok, err = pcall(dive)
print(ok, err, levels > 10000)

-- the same from inside a metamethod: a per-thread call counter does not stop it
local meta = setmetatable({}, {__index = function(t, k)
  local ok, err = coroutine.resume(coroutine.create(function() return t[k] end))
  if not ok then error(err, 0) end
end})
ok, err = pcall(function() return meta.x end)
print(ok, string.find(err, "C stack overflow", 1, true) ~= nil)

-- everything still works afterwards
print(coroutine.resume(coroutine.create(function(a) return a * 2 end), 21))
