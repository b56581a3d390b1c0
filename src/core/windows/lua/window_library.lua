-- The window library: constants, dialog descriptions, modal dialogs that
-- wait for their close message, the message and command queues, the splash
-- screen and small wrappers over the native window functions.
--
-- The message types (kGeneric .. kSliderPageDown, kUserMessageBase) and the
-- key codes (KEYS) are published by the engine before this file runs.

LUA_PATH = "?;../?;../../?"

kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

-- Game-state names.
kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"

-- Settings keys.
kCheatMode = "cheatmode"
kComputerId = "computerid"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}    -- names of modal windows that closed while nobody waited
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}

function Color(r, g, b, a)
  if a == nil then
    return { r / 255, g / 255, b / 255, 1 }
  end
  return { r / 255, g / 255, b / 255, a / 255 }
end

function FColor(r, g, b, a)
  if a == nil then
    a = 1
  end
  return { r, g, b, a }
end

function Push(window)
  table.insert(gParent, 1, window)
end

function Pop()
  table.remove(gParent, 1)
end

-- Creates the described window under the current window, builds its
-- children and returns to the current window.
function DoWindow(description)
  description.beginGroup = gBeginGroup
  gBeginGroup = 0
  GenericCreate(description)
  MakeDialog(description)
  PopWindow()
end

function DoDialogCommand(index, command)
  command()
end

-- Runs the functions of the description's array part (which build the
-- children) with the default style restored afterwards, then finishes the
-- current window.
function MakeDialog(description)
  local savedStyle = gCurrentDefaultStyle
  if description.name ~= nil and description.name ~= "" then
    SetWindowName(description.name)
  end
  table.foreachi(description, DoDialogCommand)
  gCurrentDefaultStyle = savedStyle
  if description.typename ~= nil then
    PostCreate(description, description.typename)
  end
end

-- A hook for the game: told of every window description as it is declared.
function Creating(typeName, description)
end

function SetBeginGroup()
  gBeginGroup = 1
end

function BeginGroup()
  return function() SetBeginGroup() end
end

-- The table's own value, else that of the default style and its parents.
function GetTag(t, key, nested)
  local value = t[key]
  if value ~= nil and value ~= false then
    return value
  end
  if not nested then
    return GetTag(gCurrentDefaultStyle, key, true)
  end
  if t.parent ~= nil then
    return GetTag(t.parent, key, true)
  end
  return nil
end

function SetDefaultStyle(style)
  gCurrentDefaultStyle = style
end

function SetStyle(style)
  return function() SetDefaultStyle(style) end
end

function AppendStyle(style)
  return function()
    style.parent = gCurrentDefaultStyle
    SetDefaultStyle(style)
  end
end

function SetFocus(name)
  RealSetFocus(name)
end

function SetDefault(anything)
  return function() end
end

function DistributeX(n)
  divisor = n + 1
  d = {}
  for i = 1, n do
    d[i] = i / divisor * gDialogWidth
  end
  return d
end

function DistributeY(n)
  local result = {}
  for i = 1, n do
    result[i] = i / (n + 1) * gDialogHeight
  end
  return result
end

-- Waits until the modal window with that id string has closed.
function WaitForCloseMessage(id)
  while true do
    local message = WaitForMessage()
    if message ~= nil then
      gLastMessage = message
      if message.type == kModalClosed then
        if message.name == id then
          return
        end
        gClosedWindows[message.name] = true
      end
    end
    if gClosedWindows[id] then
      gClosedWindows[id] = nil
      return
    end
  end
end

function DoModal(name)
  local id = PushModal(name)
  ReadFile(name)
  DoFitToChildren()
  WaitForCloseMessage(id)
  local result = gReturnValue
  gReturnValue = nil
  return result
end

function DoMainWindow(name)
  PushModal(name)
  local depth = GetWindowDepth()
  ReadFile(name)
  DoFitToChildren()
  while true do
    local message = WaitForMessage()
    if message ~= nil then
      gLastMessage = message
      if GetWindowDepth() < depth then
        return
      end
    end
  end
end

function ModalReturn(value)
  gReturnValue = value
end

function DisplaySplash(movie, image, duration)
  local id = PushModal("DisplaySplash")
  local translate = GetTag({}, "translate") or false
  local allowInput = GetTag({}, "allowInput") or false
  local disableAbort = GetTag({}, "disableAbort") or false
  inMovie = StartMovie(movie, translate, allowInput)
  local finish = GetTimer() + duration
  local showing = true
  if not inMovie then
    local overlay = GetTag({}, "splashoverlay") or Group({})
    if image == nil then
      return
    end
    MakeDialog({ Bitmap({ name = "splashimage", image = image, autoscale = true, overlay }) })
    UpdateWindow()
    Pause(50)
    UpdateWindow()
    Pause(50)
    if ImageLoaded("splashimage") ~= true then
      showing = false
    end
  end
  while showing do
    local message = WaitForMessage(1)
    if not inMovie and GetTimer() > finish then
      break
    end
    if message ~= nil then
      if message.type == kCloseWindow then
        break
      end
      if message.type == kModalClosed then
        if message.name == id then
          break
        end
        gClosedWindows[message.name] = true
      end
      if message.type == kPressAnyKey and not disableAbort then
        break
      end
    end
    if inMovie and not IsMoviePlaying() then
      break
    end
  end
  if inMovie then
    StopMovie()
  end
  PopModal(id)
end

-- Waits until no message is pending, then empties both queues.
function FlushMessages()
  while HandleGetMessage(1) do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

-- The newest queued message, else the next one delivered (nil after a
-- time-out). The command that came with it, or else the newest queued
-- command, runs; its result goes to gYieldResult.
function WaitForMessage(timeout, skipQueue)
  if not skipQueue and table.getn(gMessageQueue) > 0 then
    return table.remove(gMessageQueue)
  end
  local message, command
  if timeout ~= nil then
    message, command = HandleGetMessage(timeout)
  else
    message, command = HandleGetMessage()
  end
  if command ~= nil then
    gYieldResult = command()
  elseif table.getn(gCommandQueue) > 0 then
    local queued = table.remove(gCommandQueue)
    gYieldResult = queued()
  end
  return message
end

function Yield()
  return coroutine.yield()
end

function ReadFile(name)
  return dofile("assets/" .. name)
end

function CloseWindow(value)
  PostMessage(CreateCloseMessage())
  if value ~= nil then
    ModalReturn(value)
  end
end

function CustomCreator(anything)
end

function GetString(label, a1, a2, a3, a4, a5)
  return _GetString(label, a1 or "", a2 or "", a3 or "", a4 or "", a5 or "")
end

function SetBitmap(name, image, flags)
  if flags == nil then
    flags = 1
  end
  _SetBitmap(name, image, flags)
end

function PopModal(name)
  DoPopModal(name)
end

function SwapToModal(name)
  ClearModalChildren()
  ReadFile(name)
  DoFitToChildren()
end

function DisplayDialog(t)
  local script = t[1]
  if script == nil or script == "" then
    DebugOut("DisplayDialog called with empty script; aborting")
    return
  end
  local id = PushModal(script)
  gDialogTable = t
  ReadFile(script)
  WaitForCloseMessage(id)
  local result = gReturnValue
  gReturnValue = nil
  return result
end

function SelectLayer(layer)
  return function() DoSelectLayer(layer) end
end

function Group(description)
  return function() MakeDialog(description) end
end

function FitToChildren()
  return function() DoFitToChildren() end
end

-- Waits `ms` milliseconds; messages that arrive meanwhile are queued for
-- later, except a key press that ends the pause when anyKey is given.
function Pause(ms, anyKey)
  local finish = GetTimer() + ms
  while GetTimer() < finish do
    local message = WaitForMessage(finish - GetTimer(), true)
    if message ~= nil then
      if message.type == kPressAnyKey and anyKey then
        return
      end
      table.insert(gMessageQueue, message)
    end
  end
end

function SetState(name, value)
  if type(value) == "boolean" then
    if value then
      value = 1
    else
      value = 0
    end
  end
  _SetState(tostring(name), tostring(value))
end

function RegisterHotkey(label, buttonName)
  if label ~= nil and buttonName ~= nil then
    _RegisterHotkey(label, buttonName)
  end
end
