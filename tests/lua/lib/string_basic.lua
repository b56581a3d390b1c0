-- Byte-string functions, method calls through the string type's metatable and
-- the refusal of wide strings where byte strings are required.

local runner = dofile("case_runner.lua")
local check = runner.check

local cases = {
  {"len", function() return string.len("hello"), ("abc"):len(), string.len("a\0b"), string.len(123) end},
  {"sub", function()
    local s = "hello"
    return s:sub(2, 4), s:sub(-3), s:sub(0), s:sub(4, 2), s:sub(-100, 2), s:sub(2, 1e10), string.sub(12345, 2, 3)
  end},
  {"case", function() return ("MiXeD 123\200"):lower(), ("MiXeD 123\200"):upper() end},
  {"char", function() return string.char(72, 105), string.char(), string.char(0, 255) end},
  {"char 256", function() return string.char(256) end},
  {"char -1", function() return string.char(65, -1) end},
  {"rep", function() return ("ab"):rep(3), ("ab"):rep(0), ("ab"):rep(-2), (""):rep(1e9), ("x"):rep(1.9) end},
  {"rep huge", function() return ("ab"):rep(2147483648) end},
  {"byte", function() return ("ABC"):byte(), ("ABC"):byte(-1), ("ABC"):byte(2), ("\255"):byte() end},
  {"byte out", function() return ("ABC"):byte(10), ("ABC"):byte(0) end},
  {"missing method", function() return ("x").nosuch end},
  {"metatable", function() return getmetatable("") == string, getmetatable("x").upper == string.upper end},
  {"wide len", function() return string.len(L"ab") end},
  {"wide upper", function() return string.upper(L"ab") end},
  {"wide self", function() local w = L"ab" return string.sub(w, 1) end},
  {"dump", function() return loadstring(string.dump(function() return 42 end))() end},
  {"dump C", function() return string.dump(print) end},
  {"sub no args", function() return string.sub("x") end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end
