-- A node's script whose globals are strict from its first line: the
-- globals the engine gives the node's script after it ran (Self, frames,
-- setframe) go past the guard, and keep their values there.
dofile("scripts/strict.lua")
MakeStrict(_G)
rawset(_G, "wiggle", function()
  print("strict: the node's script plays for " .. Self().GetName())
  Yield(10)
end)
