-- The way into the scene editor while the sample runs: F2 starts editing
-- the scene shown on top (its first window and everything in it) with the
-- heads-up display that the framework's setting "hud_script" names, and F2
-- again stops; while editing, L switches the edit lock off (the game takes
-- the mouse again) and on. Run once in the main Lua state by the main loop.
sampleEditor = sampleEditor or {}

local kKeyF2 = 113
local kKeyL = 76

-- The first scene window of the layer on top, or the layer itself.
local function CurrentSceneRoot()
  local layer = scene.GetNode("")
  if not layer then return nil end
  local children = layer.GetChildren()
  for i = 1, table.getn(children) do
    if children[i].GetWindowWidth then return children[i] end
  end
  return layer
end

-- Stops editing, when it is in progress: before the game leaves the screen
-- edited, whichever way (a layer opened over it or closed: the sample's
-- sample.OpenModal and sample.CloseLayer stop it first, so the title's
-- commands, H, M, "Back to the title", Escape's question and the pause
-- screen all do), since the handles and the edit lock would stay over the
-- next screen and take its clicks. F2 starts it again.
function sampleEditor.Stop()
  if not (editor and editor.EditingInProgress()) then return end
  editor.StopEditing()
  sample.note("editor off")
end

function sampleEditor.Toggle()
  if not editor then return end
  if editor.EditingInProgress() then
    sampleEditor.Stop()
    return
  end
  -- Not over the pause screen nor under Escape's question.
  if sample.pauseLayer or sample.dialogOpen then return end
  local root = CurrentSceneRoot()
  if not root then return end
  editor.StartEditing(root, "scripts/" .. hadex.GetConfig("hud_script"))
  if editor.EditingInProgress() then
    sample.note("editor on: " .. root.GetName())
  else
    sample.note("editor could not start")
  end
end

sampleEditor.input = sampleEditor.input or {
  onkeydown = function(key, shift, ctrl, alt)
    -- On the press: a held F2 switches once; not in the same instant as a
    -- change of the screens.
    if not sample.KeyPressed() or sample.KeyInSameInstant() or not sample.HotKey(ctrl, alt) then
      return
    end
    if key == kKeyF2 then sampleEditor.Toggle() end
    if key == kKeyL and editor and editor.EditingInProgress() then editor.ToggleEditLock() end
  end,
}
hadex.RegisterCallbackTable(sampleEditor.input)
