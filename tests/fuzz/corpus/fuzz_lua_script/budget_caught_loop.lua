-- The budget error is caught again and again; the script still ends.
local n = 0
while true do
  pcall(function() while true do n = n + 1 end end)
end
