-- Runs when the game is paused (the window loses the foreground while
-- pausing is available), in the layer the engine pushes for this script:
-- the pause screen (scenes/pause.lua) opens over it until the player
-- resumes, then this layer goes too. A pause screen that cannot open is
-- said on screen, and the game goes on unpaused (so that the next loss of
-- the focus pauses again). The layer the player was on is kept
-- (sample.pausedOver): Escape asks about leaving that one.
-- Under Escape's question the game stays paused, and this layer goes at
-- once: the pause screen comes when the question is answered
-- (sample.AskToLeave, scripts/mainloop.lua).
if sample and sample.dialogOpen then
  sample.note("pause waits for the question")
  sample.pauseAfterQuestion = true
  local layer = scene.GetTopModal()
  if layer then PopModal(layer.GetName()) end
  return
end
if sample then
  sample.pauseLeft = nil
  sample.note("paused")
end
-- The scene editor's handles would cover the pause screen and take its clicks.
if sampleEditor then sampleEditor.Stop() end
local own = scene.GetTopModal()
own = own and own.GetName()
if sample then
  sample.pauseLayer = own
  sample.pausedOver = sample.commandOver
end
-- The node that has the keys (a text box) gives them to the pause screen
-- and gets them back when the game goes on, if its layer is still there.
local focus = scene.GetFocusNode and scene.GetFocusNode()
local focusName = focus and focus.GetName and focus.GetName()
local focusLayer = focus and focus.FindParentModal and focus.FindParentModal()
focusLayer = focusLayer and focusLayer.GetName and focusLayer.GetName()
local open = sample and sample.OpenModal or DoModal
local _, why = open("scenes/pause.lua")
if focusName and focusLayer and focusLayer ~= own and scene.FindModalByName(focusLayer) then
  local node = scene.GetNode(focusLayer, focusName)
  if node and node.GetFocus then node.GetFocus() end
end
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
-- The pause is left: a key pressed in the same instant as its layers went
-- is still for the screen it covered (sample.KeyInSameInstant).
if sample then
  sample.pauseJustLeft = sample.pauseLeft
  sample.pauseLeft = nil
end
if own then PopModal(own) end
