-- Binary trees in the usual cross-language form: a stretch tree one deeper than
-- the deepest, one long-lived tree kept for the whole run, and at every second
-- depth from the minimum up many short-lived trees built bottom-up, checked by
-- counting their nodes and dropped.
local function bottomUp(depth)
  if depth == 0 then return {} end
  depth = depth - 1
  return {bottomUp(depth), bottomUp(depth)}
end

local function check(tree)
  if tree[1] then return 1 + check(tree[1]) + check(tree[2]) end
  return 1
end

local N = 15
local mindepth = 4
local maxdepth = N
if mindepth + 2 > maxdepth then maxdepth = mindepth + 2 end

local stretch = maxdepth + 1
print("stretch tree of depth " .. stretch .. "\t check: " .. check(bottomUp(stretch)))

local longlived = bottomUp(maxdepth)

for depth = mindepth, maxdepth, 2 do
  local iterations = math.pow(2, maxdepth - depth + mindepth)
  local sum = 0
  for i = 1, iterations do
    sum = sum + check(bottomUp(depth))
  end
  print(iterations .. "\t trees of depth " .. depth .. "\t check: " .. sum)
end

print("long lived tree of depth " .. maxdepth .. "\t check: " .. check(longlived))
