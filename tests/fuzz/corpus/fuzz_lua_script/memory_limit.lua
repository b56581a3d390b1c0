-- Grows until allocations fail; the error is caught and the state closed.
local s = "x"
print(pcall(function()
  while true do s = s .. s end
end))
local t = {}
print(pcall(function()
  for i = 1, 1e9 do t[i] = {i} end
end))
t = nil
collectgarbage()
