-- Collector soak: ten million short-lived tables. Peak memory must stay small.
local kept = 0
for i = 1, 10000000 do
  local t = {i, i + 1}
  kept = kept + t[2] - t[1]
end
print(kept)
