-- Coroutines: passing values through resume and yield, status, wrap.
local co = coroutine.create(function(a, b)
  print("start", a, b)
  local c = coroutine.yield(a + b)
  print("got", c)
  local d, e = coroutine.yield(c * 2)
  print("got", d, e)
  return "done", 99
end)
print(type(co), coroutine.status(co))
print(coroutine.resume(co, 1, 2))
print(coroutine.status(co))
print(coroutine.resume(co, 10))
print(coroutine.resume(co, "x", "y"))
print(coroutine.status(co))
print(coroutine.resume(co))

-- status from inside: the running coroutine, and the one that resumed it
local outer, inner
inner = coroutine.create(function()
  print("inner sees", coroutine.status(inner), coroutine.status(outer))
end)
outer = coroutine.create(function() coroutine.resume(inner) end)
coroutine.resume(outer)
print(coroutine.status(inner), coroutine.status(outer))

-- yields from functions called inside the coroutine
local function helper(x) return coroutine.yield(x) end
local nested = coroutine.create(function()
  local a = helper(1)
  local b = helper(a + 1)
  return b, "end"
end)
print(coroutine.resume(nested))
print(coroutine.resume(nested, 5))
print(coroutine.resume(nested, 7))

-- a coroutine that resumes another
local producer = coroutine.create(function()
  for i = 1, 3 do coroutine.yield("item" .. i) end
  return "no more"
end)
local consumer = coroutine.create(function()
  local got = ""
  while true do
    local ok, item = coroutine.resume(producer)
    got = got .. item .. ";"
    if coroutine.status(producer) == "dead" then break end
    coroutine.yield(got)
  end
  return got
end)
for i = 1, 4 do print(coroutine.resume(consumer)) end

-- wrap: a function that resumes
local gen = coroutine.wrap(function(n)
  for i = 1, n do coroutine.yield(i) end
  return "finished"
end)
print(gen(3), gen(), gen(), gen())

local function squares(n)
  return coroutine.wrap(function() for i = 1, n do coroutine.yield(i, i * i) end end)
end
for i, sq in squares(3) do print(i, sq) end

-- many coroutines alive at once, each with its own stack
local threads = {}
for i = 1, 100 do
  threads[i] = coroutine.create(function(x)
    local total = x
    while true do total = total + coroutine.yield(total) end
  end)
end
local sum = 0
for round = 1, 3 do
  for i = 1, 100 do
    local ok, v = coroutine.resume(threads[i], i)
    if round == 3 then sum = sum + v end
  end
end
print(sum)
