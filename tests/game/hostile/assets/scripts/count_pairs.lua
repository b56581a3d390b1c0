-- Run in a node's own script: prints how many pairs a table handed to it
-- holds, its own and those of the tables inside it, however deep.
function CountPairs(label, t)
  local count, pending = 0, { t }
  while table.getn(pending) > 0 do
    local top = table.remove(pending)
    for _, v in pairs(top) do
      count = count + 1
      if type(v) == "table" then table.insert(pending, v) end
    end
  end
  print(label .. ": " .. count .. " pairs arrived")
end
