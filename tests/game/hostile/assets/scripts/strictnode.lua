-- A node's script whose globals are strict.
function wiggle()
  Yield(10)
end
dofile("scripts/strict.lua")
MakeStrict(_G)
