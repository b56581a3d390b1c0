-- The math library: the C library functions, min/max, the power function
-- behind `__pow' and the runtime's random generator.

local runner = dofile("case_runner.lua")
local check = runner.check

local cases = {
  {"random seed 1", function() math.randomseed(1) return math.random() == 41 / 32767 end},
  {"random sequence", function()
    math.randomseed(1)
    return math.random(), math.random(10), math.random(100, 200), math.random(10)
  end},
  {"random seed wraps", function() math.randomseed(4294967297) return math.random() == 41 / 32767 end},
  {"random range", function() return math.random(5, 5), math.random(-3, -3) end},
  {"random spread", function()
    local seen, inside = {}, true
    for i = 1, 1000 do
      local v = math.random(3)
      if v < 1 or v > 3 or math.floor(v) ~= v then inside = false end
      seen[v] = true
    end
    return inside, seen[1] and seen[2] and seen[3]
  end},
  {"random empty", function() return math.random(0) end},
  {"random empty 2", function() return math.random(3, 1) end},
  {"random args", function() return math.random(1, 2, 3) end},
  {"pow", function() return math.pow(2, 3), __pow == math.pow, 2 ^ 3, "2" ^ 3 end},
  {"min max", function() return math.max(1, 3, 3), math.min(4, 2, 9), math.max(-1), math.min(2, "1") end},
  {"min none", function() return math.min() end},
  {"max bad", function() return math.max(1, "x") end},
  {"rounding", function() return math.floor(-3.5), math.ceil(-3.5), math.floor(3), math.abs(-2), math.abs("-3") end},
  {"mod", function() return math.mod(7, 3), math.mod(-7, 3), math.mod(7.5, 2) end},
  {"frexp ldexp", function() return math.ldexp(0.5, 4), math.ldexp(1, 3.9), math.frexp(8) end},
  {"angles", function() return math.deg(math.pi), math.rad(180) == math.pi, math.pi end},
  {"functions", function()
    return math.sqrt(16), math.log10(1000), math.exp(0), math.log(1), math.sin(0), math.cos(0), math.tan(0)
  end},
  {"inverse", function()
    return math.asin(1) * 2 == math.pi, math.acos(1), math.atan(0), math.atan2(1, 1) * 4 == math.pi
  end},
  {"not a number", function() return math.sqrt("x") end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end
