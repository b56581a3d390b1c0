-- Wide strings: interned sequences of 16-bit characters, written L"...".
local function strip(msg) return (string.gsub(msg, "^[^:]*:%d+: ", "")) end
local function fails(f) local ok, msg = pcall(f); return strip(msg) end
local function q(w) return string.format("%Q", w) end

print(type(L"ab"), L"ab" == "ab", L"ab" == L"ab", L"ab" == L"a" .. L"b", L"" == L"")
local keys = {}
keys[L"k"] = "wide"; keys["k"] = "byte"
print(keys[L"k"], keys["k"], ({[L"x"] = 1}).x)

-- escapes keep 16-bit units
print(q(L"\x263A"), q(L"\x41BC5"), q(L"a\nb\t\"\\"), q(L"\65\x41\xg"), q(L""))
print(tostring(L"\x263A") == ":", tostring(L"abc"), tostring(L"") == "")

-- conversions between the two kinds and numbers
print(towstring("ab") == L"ab", towstring(12.5) == L"12.5", towstring(nil) == L"nil")
print(towstring(L"same") == L"same", q(towstring("\233")), q(towstring("")))
print(string.sub(tostring(towstring({})), 1, 7), string.sub(tostring(towstring(print)), 1, 10))
print(fails(function() local v = towstring(true) end))

-- a numeric wide string is a number in arithmetic; numbers join wide strings
print(L"3" + 1, L"0x1F" + 0, L"0x1.8p1" + 0, L"1e3" + 0)
print(tonumber(L"12  "), tonumber(L" 12"), tonumber(L""), tonumber(L"0x10p2"),
      tonumber(L"-") == 0, tonumber(L".") == 0, tonumber(L"FF", 16), tonumber(L"12"))
print(L"ab" .. 1 == L"ab1", 1 .. L"ab" == L"1ab", L"a" .. L"b" .. 2.5 == L"ab2.5")

-- mixing the kinds in a concatenation names the wide operand
print(fails(function() local w, s = L"ab", "c"; return w .. s end))
print(fails(function() local w, s = L"ab", "c"; return s .. w end))

-- wide strings have the wide-string type metatable
print(fails(function() local w = L"x"; w() end))
print(fails(function() return L"a" < L"b" end))
print(fails(function() return 1 < L"a" end))
local w = L"x"
print(w.anything, getmetatable(w) == getmetatable(L"y"))

-- call syntax with a wide literal, and the name L
local function id(v) return v end
print(id L"lit" == L"lit")
local L = function(s) return "called with " .. s end
print(L'x', L"y" == nil)
