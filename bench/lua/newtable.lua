-- Empty tables made in a loop and dropped at once.
local count = 0
for i = 1, 5000000 do
  local t = {}
  if t then count = count + 1 end
end
print(count)
