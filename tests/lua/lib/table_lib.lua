-- The table library: concat, insert, remove, sizes, iteration and sort.

local runner = dofile("case_runner.lua")
local check = runner.check

local function sortedcopy(t, f)
  table.sort(t, f)
  return table.concat(t, " ")
end

local cases = {
  {"concat", function()
    local abc = {"a", "b", "c"}
    return table.concat({1, 2, "three"}, ", "), table.concat(abc), table.concat(abc, "-", 2),
      table.concat(abc, "-", 2, 2), table.concat(abc, "-", 3, 2), table.concat({}, "x")
  end},
  {"concat nil last", function() return table.concat({"a", "b"}, "+", 1, nil) end},
  {"concat n field", function() return table.concat({"a", "b", "c", n = 2}) end},
  {"concat non-string", function() return table.concat({1, {}, 3}) end},
  {"concat wide", function() return table.concat({L"w"}) end},
  {"concat beyond", function() return table.concat({"a"}, ",", 1, 3) end},
  {"concat not table", function() return table.concat("abc") end},
  {"insert", function()
    local t = {}
    table.insert(t, "a")
    table.insert(t, 1, "b")
    table.insert(t, 2, "c")
    return table.concat(t, " "), table.getn(t)
  end},
  {"insert far", function() local t = {} table.insert(t, 10, "x") return table.getn(t), t[10], t[1] end},
  {"insert extra args", function() local t = {"a"} table.insert(t, 1, "b", "c") return table.concat(t, " ") end},
  {"insert no value", function() return table.insert({}) end},
  {"insert not table", function() return table.insert(nil, 1) end},
  {"remove", function()
    local t = {"a", "b", "c"}
    local last = table.remove(t)
    local first = table.remove(t, 1)
    return last, first, t[1], t[2], table.getn(t)
  end},
  {"remove empty", function() return table.remove({}), "end" end},
  {"getn setn", function()
    local t1 = {}
    table.setn(t1, 3)
    local t2 = {n = 1}
    table.setn(t2, 4)
    return table.getn({n = 5}), table.getn(t1), t2.n, table.getn({1, 2, nil, 4})
  end},
  {"setn not table", function() return table.setn(1, 2) end},
  {"foreachi", function()
    local t = {}
    table.foreachi({"a", "b", "c"}, function(i, v) table.insert(t, i .. v) end)
    return table.concat(t, ",")
  end},
  {"foreachi stop", function()
    return table.foreachi({"a", "b", "c"}, function(i, v) if v == "b" then return i end end)
  end},
  {"foreach", function() return table.foreach({x = 1}, function(k, v) return k .. v end) end},
  {"foreach sum", function()
    local s = 0
    table.foreach({a = 1, b = 2, 3}, function(k, v) s = s + v end)
    return s
  end},
  {"sort numbers", function() return sortedcopy({5, 2, 8, 1, 9, 3}) end},
  {"sort strings", function() return sortedcopy({"pear", "apple", "fig"}) end},
  {"sort comparator", function() return sortedcopy({5, 2, 8, 1, 9, 3}, function(a, b) return a > b end) end},
  {"sort many", function()
    local t, x = {}, 7
    for i = 1, 200 do
      x = math.mod(x * 1103 + 12345, 65536)
      t[i] = x
    end
    table.sort(t)
    local ordered = true
    for i = 2, 200 do if t[i - 1] > t[i] then ordered = false end end
    return ordered, table.getn(t)
  end},
  {"sort small", function()
    local empty, one = {}, {1}
    table.sort(empty)
    table.sort(one)
    return table.getn(empty), one[1]
  end},
  {"sort with n", function() local t = {3, 2, 1, n = 2} table.sort(t) return t[1], t[2], t[3] end},
  {"sort invalid order", function() return table.sort({1, 2, 3, 4, 5}, function(a, b) return true end) end},
  {"sort mixed", function() return table.sort({1, "x"}) end},
  {"sort bad comparator", function() return table.sort({}, 1) end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end

-- Positions and sizes 2^31 places apart: only what the table holds moves, and
-- ordinary positions below the start move as before.

-- The entries of t at the given positions, "-" for none.
local function at(t, ...)
  local parts = {}
  for i = 1, arg.n do parts[i] = tostring(t[arg[i]] or "-") end
  return table.concat(parts, " ")
end

local far = {
  {"insert and remove at the lowest position", {"a", "b"}, -2147483648, {-2147483648, 0, 1, 2, 3}},
  {"insert and remove below the start", {"a", "b", [-1] = "m"}, -2, {-2, -1, 0, 1, 2, 3}},
  {"insert and remove under a size of 2^31 - 1", {"a", "b", n = 2147483646}, 1, {1, 2, 3, 2147483647}},
  {"insert and remove beside keys that are no positions",
    {"a", "b", [-0] = "o", [1.5] = "h", [2147483648] = "big", [-0.5] = "z", [1/0] = "inf"},
    -2147483648, {-2147483648, 0, 1, 1.5, 2, 3, 2147483648, -0.5, 1/0}},
}
for _, c in ipairs(far) do
  local t, pos, places = c[2], c[3], c[4]
  check(c[1], function()
    table.insert(t, pos, "x")
    local inserted = at(t, unpack(places)) .. " n=" .. table.getn(t)
    local removed = table.remove(t, pos)
    return inserted, removed, at(t, unpack(places)) .. " n=" .. table.getn(t)
  end)
end
