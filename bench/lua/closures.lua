-- Creating closures and calling them.
local function make_adder(n)
  return function(x) return x + n end
end
local sum = 0
for i = 1, 1500000 do
  local f = make_adder(i)
  sum = sum + f(1)
end
print(sum)
