-- Pattern matching: find, gfind and gsub with their captures, anchors,
-- classes and the errors of malformed or too complex patterns.

local runner = dofile("case_runner.lua")
local esc, check = runner.esc, runner.check

local function collect(s, p)
  local t = {}
  for a, b in string.gfind(s, p) do
    if b then table.insert(t, a .. "=" .. b) else table.insert(t, "<" .. a .. ">") end
  end
  return table.concat(t, ",")
end

local deep = string.rep("a", 300)

local cases = {
  {"find plain", function() return ("hello world"):find("wor") end},
  {"find init", function() return ("hello world"):find("o", 6) end},
  {"find repeat", function() return ("hello"):find("l+") end},
  {"find captures", function() return ("hello"):find("(h)(e)") end},
  {"find positions", function() return ("hello"):find("()ll()") end},
  {"find plain flag", function() return ("a.b"):find(".", 1, true) end},
  {"find special alone", function() return ("a+b"):find("+") end},
  {"find negative init", function() return ("abc"):find("b", -1), ("abc"):find("b", -2) end},
  {"find empty at end", function() return ("abc"):find("", 4) end},
  {"find init beyond", function() return ("abc"):find("", 10) end},
  {"find init before", function() return ("abc"):find("a", -10) end},
  {"find anchor", function() return ("abc"):find("^b"), ("abc"):find("^a") end},
  {"find classes", function() return ("x=1, y=2"):find("(%a)=(%d)", 3) end},
  {"find escaped", function() return ("THE (quick) fox"):find("%((%a+)%)") end},
  {"find balance", function() return ("f(a(b)c)d"):find("%b()") end},
  {"find frontier", function() return ("THE quick"):find("%f[%a]%a+", 4) end},
  {"find lazy", function() return ("aaa"):find("a-b"), ("aaab"):find("a-b") end},
  {"find sets", function() return ("abc"):find("[b-c]+"), ("abc"):find("[^a]"), ("a]b"):find("[]]") end},
  {"find back reference", function() return ("hello"):find("(l)%1") end},
  {"find zero", function() return ("x\0y"):find("%z") end},
  {"find end anchor", function() return ("abc"):find("b$"), ("abc"):find("c$"), ("a$b"):find("$b") end},
  {"find upper class", function() return ("ab12"):find("%D+", 2), ("  x"):find("%S") end},
  {"find optional", function() return ("color colour"):find("colou?r", 2) end},
  {"find deep ok", function() return deep:find(string.rep("a?", 150)) end},
  {"gfind words", function() return collect("one two  three", "%a+") end},
  {"gfind pairs", function() return collect("a=1, b=2", "(%w+)=(%w+)") end},
  {"gfind empty", function() return collect("abc", "") end},
  {"gsub plain", function() return string.gsub("hello world", "o", "0") end},
  {"gsub limit", function() return string.gsub("hello world", "(o)", "[%1]", 1) end},
  {"gsub empty", function() return string.gsub("abc", "", "-") end},
  {"gsub function", function() return string.gsub("hello", "l+", function(s) return "<" .. s .. ">" end) end},
  {"gsub function nil", function()
    return string.gsub("abc", "%w", function(c) if c ~= "b" then return string.upper(c) end end)
  end},
  {"gsub percent", function() return string.gsub("a b", "(%w)", "%%%1") end},
  {"gsub anchor", function() return string.gsub("aaa", "^a", "x") end},
  {"gsub number", function() return string.gsub("abc", "b", 5) end},
  {"gsub whole match", function() return string.gsub("abc", "%w+", "%1!") end},
  {"gsub capture index", function() return string.gsub("ab", "a", "%0") end},
  {"gsub table", function() return string.gsub("ab", "a", {}) end},
  {"gsub wide", function() return string.gsub("ab", "a", L"x") end},
  {"gsub wide result", function() return string.gsub("ab", "a", function() return L"x" end) end},
  {"ends with %", function() return ("a"):find("a%") end},
  {"missing ]", function() return ("a"):find("[a") end},
  {"missing ] escaped", function() return ("a"):find("[a%") end},
  {"unfinished capture", function() return ("a"):find("(a") end},
  {"invalid pattern capture", function() return ("a"):find("%a)") end},
  {"invalid capture index", function() return ("a"):find("%1") end},
  {"unbalanced", function() return ("a"):find("%b") end},
  {"frontier", function() return ("a"):find("%fa") end},
  {"too many captures", function() return ("a"):find(string.rep("()", 33)) end},
  {"too complex", function() return deep:find(string.rep("a?", 300)) end},
  {"too complex gsub", function() return string.gsub(deep, string.rep("(a)", 20) .. string.rep("a?", 250), "") end},
  {"gfind caret literal", function() return collect("a^b^c", "^%a") end},
  {"gfind first class", function() return collect("a1b22c333", "(%d)(%d*)") end},
  {"gsub first literal", function() return string.gsub("banana", "(an)", "<%1>") end},
  {"gsub first literal limit", function() return string.gsub("banana", "a", "o", 2) end},
  {"gsub first class", function() return string.gsub("  a  b ", "%s+", "_") end},
  {"gsub first none", function() return string.gsub("abc", "[xyz]+", "-") end},
  {"gsub first anchored", function() return string.gsub("baa", "^a", "x") end},
  {"gsub no tries", function() return string.gsub("abc", "[a", "x", 0) end},
  {"deep before literal", function() return (string.rep("a", 10) .. "b"):find(string.rep("a*", 199) .. "b") end},
  {"too complex before literal", function()
    return (string.rep("a", 10) .. "b"):find(string.rep("a*", 200) .. "b")
  end},
  {"deep lazy before literal", function() return (string.rep("a", 10) .. "b"):find(string.rep("a-", 199) .. "b") end},
  {"too complex lazy before literal", function()
    return (string.rep("a", 10) .. "b"):find(string.rep("a-", 200) .. "b")
  end},
  {"deep run at end", function() return deep:find(string.rep("a*", 199)) end},
  {"too complex run at end", function() return deep:find(string.rep("a*", 200)) end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end

-- Searches that skip ahead to where the pattern's first item matches (plain
-- bytes, escapes, sets, classes, also inside captures) or that cannot (the
-- item is optional or anchored), and repetitions followed by a literal.
local finds = {
  {"xxabxab", "ab+", 4}, {"abab", "^ab", 3}, {"xab", "^ab"}, {"^x", "^^x"},
  {"a.b.c", "%.c"}, {"50% off", "%%%s"}, {"f(x)", "%(%a"}, {"a+b-c", "-c?"}, {"a$b", "$b+"},
  {"k=v; x=1", "(%d)"}, {"ab12", "()(%d+)()"}, {"ab12", "((%d)%d)"},
  {"hello world", "[wr]o+"}, {"abc", "[^%a]"}, {"a]b", "[]]b"},
  {"xyz", "a*y"}, {"xyz", "a?z"}, {"xyz", "a-z"}, {"xyz", ".z"},
  {"abc", "c+$"}, {"abc", "%a+", 4}, {"abc", "x*", 4}, {"abc", "()", 4},
  {"a\0b\0c", "%z+c"}, {"a\0b", "[%z]b"}, {"a\0\0", "%z$"}, {"x\0y", "%Z+", 2},
  {"Big Fox", "%F%a"}, {"ABC", "%Bx?"},
  {"aXbXc", "a.*X"}, {"aXbXc", "a.-X"}, {"abab", "(%a*)b"}, {"a.b.c", ".*%."}, {"x1+2+", "%d-%+"},
  {"a$b$", "%a*$"}, {"ab$c", ".*$c"},
}
for _, f in ipairs(finds) do
  check("find " .. esc(f[1]) .. " " .. esc(f[2]) .. " " .. tostring(f[3]), function()
    return string.find(f[1], f[2], f[3])
  end)
end

-- The bytes of each class, as runs of byte values: a class, its complement
-- and a single-byte test must agree for all 256 bytes.
local all = {}
for b = 0, 255 do all[b + 1] = string.char(b) end
all = table.concat(all)
for _, letter in ipairs({"a", "c", "d", "l", "p", "s", "u", "w", "x", "z"}) do
  local class, complement = "%" .. letter, "%" .. string.upper(letter)
  local runs = {}
  string.gsub(all, "()" .. class .. "+()", function(first, after)
    table.insert(runs, (first - 1) .. "-" .. (after - 2))
  end)
  local mismatches = {}
  for b = 0, 255 do
    local c = string.char(b)
    local inside = string.find(c, class) ~= nil
    if inside == (string.find(c, complement) ~= nil) or inside ~= (string.find(c, "[" .. class .. "]") ~= nil) then
      table.insert(mismatches, b)
    end
  end
  print(class .. ": " .. table.concat(runs, ",") .. "; " .. table.getn(mismatches) .. " disagree")
end
