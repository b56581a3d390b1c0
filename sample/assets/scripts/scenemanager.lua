-- The sample game's scene manager script: runs first in the main Lua state,
-- before the engine's globals (DoModal, PopModal, ...) exist, so it only
-- defines what the engine calls later. It keeps a log of what the engine told
-- it and prints each note, so a run can be followed in the terminal.
sample = sample or {}
sample.events = {}

function sample.note(text)
  table.insert(sample.events, text)
  print("sample: " .. text)
end

-- Commands waiting to run, oldest first: functions queued by the engine
-- (scene.InjectCommand, RunScript) and by the scripts.
gCommandQueue = {}

-- The body of every command thread: runs the queued commands in order and
-- ends when the queue is empty; the next tick starts a new thread. A command
-- may wait (DoModal, DisplayDialog, Yield): the thread then sleeps inside it.
-- Commands are called directly, not through pcall, so that they can wait.
function _ProcessCmdQueue()
  while table.getn(gCommandQueue) > 0 do
    local command = table.remove(gCommandQueue, 1)
    command()
  end
end

-- Queues a function.
function _InjectCommand(command)
  table.insert(gCommandQueue, command)
end

-- Runs a script file. A script under "scenes/" is a scene file: it runs into
-- the top modal layer (its MakeScene{...} describes that layer).
function _RunScript(path)
  path = tostring(path)
  if string.find(path, "^scenes/") and scene and scene.DoLuaString then
    scene.DoLuaString(scene.GetTopModal(), "dofile(" .. string.format("%q", path) .. ")")
    return
  end
  -- Loaded, then called from Lua (not through dofile), so that the script
  -- may wait in DoModal or Yield.
  local chunk, message = loadfile(path)
  if not chunk then error(message) end
  chunk()
end

-- The body of a dialog layer's thread: declares the dialog's nodes into the
-- new layer.
function _DisplayDialog(description)
  MakeDialog(description)
end

sample.note("scene manager started")
