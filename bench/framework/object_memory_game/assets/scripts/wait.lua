-- A node's script that waits in its play thread, as a behaviour between its
-- moves does.
function Wait()
  while true do Yield(100) end
end
