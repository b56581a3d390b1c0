-- __gc of full userdata: run after the collection that finds them unreachable,
-- newest first, once; tables have no finalizers.
local order = ""
local function make(name)
  local p = newproxy(true)
  getmetatable(p).__gc = function() order = order .. name end
  return p
end
local function garbage() make("a"); make("b"); make("c") end

collectgarbage()
collectgarbage(1000000)   -- no automatic collection in between
garbage()
local survivor = make("s")
collectgarbage()
print(order)

-- a finalizer sees its object and may keep it; it does not run again
local runs, resurrected = 0, nil
local function make_resurrecting()
  local p = newproxy(true)
  getmetatable(p).__gc = function(u) runs = runs + 1; resurrected = u end
end
make_resurrecting()
collectgarbage()
print(runs, type(resurrected))
resurrected = nil
collectgarbage()
collectgarbage()
print(runs)

-- what a finalizer reaches stays alive until it has run
local seen
local function make_holder()
  local p = newproxy(true)
  local payload = {value = "payload"}
  getmetatable(p).__gc = function() seen = payload.value end
end
make_holder()
collectgarbage()
print(seen)

-- proxies made from one another share the metatable and its finalizer
local shared_runs = 0
local function make_family()
  local first = newproxy(true)
  getmetatable(first).__gc = function() shared_runs = shared_runs + 1 end
  local second = newproxy(first)
  local third = newproxy(second)
end
make_family()
collectgarbage()
print(shared_runs)

-- tables with a __gc field are not finalized
local table_finalized = false
local function make_table() setmetatable({}, {__gc = function() table_finalized = true end}) end
make_table()
collectgarbage()
print(table_finalized)

-- pending finalizers run when the state closes
local at_close = newproxy(true)
getmetatable(at_close).__gc = function() print("finalized when the state closes") end
