-- A particle script that makes every table of its world weak through the
-- metatable the tables share, and collects at every update.
getmetatable({}).__mode = "kv"
SetNumParticles(10)
function Update(seconds)
  collectgarbage()
  CreateParticles(1)
end
