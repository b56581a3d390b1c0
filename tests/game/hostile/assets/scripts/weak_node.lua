-- A node's own script: its play thread makes every table of its world weak
-- through the metatable the tables share, then collects as it waits.
function Go()
  getmetatable({}).__mode = "kv"
  while true do
    collectgarbage()
    Yield(10)
  end
end
