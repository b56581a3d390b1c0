-- Nested numeric loops with floating-point arithmetic.
local sum = 0
for i = 1, 2500 do
  for j = 1, 2500 do
    sum = sum + (i * j) / (i + j)
  end
end
print(string.format("%.6f", sum))
