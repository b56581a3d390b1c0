-- Switching between coroutines: a generator and a resume/yield pair.
local n = 1000000
local function numbers(limit)
  return coroutine.wrap(function()
    for i = 1, limit do coroutine.yield(i) end
  end)
end
local sum = 0
for v in numbers(n) do sum = sum + v end

local doubler = coroutine.create(function(x)
  while true do x = coroutine.yield(x * 2) end
end)
for i = 1, n do
  local ok, v = coroutine.resume(doubler, i)
  sum = sum + v
end
print(sum)
