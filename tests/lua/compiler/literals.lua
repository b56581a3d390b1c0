-- Wide-string literals, hexadecimal numerals, \x escapes and size hints.
local a, b = L"ab", L"ab"
print(type(a), a == b, a == "ab", type(L""), L"" == L"")
local t = {}
t[L"k"] = "wide"
t["k"] = "byte"
print(t[L"k"], t.k)
local function kind(x) return type(x) end
print(kind L"x", kind"x", kind[[x]], kind{})
print(L"\x263A" == L"\x263a", L"\x41BC5" == L"\x41BC" .. L"5", L"\65" == L"A")
print("\x41\x4" == "A\4", "\xg" == "xg", "\x7e" == "~")
print(0x10, 0xffffffff, 0xFFff)
print(0x7fffffff + 1, 0x0)

-- size hints never change what a constructor holds
local h = {&8 &100; 1, 2, 3}
print(table.getn(h), h[1], h[3], next({&4}), next({&4 &4}))
local r = {&2; x = 1, y = 2, 3}
print(r.x, r.y, r[1])
local w = {&0x10 &0x10}
w[1] = "one"
print(w[1], table.getn(w))
