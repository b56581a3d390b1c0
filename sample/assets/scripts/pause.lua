-- Runs when the game is paused (the window loses the foreground while
-- pausing is available), in the layer the engine pushes for this script:
-- the pause screen (scenes/pause.lua) opens over it until the player
-- resumes, then this layer goes too. A pause screen that cannot open is
-- said on screen, and the game goes on unpaused (so that the next loss of
-- the focus pauses again). The layer the player was on is kept
-- (sample.pausedOver): Escape asks about leaving that one.
if sample then sample.note("paused") end
-- The scene editor's handles would cover the pause screen and take its clicks.
if sampleEditor then sampleEditor.Stop() end
local own = scene.GetTopModal()
own = own and own.GetName()
if sample then
  sample.pauseLayer = own
  sample.pausedOver = sample.commandOver
end
local _, why = DoModal("scenes/pause.lua")
if why then
  if sample and sample.Unpause then
    sample.Unpause("pause not shown")
  else
    pause.SetPaused(false)
  end
  if sample and sample.CannotOpen then
    sample.CannotOpen("The pause screen cannot be shown", why, "Press a key or click to go on")
  end
end
if own then PopModal(own) end
