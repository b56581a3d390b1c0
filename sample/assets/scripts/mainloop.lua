-- The sample game's main loop script, queued at start-up on the scene
-- manager's command queue and run by its base command thread: it opens an
-- 800 x 600 window, starts a timer that notes every second and a callback
-- table that notes the keys pressed and the characters typed (Escape asks whether to leave the game,
-- or to go back to the title), then shows the title layer and, once it
-- closes, the garden; leaving the garden shows the title again.
if sample then sample.note("main loop") end
local setDisplay = SetDisplay or (hadex and hadex.SetDisplay)
if setDisplay then setDisplay(800, 600, false) end

sample.seconds = 0
sample.timer = hadex.StartTimer(1000, function(id, sinceLast, sinceStart, count)
  sample.seconds = count
  sample.note("timer " .. count)
  return true
end)

-- Escape asks first: on the title whether to leave the game; in the garden,
-- the room or the board also whether to go back to the title
-- (dialogs/engine_leave.lua).
function sample.AskToLeave()
  if not EngineDialog then
    platform.Exit(0)
    return
  end
  local onTitle = sample.TopLayer() == "title" or sample.TopLayer() == "options" or sample.TopLayer() == "players"
  local file = onTitle and "dialogs/engine_quit.lua" or "dialogs/engine_leave.lua"
  sample.dialogOpen = true
  local opened = EngineDialog(file, function(answer)
    sample.note("quit dialog: " .. tostring(answer))
    if answer == "yes" then
      platform.Exit(0)
    elseif answer == "title" then
      sample.BackToTitle()
    end
    sample.DialogClosed()
  end)
  -- Refused (another dialog is open, or the file cannot open one).
  if not opened then sample.dialogOpen = false end
end

-- Opens the hidden-object room over whatever is shown, one room at a time.
function sample.OpenHogRoom()
  if sample.hogRoomOpen then return end
  sample.hogRoomOpen = true
  _InjectCommand(function()
    local result = DoModal("scenes/hog_room.lua")
    sample.hogRoomOpen = false
    sample.note("hog room closed: " .. tostring(result))
  end)
end

sample.input = {
  onchar = function(c) sample.note("char " .. c) end,
  onkeydown = function(key, shift, ctrl, alt)
    sample.note("key " .. key)
    if key == platform.KEYS.kEscape then sample.AskToLeave() end
    -- H opens the hidden-object room, but not while the player types, nor
    -- with Ctrl or Alt; not over the room itself nor over the board.
    local top = sample.TopLayer()
    if key == 72 and sample.HotKey(ctrl, alt) and (top == "title" or top == "garden") then
      sample.OpenHogRoom()
    end
  end,
}
hadex.RegisterCallbackTable(sample.input)

-- The player's run counter, kept in the preferences across runs.
value.RunScript("scripts/values_demo.lua")
if gValuesDemoRuns then sample.note("runs " .. gValuesDemoRuns) end

-- Music, click effects, voice-overs and Alt+M (scripts/sound_demo.lua).
value.RunScript("scripts/sound_demo.lua")
if sampleSound then sampleSound.OnTitle() end

-- F2 starts and stops the scene editor over the scene on top
-- (scripts/editor/editor_key.lua).
value.RunScript("scripts/editor/editor_key.lua")
-- Losing the focus pauses the game behind scripts/pause.lua.
if pause then pause.SetPauseAvailable(true) end

-- The options (the hint choice) are the player's values.
value.LoadValueFile("scripts/menu/menu_values.lua")
sample.menuValuesLoaded = true

-- The title, then the garden; leaving the garden (or the room or board
-- over it) for the title shows the title again.
while true do
  local choice = DoModal("scenes/title.lua")
  if sample then sample.note("title closed: " .. tostring(choice)) end
  if sampleSound then sampleSound.OnGarden() end
  DoModal("scenes/garden.lua")
  -- The garden's keys and paths go with it.
  if sample.gardenKeys then hadex.UnregisterCallbackTable(sample.gardenKeys) end
  sample.gardenKeys = nil
  if zone then zone.EnableDebug(false) end
  sample.note("garden closed")
  if sampleSound then sampleSound.OnTitle() end
end
