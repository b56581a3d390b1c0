-- The scene editor's heads-up display, run by editor.StartEditing with the
-- editor's own overlay window as the scene: a panel with the last lines of
-- the editor's log, the look of the grab handles, and the listeners that
-- turn the editor's events into log lines. While editing, a click on a
-- handle selects its node, a drag moves the selection, a band dragged over
-- free space selects several, Delete (or Ctrl+D) removes the selection, a
-- right click on a handle edits inside that node and a right click on free
-- space goes back up. The edit lock (switched with L by
-- scripts/editor/editor_key.lua) lets the mouse through to the game when off.
local kLines = 5
-- The Delete key's engine code (-1), as the platform package names it.
local kDeleteKey = (platform and platform.KEYS and platform.KEYS.kDelete) or -1

MakeScene{
  w = 800, h = 600,
  UISprite{ name = "editorpanel", x = 400, y = 550, w = 800, h = 100, bgcolor = { 0, 0, 0, 0.55 } },
  SpriteText{
    name = "editortitle", x = 400, y = 512, w = 780, h = 20,
    font = { "", 16, { 1.0, 0.85, 0.3, 1.0 } }, flags = 1,
    label = "#Scene editor: drag handles to move, Delete removes, L unlocks, F2 leaves",
  },
}
local hud = editor.GetHUDWindow()
hud.SetWindowSize(800, 600)

local lines = {}
for i = 1, kLines do
  lines[i] = scene.CreateNode("SpriteText", {
    name = "editorlog" .. i, x = 400, y = 518 + 14 * i, w = 780, h = 14,
    font = { "", 12, { 1, 1, 1, 1 } }, flags = 1, label = "#",
  })
  if lines[i] then hud.AddChild(lines[i]) end
end

editor.SetGrabberStyle{
  w = 14, h = 14,
  border = { { 0, 0, 0, 1 }, 1 },
  StateBlock{ name = "default", { state = "default", bgcolor = { 1, 1, 1, 0.55 } } },
  StateBlock{ name = "selected", { state = "default", bgcolor = { 1, 0.75, 0, 0.9 } } },
  StateBlock{ name = "current", { state = "default", bgcolor = { 0.2, 0.6, 1, 0.6 } } },
  StateBlock{ name = "parent", { state = "default", bgcolor = { 0.6, 0.3, 1, 0.6 } } },
  StateBlock{ name = "edit", { state = "default", bgcolor = { 0, 1, 0.4, 0.8 } } },
}

local function ShowLog()
  local ids = {}
  for id in pairs(editor.GetAllLogEntries()) do table.insert(ids, id) end
  table.sort(ids)
  local first = math.max(table.getn(ids) - kLines + 1, 1)
  for i = 1, kLines do
    local id = ids[first + i - 1]
    if lines[i] then lines[i].SetText(id and (id .. ": " .. editor.GetLogEntry(id)) or "") end
  end
end

local function NameOf(node)
  local name = node and node.GetName() or ""
  if name == "" then return "UNNAMED" end
  return name
end

-- Moves log one line per node: the line of the last move is replaced.
local lastMove = { node = nil, id = 0 }

local hudEvents = {
  OnLogEntryAdded = function(text, id)
    sample.note("editor log: " .. text)
    ShowLog()
  end,
  OnLogEntryRemoved = function() ShowLog() end,
  OnLogCleared = function() ShowLog() end,
  OnEditingStarted = function(root)
    editor.AddLogEntry("Editing \"" .. NameOf(root) .. "\"")
  end,
  OnSelectionChanged = function(count)
    if count > 0 then editor.AddLogEntry("Selected " .. count .. " node(s)") end
  end,
  OnSpriteInfoChanged = function(node)
    local x, y = node.GetPosition()
    if type(x) == "table" then x, y = x.x, x.y end
    if lastMove.node == node then editor.RemoveLogEntry(lastMove.id) end
    lastMove.node = node
    lastMove.id = editor.AddLogEntry(string.format("Moved \"%s\" to (%d, %d)", NameOf(node), math.floor((x or 0) + 0.5), math.floor((y or 0) + 0.5)))
  end,
  OnSpriteDeleted = function(node)
    lastMove.node = nil
    editor.AddLogEntry("Deleted \"" .. NameOf(node) .. "\"")
  end,
  OnNodePlaced = function(node)
    editor.AddLogEntry("Placed \"" .. NameOf(node) .. "\"")
  end,
  OnEditLockChanged = function(on)
    editor.AddLogEntry(on and "Edit lock on" or "Edit lock off: the game takes the mouse")
  end,
  OnKeyDown = function(key, shift, ctrl, alt)
    if key == kDeleteKey then editor.DeleteSelection() end
  end,
}
editor.RegisterCallbackTable(hudEvents)
ShowLog()
