-- string.pack and string.unpack with their format codes, byte orders, wide
-- strings and records, and string.lualex.

local runner = dofile("case_runner.lua")
local check = runner.check

local function hex(s)
  local t = {}
  for i = 1, string.len(s) do t[i] = string.format("%02x", string.byte(s, i)) end
  return table.concat(t, " ")
end

local cases = {
  {"order", function() return hex(string.pack("<h>h", 1, 1)) end},
  {"z", function() return hex(string.pack("z", "ab")) end},
  {"wz", function() return hex(string.pack("wz", L"ab")) end},
  {"wz big-endian", function() return hex(string.pack(">wz", L"ab")) end},
  {"p long", function() local s = string.pack("p", string.rep("x", 300)) return s:len(), s:byte(1), s:byte(301) end},
  {"record", function() return hex(string.pack("@8:32 b @", 1)) end},
  {"record overflow", function() return hex(string.pack("@2 i @ b", 1, 2)) end},
  {"record reopen", function() return hex(string.pack("@0 b @2 b @", 1, 2)) end},
  {"record closed", function() return hex(string.pack("@4 b @ @ b", 1, 2)) end},
  {"record digits after close", function() return hex(string.pack("@4 b @5", 1)) end},
  {"integers", function() return hex(string.pack("bcHhIiLl", 255, -1, 65535, -2, 1, -1, 3, 4)) end},
  {"truncation", function() return hex(string.pack("bh", 257.9, -1.5)) end},
  {"floats", function()
    return hex(string.pack(">I", 16909060)), hex(string.pack(">d", 1)), hex(string.pack("f", 1.5))
  end},
  {"machine order", function() return hex(string.pack("=n", 0.5)) end},
  {"booleans", function() return hex(string.pack("B2", true, false)) end},
  {"boolean expected", function() return string.pack("B", 1) end},
  {"bad code", function() return string.pack("q") end},
  {"strings", function()
    return hex(string.pack("A2", "ab", "cd")), hex(string.pack("wA", L"\x263A")),
      hex(string.pack(">wp", L"ab")), hex(string.pack("P a", "x", "y"))
  end},
  {"counts", function() return hex(string.pack("b3 b0", 1, 2, 3, 7)), string.pack(" , ") end},
  {"missing value", function() return string.pack("b") end},
  {"wide expected", function() return string.pack("wz", "ab") end},
  {"byte string expected", function() return string.pack("z", L"ab") end},
  {"unpack i", function() return string.unpack("\1\0\0\0", "i") end},
  {"unpack short data", function() return string.unpack("\1\0\0\0", "ii") end},
  {"unpack A", function() return string.unpack("\1\0\0\0", "A3") end},
  {"unpack c", function() return string.unpack("\255", "c") end},
  {"unpack b", function() return string.unpack("\255", "b") end},
  {"unpack B", function() return string.unpack("\255", "B") end},
  {"unpack zz", function() return string.unpack(string.pack("z z", "ab", "cd"), "zz") end},
  {"unpack z unterminated", function() return string.unpack("ab", "z") end},
  {"unpack wz", function() return string.unpack(string.pack("wz", L"ab"), "wz") end},
  {"unpack wz unterminated", function() return string.unpack("a\0b\0c", "wz") end},
  {"unpack wp", function() return string.unpack(string.pack(">wp", L"ab"), ">wp") end},
  {"unpack wA", function() return string.unpack("a\0b\0", "wA2") end},
  {"unpack p", function() return string.unpack(string.pack("p", "hello"), "p") end},
  {"unpack p short", function() return string.unpack("\5ab", "p") end},
  {"unpack a huge length", function() return string.unpack("\255\255\255\255", "a") end},
  {"unpack big-endian", function() return string.unpack("\1\2\3\4", ">I") end},
  {"unpack order switch", function() return string.unpack("\1\2\3\4", "<H >H") end},
  {"unpack f", function() return string.unpack("\0\0\192\63", "f") end},
  {"unpack start", function() return string.unpack("xx\1\0\0\0", "i", 3) end},
  {"unpack start below", function() return string.unpack("abc", "b", 0), string.unpack("abc", "b", -3) end},
  {"unpack start beyond", function() return string.unpack("abc", "b", 10), string.unpack("abc", "b", 4) end},
  {"unpack bad code", function() return string.unpack("abc", "@") end},
  {"unpack counts", function() return string.unpack("abc", "b2") end},
  {"unpack count beyond", function() return string.unpack("abc", "b9") end},
  {"unpack doubles", function() return string.unpack(string.pack("dn", 1.25, -2), "dn") end},
  {"unpack shorts", function() return string.unpack("\255\255\255\255", "hH") end},
  {"unpack longs", function() return string.unpack(string.pack("iIlL", -1, -1, -2, 3000000000), "iIlL") end},
  {"roundtrip", function() return string.unpack(string.pack(">bhiz", 1, -2, 3, "x"), ">bhiz") end},
  {"lualex decimal", function() return string.lualex("\\65B", 0) end},
  {"lualex hex", function() return string.lualex("\\x41", 0), string.lualex("\\xg", 0), string.lualex("\\x414", 0) end},
  {"lualex simple", function() return string.lualex("a\\tb\\n\\q\\\\", 0) end},
  {"lualex trailing", function() return string.lualex("a\\", 0) end},
  {"lualex range", function() return string.lualex("\\300", 0) end},
  {"lualex wide", function()
    return hex(string.lualex("\\x263A", 1)), hex(string.lualex("A\\n", 1)), hex(string.lualex("\\x41", 1))
  end},
  {"lualex wide digits", function() return hex(string.lualex("\\x12345", 1)) end},
  {"lualex no mode", function() return string.lualex("x") end},
  {"lualex plain", function() return string.lualex("plain text", 0) end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end

-- A record of more than 16 MiB is refused, before anything is filled.
local records = {
  {"record of the largest size", function() return string.len(string.pack("@16777216 b @", 1)) end},
  {"record too large", function() return string.pack("@16777217 b @", 1) end},
  {"record of 2^31 - 1 bytes", function() return string.pack("@2147483647 b @", 1) end},
}
for _, c in ipairs(records) do check(c[1], c[2]) end
