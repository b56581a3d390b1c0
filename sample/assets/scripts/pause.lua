-- Runs when the game is paused (the window loses the foreground while
-- pausing is available), in the layer the engine pushes for this script:
-- the pause screen (scenes/pause.lua) opens over it until the player
-- resumes, then this layer goes too. A pause screen that cannot open is
-- said on screen, and the game goes on unpaused (so that the next loss of
-- the focus pauses again).
if sample then sample.note("paused") end
local own = scene.GetTopModal()
own = own and own.GetName()
local _, why = DoModal("scenes/pause.lua")
if why then
  pause.SetPaused(false)
  if sample and sample.CannotOpen then
    sample.CannotOpen("The pause screen cannot be shown", why, "Press a key or click to go on")
  end
end
if own then PopModal(own) end
