-- Runs when the game is paused (the window loses the foreground while
-- pausing is available): the pause layer, pushed by the engine for this
-- script, shows the pause screen (scenes/pause.lua) until the player
-- resumes.
if sample then sample.note("paused") end
_RunScript("scenes/pause.lua")
