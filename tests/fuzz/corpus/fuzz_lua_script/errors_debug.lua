local function fail(depth)
  if depth == 0 then error({code = 42}) end
  return fail(depth - 1)
end
local ok, e = pcall(fail, 5)
print(ok, type(e), e.code)
print(xpcall(function() error("deep", 2) end, function(m) return debug.traceback(m) end))
local function locals(a, b)
  local c = a + b
  local info = debug.getinfo(1, "nSl")
  print(info.short_src, info.currentline, debug.getlocal(1, 1), debug.getlocal(1, 3))
  return c
end
locals(1, 2)
print(loadstring("return 1 +")) 
print(pcall(loadstring(string.dump(function(x) return x * 2 end)), 21))
local function r(n) return r(n + 1) + 1 end
print(pcall(r, 1))
