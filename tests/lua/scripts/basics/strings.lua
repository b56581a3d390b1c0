-- String literals (escapes, long brackets, embedded zeros) and string values.
local function bytes(s)
  local out = {}
  for i = 1, string.len(s) do out[i] = string.byte(s, i) end
  return table.concat(out, " ")
end

local literals = {
  {"simple escapes", "\a\b\f\n\r\t\v\\\"\'"},
  {"decimal escapes", "\65\066\0671\1234"},
  {"zero byte", "a\0b"},
  {"hexadecimal escapes", "\x41\x4\x4a\x41BC\xg"},
  {"other escapes", "\q\z\["},
  {"high bytes", "\255\200\128"},
  {"escaped newline", "a\
b"},
  {"single quotes", 'it"s'},
}
for _, case in ipairs(literals) do
  print(case[1], string.len(case[2]), bytes(case[2]))
end

local long = [[
first
second]]
print(long)
print([[a[[b]]c]], [[]] == "", [[
]] == "")
--[[ a long comment
with [[nested]] brackets ]] print("after the long comment")
--[[]] print("after an empty long comment")

-- strings are interned: equal texts are one value
local built = "ab"
built = built .. "c"
print(built == "abc", "a" .. "b" .. "c" .. 1 .. 2)
print(1 .. 2 .. 3 .. 4 .. 5 .. 6 .. 7 .. 8 .. 9 .. 10 .. "a" .. "b" .. 1.5 .. -1)
print(string.len(string.rep("x", 100000) .. "y"))

-- string values index the string library
local s = "Hello"
print(s:upper(), s:lower(), s:len(), ("x"):rep(3), s:sub(2, 3), ("%d-%s"):format(7, "x"))
print(("abc").nofield, s.len == string.len)
