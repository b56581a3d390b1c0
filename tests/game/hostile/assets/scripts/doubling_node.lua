-- A node's own script whose finalizers each make two more objects with the
-- same finalizer: closing its world doubles them at every round.
local function mk(gc)
  local p = newproxy(true)
  getmetatable(p).__gc = gc
  return p
end
local function double() mk(double) mk(double) end
kept = mk(double)
