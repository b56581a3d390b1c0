-- A particle script whose globals are strict once it has run.
SetNumParticles(4)
function Update(seconds) end
local function refuse(t, k) error("no new globals: " .. tostring(k), 2) end
setmetatable(_G, { __newindex = refuse, __index = refuse })
