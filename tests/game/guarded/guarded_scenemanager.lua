-- A scene manager script that guards the game's globals from its first
-- line: a name nobody declared can be neither set nor read. The command
-- loop and the layers' answer are kept in a table of the game's own, which
-- the engine reaches through the guard's __index (and __newindex).
local declared = {}
local kept = {}
setmetatable(_G, {
  __index = function(t, k)
    if kept[k] ~= nil then return kept[k] end
    if not declared[k] then error("no such global: " .. tostring(k), 2) end
  end,
  __newindex = function(t, k, v)
    if k == "__gModalReturn" then
      kept[k] = v
    elseif declared[k] then
      rawset(t, k, v)
    else
      error("no new globals: " .. tostring(k), 2)
    end
  end,
})

kept.gCommandQueue = {}

function kept._ProcessCmdQueue()
  while table.getn(gCommandQueue) > 0 do
    local command = table.remove(gCommandQueue, 1)
    command()
  end
end

function kept._InjectCommand(command)
  table.insert(gCommandQueue, command)
end

function kept._RunScript(path)
  path = tostring(path)
  if string.find(path, "^scenes/") then
    scene.DoLuaString(scene.GetTopModal(), "dofile(" .. string.format("%q", path) .. ")")
    return
  end
  local chunk, message = loadfile(path)
  if not chunk then error(message) end
  chunk()
end
