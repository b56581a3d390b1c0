-- Text and binary mode of io: a file opened in text mode ("r", the default)
-- reads every CR LF as LF, whatever the read option; binary mode ("rb") reads
-- every byte; writing in text mode adds no CR.

local runner = dofile("case_runner.lua")
local check, packargs = runner.check, runner.packargs

local name = os.tmpname()

-- CR LF line ends, an empty line, a CR inside a line, a CR at the very end.
local content = "a\r\nb\r\n\r\nc\rd\r\n12\r\n3.5e1\r\nlast\r"

local function writefile(bytes)
  local h = assert(io.open(name, "wb"))
  h:write(bytes)
  h:close()
end

-- Opens the file with the mode, runs f on it and closes it.
local function with(mode, f)
  local h = assert(io.open(name, mode))
  local r = packargs(f(h))
  h:close()
  return unpack(r)
end

local function lines(mode)
  return with(mode, function(h)
    local t = {}
    for l in h:lines() do table.insert(t, l) end
    return unpack(t)
  end)
end

writefile(content)
local cases = {
  {"lines text", function() return lines("r") end},
  {"lines binary", function() return lines("rb") end},
  {"io.lines", function()
    local t = {}
    for l in io.lines(name) do table.insert(t, l) end
    return unpack(t)
  end},
  {"*l text", function() return with("r", function(h) return h:read("*l", "*l", "*l", "*l") end) end},
  {"*a text", function() return with("r", function(h) return h:read("*a") end) end},
  {"*a binary", function() return with("rb", function(h) return h:read("*a") end) end},
  -- read(n) counts the bytes after translation: "a\nb\n\nc\rd\n" is 9 of them.
  {"count text", function() return with("r", function(h) return h:read(9, 3, 0) end) end},
  {"count binary", function() return with("rb", function(h) return h:read(9, 3) end) end},
  -- a line end reads as one byte: no count can stop between its CR and LF
  {"count line end", function() return with("r", function(h) return h:read(1, 1, "*l") end) end},
  {"*n text", function()
    return with("r", function(h)
      h:read("*l", "*l", "*l", "*l")
      return h:read("*n", "*n", 1, "*l")
    end)
  end},
  {"wide *l text", function() return with("r", function(h) return h:read(L"*l", L"*l") end) end},
  {"default input", function()
    io.input(name)
    local r = packargs(io.read("*l", "*a"))
    io.input():close()
    io.input(io.stdin)
    return unpack(r)
  end},
  {"write text keeps LF", function()
    with("w", function(h) h:write("x\ny\r\n") end)
    return with("rb", function(h) return h:read("*a") end)
  end},
  {"read plus text", function()
    writefile("p\r\nq\r\n")
    return with("r+", function(h) return h:read("*l", "*a") end)
  end},
  {"tmpfile is binary", function()
    local h = io.tmpfile()
    h:write("t\r\n")
    h:seek("set")
    local r = h:read("*a")
    h:close()
    return r
  end},
  -- reads go by blocks of 512 bytes: a CR LF across two blocks, and one
  -- that ends a count
  {"line end across a block", function()
    writefile(string.rep("x", 511) .. "\r\n" .. "y\r\n")
    local all = with("r", function(h) return h:read("*a") end)
    local a, b = with("r", function(h) return h:read(512, "*a") end)
    return string.len(all), string.sub(all, 510), string.len(a), string.sub(a, 511), b
  end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end
os.remove(name)
