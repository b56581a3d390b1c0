-- Script text in UTF-16LE (first bytes FF FE) and with CR LF line ends.
local BOM = "\255\254"
local function u16(text)
  local out = ""
  for i = 1, string.len(text) do out = out .. string.sub(text, i, i) .. "\0" end
  return out
end
local EURO = "\172\32"  -- U+20AC, low byte first
local EACUTE = "\233\0"  -- U+00E9

print(loadstring(BOM .. u16("return 1 + 2"))())
print(loadstring(BOM .. u16("#!first line\nreturn 'skipped'"))())
print(loadstring(BOM .. u16("-- ") .. EURO .. u16("\n--[[ ") .. EURO .. u16(" ]] return 4"))())

-- a wide literal keeps 16-bit characters, an ordinary string their low byte
local f = loadstring(BOM .. u16('return L"') .. EURO .. u16('", "') .. EURO .. EACUTE .. u16('", [[') ..
  EURO .. u16("]]"))
local w, s, long = f()
print(type(w), w == L"\x20AC", s == "\172\233", long == "\172")

-- characters above 254 outside strings and comments
print(loadstring(BOM .. u16("x = ") .. EURO, "=u16"))
print(loadstring("x = \255", "=bytes"))
-- FE FF is not the UTF-16LE mark: the text, which its bytes cannot be, is
-- refused and named for what it is; so is UTF-16 without a mark
local g, message = loadstring("\254\255\0r\0e\0t\0u\0r\0n", "=be")
print(g, string.find(message, "be:1: the script is saved as UTF-16 (big-endian", 1, true))
g, message = loadstring(u16("return 1"), "=le")
print(g, message)
-- a UTF-8 byte-order mark is passed over
print(loadstring("\239\187\191return 5")())

-- CR LF: the carriage return is white space between tokens and an ordinary
-- character inside long strings; lines are counted by the line feed
print(loadstring("x = 1\r\ny = = 2", "=crlf"))
local a, n, first = loadstring("local a = [[\r\nx\r\ny]]\r\nreturn a, string.len(a), string.byte(a, 1)")()
print(n, first)
