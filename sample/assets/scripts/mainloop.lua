-- The sample game's main loop script, queued at start-up on the scene
-- manager's command queue and run by its base command thread: it opens an
-- 800 x 600 window, starts a timer that notes every second and a callback
-- table that notes the keys pressed and the characters typed (Escape asks whether to leave the game),
-- then shows the title layer and, once it closes, the garden until the game
-- ends.
if sample then sample.note("main loop") end
local setDisplay = SetDisplay or (hadex and hadex.SetDisplay)
if setDisplay then setDisplay(800, 600, false) end

sample.seconds = 0
sample.timer = hadex.StartTimer(1000, function(id, sinceLast, sinceStart, count)
  sample.seconds = count
  sample.note("timer " .. count)
  return true
end)

sample.input = {
  onchar = function(c) sample.note("char " .. c) end,
  onkeydown = function(key, shift, ctrl, alt)
    sample.note("key " .. key)
    if key == platform.KEYS.kEscape then
      -- The engine's own dialog asks first (dialogs/engine_quit.lua).
      if EngineDialog then
        EngineDialog("dialogs/engine_quit.lua", function(answer)
          sample.note("quit dialog: " .. tostring(answer))
          if answer == "yes" then platform.Exit(0) end
        end)
      else
        platform.Exit(0)
      end
    end
    -- H opens the hidden-object room over whatever is shown.
    if key == 72 and not sample.hogRoomOpen then
      sample.hogRoomOpen = true
      _InjectCommand(function()
        local result = DoModal("scenes/hog_room.lua")
        sample.note("hog room closed: " .. tostring(result))
      end)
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

local choice = DoModal("scenes/title.lua")
if sample then sample.note("title closed: " .. tostring(choice)) end

if sampleSound then sampleSound.OnGarden() end
DoModal("scenes/garden.lua")
