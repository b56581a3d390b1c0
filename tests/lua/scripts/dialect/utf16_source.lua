-- Chunks that start with the bytes FF FE are UTF-16LE text.
local function units(text) return (string.gsub(text, "(.)", "%1\0")) end
local BOM = "\255\254"
local EURO = "\172\032"          -- U+20AC, low byte first
local E_ACUTE = "\233\000"       -- U+00E9

local function run(chunk)
  local f, msg = loadstring(chunk)
  if not f then return "error: " .. string.gsub(msg, "^[^:]*:%d+: ", "") end
  return f()
end

print(run(BOM .. units("return 1 + 2")))
print(run(BOM .. units('return L"') .. EURO .. units('"')) == L"\x20AC")
print(run(BOM .. units('return "') .. E_ACUTE .. units('"')) == "\233")
print(run(BOM .. units('return "') .. EURO .. units('"')) == "\172")
print(run(BOM .. units("-- ") .. EURO .. units("\nreturn 5")))
print(run(BOM .. units("--[[ ") .. EURO .. units(" ]] return 6")))
print(run(BOM .. units("#!first line\nreturn 7")))
print(run(BOM .. units("return ") .. EURO))
print(run(BOM .. units("local x = 1\nreturn x +") .. EURO))

-- 8-bit chunks
print(run("#!first line\nreturn 8"))
print(run("return \255"))
print(run("return \1"))
print(run("\254\255" .. "return 9") ~= 9)
