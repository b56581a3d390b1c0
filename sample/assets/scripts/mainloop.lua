-- The sample game's main loop script, queued at start-up on the scene
-- manager's command queue and run by its base command thread: it opens an
-- 800 x 600 window, then shows the title layer and waits until it closes.
if sample then sample.note("main loop") end
local setDisplay = SetDisplay or (hadex and hadex.SetDisplay)
if setDisplay then setDisplay(800, 600, false) end

local choice = DoModal("scenes/title.lua")
if sample then sample.note("title closed: " .. tostring(choice)) end
