-- Texts built by the libraries far beyond a buffer's inline part.

local runner = dofile("case_runner.lua")
local check = runner.check

local cases = {
  {"concat of many pieces", function()
    -- short and long pieces and numbers
    local t = {}
    for i = 1, 30000 do t[i] = math.mod(i, 7) == 0 and string.rep("L", 700) or i end
    local s = table.concat(t, ";")
    local sum = 0
    for n in string.gfind(s, "%d+") do sum = sum + n end
    return string.len(s), sum, string.sub(s, 1, 12), string.sub(s, -8)
  end},
  {"concat failing after many pieces", function()
    local t = {}
    for i = 1, 5000 do t[i] = "piece" .. i end
    t[5001] = {}
    local ok, err = pcall(table.concat, t)
    collectgarbage()
    return ok, err, table.concat(t, "", 4999, 5000)
  end},
  {"gsub with a long result", function()
    local s = string.rep("ab", 100000)
    local r, n = string.gsub(s, "b", "xyz")
    return string.len(r), n, string.sub(r, 1, 8), string.sub(r, -4)
  end},
  {"format with long items", function()
    local s = string.format("%s|%s|%d", string.rep("x", 3000), string.rep("y", 2000), 42)
    return string.len(s), string.sub(s, 2999, 3002), string.sub(s, -4)
  end},
  {"rep and upper", function()
    local s = string.rep("abc", 50000)
    return string.len(s), string.sub(string.upper(s), -6)
  end},
}

for _, case in ipairs(cases) do check(case[1], case[2]) end
