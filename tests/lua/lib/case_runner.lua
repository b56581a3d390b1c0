-- Shared by the library tests: runs one case protected and prints its results
-- or its error on one line.

-- Strings are shown in brackets with bytes outside printable ASCII as \ddd.
local function esc(s)
  local t = {}
  for i = 1, string.len(s) do
    local b = string.byte(s, i)
    if b >= 32 and b < 127 then t[i] = string.char(b) else t[i] = string.format("\\%03d", b) end
  end
  return "[" .. table.concat(t) .. "]"
end

local function show(v)
  if type(v) == "string" then return esc(v) end
  if type(v) == "wstring" then return string.format("%Q", v) end
  return tostring(v)
end

local function packargs(...) return arg end

local function check(label, f)
  local r = packargs(pcall(f))
  local parts = {}
  if r[1] then
    for i = 2, r.n do parts[i - 1] = show(r[i]) end
    print(label .. ": " .. table.concat(parts, " "))
  else
    print(label .. ": error: " .. tostring(r[2]))
  end
end

return {esc = esc, show = show, packargs = packargs, check = check}
