-- Method calls and field reads with a constant name remember where along the
-- chain of __index tables they found the value. Every case below runs the
-- same two instructions (call and field in the functions here) after they
-- have remembered an answer, changes something, and reads again.
local function call(obj) return obj:m() end
local function field(obj) return obj.f end
local function try(f, obj)
  local ok, r = pcall(f, obj)
  if ok then return tostring(r) end
  return "error: " .. string.gsub(r, "^[^:]*:%d+: ", "")
end

-- Base <- Derived <- object, as classes are made
local function classes()
  local Base = {}
  Base.__index = Base
  function Base:m() return "base m" end
  Base.f = "base f"
  local Derived = setmetatable({}, Base)
  Derived.__index = Derived
  local obj = setmetatable({}, Derived)
  return Base, Derived, obj
end

local cases = {
  {"the holder's value replaced", function(Base, Derived, obj)
    function Base:m() return "new base m" end
    Base.f = "new base f"
  end},
  {"a nearer table gains the name", function(Base, Derived, obj)
    function Derived:m() return "derived m" end
    Derived.f = "derived f"
  end},
  {"the name removed", function(Base, Derived, obj)
    Base.m = nil
    Base.f = nil
  end},
  {"the name removed with rawset", function(Base, Derived, obj)
    rawset(Base, "m", nil)
    rawset(Base, "f", nil)
  end},
  {"a nearer table gains it with rawset", function(Base, Derived, obj)
    rawset(Derived, "m", function() return "raw derived m" end)
    rawset(Derived, "f", "raw derived f")
  end},
  {"__index pointed elsewhere", function(Base, Derived, obj)
    Derived.__index = {m = function() return "other m" end, f = "other f"}
  end},
  {"__index made a function", function(Base, Derived, obj)
    Derived.__index = function(t, k)
      if k == "m" then return function() return "function m" end end
      return "function " .. k
    end
  end},
  {"__index removed", function(Base, Derived, obj)
    Derived.__index = nil
  end},
  {"a table on the chain given another metatable", function(Base, Derived, obj)
    setmetatable(Derived, {__index = {m = function() return "meta m" end, f = "meta f"}})
  end},
  {"a table on the chain losing its metatable", function(Base, Derived, obj)
    setmetatable(Derived, nil)
  end},
  {"the object given another metatable", function(Base, Derived, obj)
    setmetatable(obj, {__index = {m = function() return "own meta m" end, f = "own meta f"}})
  end},
  {"the object's own field first", function(Base, Derived, obj)
    obj.m = function() return "own m" end
    obj.f = "own f"
  end},
  {"a new unrelated key in a chain table (rehash)", function(Base, Derived, obj)
    for i = 1, 40 do Derived["k" .. i] = i end
  end},
}

for _, case in ipairs(cases) do
  local Base, Derived, obj = classes()
  local before = try(call, obj) .. ", " .. try(field, obj)
  local again = try(call, obj) .. ", " .. try(field, obj)
  case[2](Base, Derived, obj)
  print(case[1] .. ": " .. before .. " / " .. again .. " -> " .. try(call, obj) .. ", " .. try(field, obj))
end

-- a missing name remembered as nil is found once a table of the chain has it,
-- and once a metatable that had no __index gains one
do
  local Base, Derived, obj = classes()
  Base.m, Base.f = nil, nil
  print("missing:", try(call, obj), try(field, obj))
  print("missing again:", try(call, obj), try(field, obj))
  Base.m = function() return "late m" end
  Base.f = "late f"
  print("added:", try(call, obj), try(field, obj))
  local meta = {}
  local plain = setmetatable({}, meta)
  print("no __index:", try(call, plain), try(field, plain))
  print("no __index again:", try(call, plain), try(field, plain))
  meta.__index = Base
  print("__index added:", try(call, plain), try(field, plain))
end

-- objects of different classes take turns at the same instructions
do
  local A = {m = function() return "A" end, f = "fA"}
  A.__index = A
  local B = {m = function() return "B" end, f = "fB"}
  B.__index = B
  local C = setmetatable({}, {__index = B})
  C.__index = C
  local objs = {setmetatable({}, A), setmetatable({}, B), setmetatable({}, C), {m = function() return "plain" end, f = "fp"}}
  local seen = {}
  for round = 1, 3 do
    for _, o in ipairs(objs) do table.insert(seen, call(o) .. field(o)) end
  end
  print("turns:", table.concat(seen, " "))
end

-- the globals table on a chain: assigning an existing global counts as a write
do
  cache_global_m = function() return "global m" end
  cache_global_f = "global f"
  local obj = setmetatable({}, {__index = getfenv(1)})
  local function gcall(o) return o:cache_global_m() end
  local function gfield(o) return o.cache_global_f end
  print("globals:", gcall(obj), gfield(obj), gcall(obj), gfield(obj))
  cache_global_m = function() return "new global m" end
  cache_global_f = "new global f"
  print("globals changed:", gcall(obj), gfield(obj))
end

-- a collection may empty a weak table on the chain
do
  local weak = setmetatable({}, {__mode = "v"})
  weak.f = {}
  local obj = setmetatable({}, {__index = weak})
  print("weak before:", type(field(obj)), type(field(obj)))
  collectgarbage()
  print("weak after:", type(field(obj)))
end

-- an __index function is asked every time
do
  local count = 0
  local obj = setmetatable({}, {__index = function(t, k)
    count = count + 1
    return function() return "asked " .. count end
  end})
  print("function:", call(obj), call(obj), call(obj))
end
