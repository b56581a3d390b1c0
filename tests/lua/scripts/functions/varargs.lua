-- Variable arguments arrive in the local table arg, with their count in arg.n.
local function count(...) return arg.n end
print(count(), count(nil), count(1, nil, nil), count(1, 2, 3))

local function pack(...) return arg end
local p = pack(1, nil, 3)
print(p[1], p[2], p[3], p.n, table.getn(p))

-- fixed parameters are filled first
local function fixed(a, b, ...) return a, b, arg.n, arg[1], arg[2] end
print(fixed(1))
print(fixed(1, 2, 3, 4))

-- unpack forwards all of them; on a plain table it stops at the first nil
local function forward(...) return unpack(arg) end
print(forward(1, nil, 3))
print(forward())
print(unpack({1, nil, 3}))
print(unpack({}))

local function sum(...)
  local s = 0
  for i = 1, arg.n do s = s + (arg[i] or 0) end
  return s
end
print(sum(1, 2, nil, 4), sum())

-- arg is a local of the function; closures see it as an upvalue
local function shadow(...) arg = "replaced"; return arg end
local function later(...) return function() return arg.n, arg[2] end end
print(shadow(1), type(arg), later("a", "b", "c")())

-- many arguments
local many = {}
for i = 1, 200 do many[i] = i end
local function last(...) return arg.n, arg[arg.n] end
print(last(unpack(many)))

local big = {}
for i = 1, 5000 do big[i] = i end
local ok, msg = pcall(unpack, big)
print(ok, string.find(msg, "table too big to unpack", 1, true) ~= nil)

-- results of a vararg function used as the last argument expand fully
print(count(forward(1, 2, 3)), count(forward(1, 2, 3), 4), count((forward(1, 2, 3))))
