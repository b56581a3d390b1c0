-- The io library: handles, reads with every option (wide ones included),
-- writes, seeking, default files, lines, pipes and the errors.

local runner = dofile("case_runner.lua")
local check, packargs = runner.check, runner.packargs

local name = os.tmpname()

-- The temporary file's name is shown as <tmp>.
local function hide(v)
  if type(v) ~= "string" then return v end
  local i, j = string.find(v, name, 1, true)
  if i then return string.sub(v, 1, i - 1) .. "<tmp>" .. string.sub(v, j + 1) end
  return v
end

local function writefile(bytes)
  local h = assert(io.open(name, "wb"))
  h:write(bytes)
  h:close()
end

-- Runs f on the temporary file, after writing the given bytes when there are.
local function withfile(bytes, f)
  if bytes then writefile(bytes) end
  local h = assert(io.open(name, "rb"))
  local r = packargs(f(h))
  h:close()
  return unpack(r)
end

local cases = {
  {"write", function()
    local f = io.open(name, "w")
    return f:write("line1\n", 42, " ", L"ab", nil, true, "\n", "last"), f:close()
  end},
  {"closed handle", function()
    local f = io.open(name)
    f:close()
    return io.type(f), tostring(f), io.type(io.stdout), io.type(42), io.type({})
  end},
  {"open handle text", function()
    local f = io.open(name)
    local s = tostring(f)
    f:close()
    return string.find(s, "^file %(.+%)$") ~= nil
  end},
  {"use closed", function() local f = io.open(name) f:close() return f:read() end},
  {"read back", function()
    local f = io.open(name)
    local a = f:read()
    local b = f:read("*n")
    local c = f:read(1)
    local d = f:read(4)
    local e = f:read("*l")
    local g = f:read("*l")
    local h = f:read("*l")
    local i = f:read(0)
    local j = f:read("*a")
    f:close()
    return a, b, c, d, e, g, h, i, j
  end},
  {"read several", function()
    local f = io.open(name)
    local a, b, c, d = f:read("*l", "*n", "*l", "*l")
    f:close()
    return a, b, c, d
  end},
  {"read stops at failure", function()
    local f = io.open(name)
    local a, b = f:read("*n", "*l")
    local c = f:read("*l")
    f:close()
    return a, b, c
  end},
  {"end of file test", function()
    local f = io.open(name)
    local before = f:read(0)
    f:read("*a")
    local after = f:read(0)
    f:close()
    return before, after
  end},
  {"seek", function()
    local f = io.open(name)
    local size = f:seek("end")
    local set = f:seek("set", 2)
    local s = f:read(3)
    local cur = f:seek()
    local back = f:seek("cur", -2)
    f:close()
    return size, set, s, cur, back
  end},
  {"seek bad mode", function() local f = io.open(name) return f:seek("bad") end},
  {"read nil", function() local f = io.open(name) return f:read(nil) end},
  {"read bad format", function() local f = io.open(name) return f:read("*x") end},
  {"read bad option", function() local f = io.open(name) return f:read("x") end},
  {"read table", function() local f = io.open(name) return f:read({}) end},
  {"read word", function() local f = io.open(name) return f:read("*w") end},
  {"read wide option", function() local f = io.open(name) return f:read(L"x") end},
  {"read wide format", function() local f = io.open(name) return f:read(L"*x") end},
  {"read wide word", function() local f = io.open(name) return f:read(L"*w") end},
  {"io.read nil", function() return io.read(nil) end},
  {"wide all", function() return withfile("a\0b\0", function(h) return h:read(L"*a") end) end},
  {"wide all odd", function() return withfile("a\0b", function(h) return h:read(L"*a") end) end},
  {"wide all empty", function() return withfile("", function(h) return h:read(L"*a") end) end},
  {"wide lines", function()
    return withfile("hello\nworld", function(h) return h:read(L"*l"), h:read(L"*l"), h:read(L"*l") end)
  end},
  {"wide empty line", function() return withfile("\nx", function(h) return h:read(L"*l") end) end},
  {"wide high byte", function() return withfile("\233x\n", function(h) return h:read(L"*l") end) end},
  {"wide number", function()
    return withfile(" 12.5e1 rest", function(h) return h:read(L"*n"), h:read("*a") end)
  end},
  {"numbers", function() return withfile("1 -2.5\n3", function(h) return h:read("*n", "*n", "*n", "*n") end) end},
  {"number hex text", function() return withfile("0x10 ", function(h) return h:read("*n"), h:read("*a") end) end},
  {"number bad exponent", function() return withfile("1e+x", function(h) return h:read("*n"), h:read("*a") end) end},
  {"number inf text", function() return withfile("inf", function(h) return h:read("*n"), h:read("*a") end) end},
  {"line with zero", function() return withfile("a\0b\nc", function(h) return h:read("*l"), h:read("*l") end) end},
  {"write skips others", function() return io.write(nil), io.write(), io.write(false, {}) end},
  {"write wide bytes", function()
    local h = io.open(name, "wb")
    h:write(L"\x263A", 1.5, "x")
    h:close()
    return withfile(nil, function(h) return h:read("*a") end)
  end},
  {"default files", function()
    local other = os.tmpname()
    io.output(other)
    io.write("a", 1.5, "\n")
    local closed = io.close()
    io.output(io.stdout)
    io.input(other)
    local all = io.read("*a")
    io.close(io.input())
    io.input(io.stdin)
    os.remove(other)
    return closed, all
  end},
  {"output unopenable", function() return io.output("/nonexistent_dir/x") end},
  {"input not a file", function() return io.input({}) end},
  {"lines", function()
    writefile("one\ntwo\n")
    local t = {}
    for l in io.lines(name) do table.insert(t, l) end
    return table.concat(t, ",")
  end},
  {"file lines", function()
    local f = io.open(name)
    local t = {}
    for l in f:lines() do table.insert(t, l) end
    local still = io.type(f)
    f:close()
    return table.concat(t, ","), still
  end},
  {"lines missing", function() return io.lines("/nonexistent_dir/x") end},
  {"lines after close", function()
    local f = io.open(name)
    local it = f:lines()
    f:close()
    return it()
  end},
  {"open missing", function() return io.open("/nonexistent_dir/x") end},
  {"open wide mode", function()
    local f, msg, code = io.open(name, "r,ccs=UTF-8")
    return f, hide(msg), code
  end},
  {"popen", function()
    local p = io.popen("echo hi")
    local l = p:read("*l")
    return l, p:close()
  end},
  {"popen write", function()
    local p = io.popen("cat > " .. name, "w")
    p:write("piped")
    p:close()
    return withfile(nil, function(h) return h:read("*a") end)
  end},
  {"tmpfile", function()
    local t = io.tmpfile()
    t:write("abc")
    t:seek("set")
    local s = t:read("*a")
    t:close()
    return s
  end},
  {"bad self", function() return io.stdout.write(42) end},
  {"standard stream stays open", function() local ok = io.stdout:close() return ok, io.type(io.stdout) end},
  {"remove", function() return os.remove(name) end},
  {"remove again", function()
    local ok, msg, code = os.remove(name)
    return ok, hide(msg), code
  end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end
