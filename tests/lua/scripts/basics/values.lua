-- Types, truth, equality, ordering, the logical operators and multiple assignment.
print(type(nil), type(true), type(0), type(""), type({}), type(print), type(function() end))
print(type(coroutine.create(function() end)), type(newproxy()), type(L"w"))

local function truth(v) if v then return "T" end return "F" end
print(truth(nil), truth(false), truth(0), truth(""), truth({}))

-- and/or yield one of their operands and short-circuit
print(nil and 1, false and 1, 0 and 1, nil or "d", false or nil, 1 or error("evaluated"))
print(not nil, not 0, not not false)

-- equality never converts; tables compare by identity
local t = {}
print(1 == 1.0, "1" == 1, {} == {}, t == t, t ~= {}, "a" .. "b" == "ab", nil == false)

-- ordering: numbers numerically, strings bytewise across embedded zeros
print(1 < 2, 2 <= 2, 3 > 4, "a" < "b", "abc" < "abd", "Z" < "a", "" < "a", "a" < "aa", "10" < "9")
print("a\0b" < "a\0c", "a" < "a\0", "a\0" > "a", 0.1 + 0.2 == 0.3)

-- multiple assignment: values first, then the targets; surplus dropped, missing nil
local a, b, c = 1, 2
print(a, b, c)
a, b = b, a
print(a, b)
local i = 3
local arr = {}
i, arr[i] = i + 1, 20
print(i, arr[3], arr[4])
local x = 1, 2
print(x)

-- results of calls are adjusted to their place
local function three() return 1, 2, 3 end
local p, q = three()
print(p, q)
local r1, r2, r3, r4 = three()
print(r1, r2, r3, r4)
print(three(), three())
print((three()))
print(three(), 10)
print(table.getn({three(), three()}), table.getn({three(), (three())}))
