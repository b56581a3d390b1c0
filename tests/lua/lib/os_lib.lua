-- The os library: dates and times, the environment, commands, files and
-- locales.

local runner = dofile("case_runner.lua")
local check = runner.check

local cases = {
  {"date utc", function() return os.date("!%Y-%m-%d %H:%M:%S", 0) end},
  {"date table utc", function()
    local t = os.date("!*t", 86400)
    return t.year, t.month, t.day, t.hour, t.min, t.sec, t.wday, t.yday, t.isdst
  end},
  {"time roundtrip", function()
    local d = os.date("*t", os.time({year = 2000, month = 1, day = 1, hour = 12, min = 30}))
    return d.year, d.month, d.day, d.hour, d.min, d.sec
  end},
  {"time default hour", function()
    return os.time({year = 2000, month = 1, day = 1}) == os.time({year = 2000, month = 1, day = 1, hour = 12})
  end},
  {"time now", function()
    return type(os.time()), math.abs(os.time() - os.time(os.date("*t"))) <= 1
  end},
  {"time missing field", function() return os.time({}) end},
  {"time wrong type", function() return os.time(1) end},
  {"date empty", function() return os.date("") end},
  {"date too long", function() return os.date(string.rep("%c", 100)) end},
  {"date default", function() return type(os.date()), tonumber(os.date("%Y")) >= 2024 end},
  {"difftime", function() return os.difftime(10, 4), os.difftime(5) end},
  {"clock", function() return type(os.clock()), os.clock() >= 0 end},
  {"getenv", function() return os.getenv("LUA_LIB_TEST_SURELY_UNSET"), type(os.getenv("PATH")) end},
  {"execute", function() return os.execute("exit 3"), os.execute("true"), os.execute() ~= 0 end},
  {"rename", function()
    local from, to = os.tmpname(), os.tmpname()
    local f = io.open(from, "w")
    f:write("moved")
    f:close()
    local ok = os.rename(from, to)
    local gone = io.open(from) == nil
    f = io.open(to)
    local s = f:read("*a")
    f:close()
    os.remove(to)
    return ok, gone, s
  end},
  {"rename missing", function() return os.rename("/nonexistent_dir/a", "/nonexistent_dir/b") end},
  {"remove missing", function() return os.remove("/nonexistent_dir/a") end},
  {"tmpname", function()
    local n = os.tmpname()
    local f = io.open(n)
    local exists = f ~= nil
    if f then f:close() end
    os.remove(n)
    return string.find(n, "^/tmp/lua_") ~= nil, exists, n ~= os.tmpname()
  end},
  {"setlocale", function() return os.setlocale("C"), os.setlocale(nil, "numeric"), os.setlocale("no_such_locale") end},
  {"setlocale bad category", function() return os.setlocale("C", "bad") end},
  {"setlocale bad locale", function() return os.setlocale({}) end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end
