-- The sample game's scene manager script: runs first in the main Lua state,
-- before the engine's globals (DoModal, PopModal, ...) exist, so it only
-- defines what the engine calls later. It keeps a log of what the engine told
-- it and prints each note, so a run can be followed in the terminal.
sample = sample or {}
-- The latest notes, oldest first (tests read them); a long session keeps
-- only the last kKeptNotes.
sample.events = {}
local kKeptNotes = 1000

function sample.note(text)
  table.insert(sample.events, text)
  if table.getn(sample.events) > kKeptNotes then table.remove(sample.events, 1) end
  print("sample: " .. text)
  -- Line by line, also when standard output is a pipe.
  if io and io.flush then io.flush() end
end

local function Now() return platform and platform.GetTime and platform.GetTime() or 0 end

-- The screens as the player sees them. The watch (sample.WatchScreens, run
-- on every frame by a timer the main loop starts) notes when the layer on
-- top changed, from the frame after the one that showed the change: a key
-- pressed less than kSameInstantMs after that (or before the watch saw the
-- change at all) came in the same instant as the change and was pressed on
-- the screen before, which is gone or covered now. Each change also goes
-- to the handlers in sample.onScreenShown (called with the layer on top),
-- so that what belongs to a screen (the garden's paths) shows with it.
-- The watch notes a switch of the display (full screen or a window) the
-- same way, apart: it changes what is under the pointer, but not the
-- screen the keys are for.
local kSameInstantMs = 50
sample.seenTop = nil
sample.screenChangedAt = nil
sample.seenFullScreen = nil
sample.displayChangedAt = nil
-- How many screens the watch has seen come (the level under every layer,
-- which shows between two screens only for a moment, is none).
sample.screensCome = 0
sample.onScreenShown = {}

local function TopModal()
  return scene and scene.GetTopModal and scene.GetTopModal()
end

local function FullScreenNow()
  return state ~= nil and state.IsFullScreen ~= nil and state.IsFullScreen()
end

function sample.WatchScreens()
  -- A release the watch comes after answered its click already.
  sample.unansweredRelease = false
  sample.answeredPress = nil
  sample.watchedAt = Now()
  local fullScreen = FullScreenNow()
  if fullScreen ~= sample.seenFullScreen then
    -- Said from the second look on (the first is the start's display):
    -- from here on a press is the player's next gesture, wherever it is.
    if sample.seenFullScreen ~= nil then
      sample.note("display seen: " .. (fullScreen and "full screen" or "window"))
    end
    sample.seenFullScreen = fullScreen
    sample.displayChangedAt = Now()
  end
  local top = TopModal()
  if top == sample.seenTop then return end
  sample.seenTop = top
  sample.screenChangedAt = Now()
  if top then sample.screensCome = sample.screensCome + 1 end
  for _, shown in pairs(sample.onScreenShown) do shown(top) end
end

-- Whether the screens changed a moment ago (or since the watch last looked).
function sample.ScreensJustChanged()
  if TopModal() ~= sample.seenTop then return true end
  return sample.screenChangedAt ~= nil and Now() - sample.screenChangedAt < kSameInstantMs
end

-- Whether the display switched a moment ago (or since the watch last
-- looked).
local function DisplayJustChanged()
  if FullScreenNow() ~= sample.seenFullScreen then return true end
  return sample.displayChangedAt ~= nil and Now() - sample.displayChangedAt < kSameInstantMs
end

-- How many screens have come, one the watch has not yet seen counted.
local function ScreensComeNow()
  local top = TopModal()
  if top and top ~= sample.seenTop then return sample.screensCome + 1 end
  return sample.screensCome
end

-- Keys held down: a key down again before its key up is the system's
-- repeat of a held key, not a press. The key tracker, the first callback
-- table the main loop registers (tables are called in the order they were
-- first registered), notes for the tables after it whether the key down
-- they get is a repeat (sample.KeyPressed). A desktop repeats only the key
-- pressed last: a press of another key ends the repeats of the keys held
-- before it, so their next key down is a press. Shift, Ctrl and Alt are
-- no such keys: a key held while one of them is tapped goes on repeating
-- (X repeats it right through), and its repeats stay repeats. With Alt
-- down a key's release comes as a system key, which the game does not see:
-- a key pressed with Alt, or held when Alt went down, may have been let go
-- unseen, so its next key down is a repeat only when it comes as a held
-- key's repeats come, less than kRepeatGapMs after its last one (one let go
-- under Alt and pressed again is pressed anew). The one exception is a key
-- pressed with Alt, Alt held ever since, that has not repeated yet (Alt+M
-- held): its first repeat comes after the desktop's repeat delay (660 ms
-- under X by default, longer than kRepeatGapMs), so a key down within
-- kRepeatWithinMs of its press is that repeat. A player who lets the key go
-- and presses it again before Alt is let go, within that time, gets one
-- press. A key pressed under Alt and still held when Alt is let go goes on
-- repeating without Alt: its next key down with Alt (Alt pressed again) is
-- a press, so that Alt+M, Alt+M is two presses however quick. A key down
-- of a held key more than kRepeatWithinMs after its last one is a press,
-- as no desktop waits that long before it repeats.
--
-- It also notes whether the key came in the same instant as a change of
-- the screens (sample.ScreensJustChanged, a click's command that opened or
-- closed one ran just before): a key that opens, closes or switches
-- something does nothing then (sample.KeyInSameInstant), so that one
-- gesture changes one screen, whichever of the click and the key comes
-- first. A key pressed with the pause screen's Resume is the one exception:
-- it is for the screen the pause covered (sample.KeyLayer), which is on top
-- again.
sample.keysHeld = {}
sample.keyRepeated = false
sample.keyInSameInstant = false
local kRepeatWithinMs = 1500
local kRepeatGapMs = 500
local kModifierKeys = { [16] = true, [17] = true, [18] = true }  -- Shift, Ctrl, Alt
local kAltKey = 18
sample.keyTracker = {
  onkeydown = function(key, shift, ctrl, alt)
    sample.unansweredRelease = false
    -- What the key does is not the last press's command.
    sample.answeredPress = nil
    local changed = sample.ScreensJustChanged()
    local resumed = sample.pauseJustLeft
    if not changed then sample.pauseJustLeft = nil end
    sample.keyInSameInstant = changed and not (resumed and sample.TopLayer() == resumed.over)
    local now = Now()
    local held = sample.keysHeld[key]
    if held and held.altLetGo and alt then
      sample.keyRepeated = false
    elseif held then
      local waitsForItsFirstRepeat = held.pressedUnderAlt and not held.repeated
      local within = (held.unseenRelease and not waitsForItsFirstRepeat) and kRepeatGapMs or kRepeatWithinMs
      sample.keyRepeated = now - held.at < within
    else
      sample.keyRepeated = false
    end
    if not sample.keyRepeated and not kModifierKeys[key] then
      -- A press ends the repeats of the keys held before it; Shift, Ctrl
      -- and Alt do not.
      sample.keysHeld = {}
    end
    if key == kAltKey and not sample.keyRepeated then
      for _, other in pairs(sample.keysHeld) do other.unseenRelease = true end
    end
    held = sample.keysHeld[key] or {}
    held.at = now
    held.repeated = sample.keyRepeated
    held.altLetGo = nil
    -- Repeating without Alt: its release will be seen.
    if sample.keyRepeated and not alt then held.unseenRelease = nil end
    -- Pressed with Alt: its release is a system key.
    if alt and not sample.keyRepeated then
      held.unseenRelease = true
      held.pressedUnderAlt = true
    elseif not alt then
      held.pressedUnderAlt = nil
    end
    sample.keysHeld[key] = held
  end,
  onkeyup = function(key)
    sample.keysHeld[key] = nil
    -- Alt let go: a key pressed under it and still held repeats on
    -- without Alt; its next key down with Alt is pressed anew (Alt+M again).
    if key == kAltKey then
      for _, held in pairs(sample.keysHeld) do
        if held.pressedUnderAlt then held.altLetGo = true end
        held.pressedUnderAlt = nil
      end
    end
  end,
}

-- Whether the key down being handled is a press, not the system's repeat
-- of a held key: keys that open or close a screen (or switch something on
-- and off) act on the press only; typing in a text box keeps its repeats.
function sample.KeyPressed()
  return not sample.keyRepeated
end

-- Whether the key down being handled came in the same instant as a change
-- of the screens, pressed on the screen before (see the key tracker): a key
-- that opens, closes or switches something does nothing then.
function sample.KeyInSameInstant()
  return sample.keyInSameInstant
end

-- One gesture, one screen: a double click whose first click changed the
-- screen (its command opened or closed one) would press, with its second
-- click, whatever the next screen shows there (No on the title's question
-- lies over the title's Garden). The mouse tracker, registered right after
-- the key tracker, lets that one second press go unanswered: a press less
-- than kDoubleClickMs after one that queued a command, within
-- kDoubleClickDistance pixels of it, on another screen than the one that
-- press was made on (or later by the game's clock, but in the same instant
-- as the screen that press's click opened came: the game was busy making
-- it, and the player pressed before it showed). A screen the game changed
-- by itself (the pause, a room that closes at its end) after a press that
-- queued no command takes the player's next press, however soon it comes.
-- Its click's command (_InjectCommand) does not run, and the sample's own
-- ways on by a press (a screen that says it cannot open) do not take it.
-- The presses that keep coming at its place, each less than kDoubleClickMs
-- after the one before (a triple click), are that gesture's too, and go
-- unanswered as well: a press kDoubleClickMs or more after the last one, or
-- at another place, acts.
--
-- A command that switched the display (the options' "Full screen") changed
-- the screen as well, though the same layer stays on top: the pointer
-- stays over the same point of the game, over the same button, and a
-- double click there would switch the display back. So the second press
-- of that double click is left unanswered too; so is one the game gets
-- later by its clock but in the same instant as the switch ended (a switch
-- takes a while, the screen dark meanwhile). A second press the game took
-- before the first press's command ran (a busy frame that got both) goes
-- on the gesture all the same: its click's command does nothing once the
-- first one switched the display.
local kDoubleClickMs = 300
local kDoubleClickDistance = 4

-- Whether the press being handled may have been made less than
-- kDoubleClickMs after `last`: the game takes the presses made in a frame
-- at the start of the next one, so the press came after the frame before
-- this one began (the watch runs in every frame). Frames are slow right
-- after a switch of the display, and the clock at the press's handling
-- counts them.
local function MadeWithinADoubleClick(last)
  return sample.watchedAt ~= nil and sample.watchedAt - last.at < kDoubleClickMs
end
sample.lastPress = nil
sample.unansweredRelease = false
-- The press being answered (its press, then its release), until the next
-- input, frame or command run: a command queued meanwhile is its own
-- (_InjectCommand marks it `commanded`), a way on its press takes as well
-- as a button's click.
sample.answeredPress = nil
sample.mouseTracker = {
  onmousedown = function(x, y)
    sample.unansweredRelease = false
    local now = Now()
    local top = TopModal()
    local last = sample.lastPress
    -- A press the game handles only once the screen its first click opened
    -- has come (a machine slow to make that screen, a room that takes long
    -- to load) came as quickly as the player pressed it, before the new
    -- screen showed: it goes on the gesture as well. Not when that screen
    -- came before, and another one now (the pause, over the screen the
    -- click opened a while ago).
    local come = ScreensComeNow()
    local firstScreenSince = last ~= nil and come == last.screensCome + 1 and sample.ScreensJustChanged()
    local near = last ~= nil and math.abs(x - last.x) <= kDoubleClickDistance and
        math.abs(y - last.y) <= kDoubleClickDistance
    -- A switch of the display moves the game under a pointer the player
    -- holds still, until the game puts the pointer back over the same point
    -- of the game: a press the game gets in that moment may land elsewhere
    -- in the game, though the player pressed where the switch was pressed.
    -- It goes on that gesture, at its place.
    local movedBySwitch = not near and last ~= nil and last.onSwitch and DisplayJustChanged()
    local atItsPlace = near or movedBySwitch
    local goesOn = last ~= nil and last.commanded and
        (now - last.at < kDoubleClickMs or firstScreenSince) and atItsPlace
    local switched = last ~= nil and last.switchedDisplay
    if switched and not goesOn then
      goesOn = last.commanded and (DisplayJustChanged() or MadeWithinADoubleClick(last)) and
          atItsPlace
    end
    -- A press that follows one left unanswered quickly, at its place.
    local followsUnanswered = last ~= nil and last.unanswered and
        (now - last.at < kDoubleClickMs or MadeWithinADoubleClick(last)) and atItsPlace
    local unanswered = (goesOn and not last.unanswered and (last.top ~= top or switched)) or
        followsUnanswered
    if movedBySwitch and (goesOn or followsUnanswered) then x, y = last.x, last.y end
    sample.lastPress = { at = now, x = x, y = y, top = top, unanswered = unanswered, screensCome = come,
                         onSwitch = unanswered and (switched or last.onSwitch) }
    -- The press before it on the same gesture, which this one's command
    -- gives way to if that press's command switches the display.
    if goesOn and not unanswered and not last.unanswered then sample.lastPress.earlier = last end
    sample.answeredPress = sample.lastPress
  end,
  onmouseup = function()
    -- The click this release makes (if any) is answered by the scenes
    -- right after this: its command comes to _InjectCommand before anything
    -- else can.
    sample.unansweredRelease = sample.lastPress ~= nil and sample.lastPress.unanswered
    sample.answeredPress = sample.lastPress
  end,
  onmousemove = function()
    sample.unansweredRelease = false
    sample.answeredPress = nil
  end,
}

-- Whether the press being handled is the one a double click's first click
-- left unanswered (see the mouse tracker).
function sample.PressUnanswered()
  return sample.lastPress ~= nil and sample.lastPress.unanswered
end

-- Whether the player is typing: a text box has the keyboard focus.
function sample.IsTyping()
  local focus = scene and scene.GetFocusNode and scene.GetFocusNode()
  return focus ~= nil and focus.InsertText ~= nil
end

-- Whether a game hot key may act on a key press: no text box takes the
-- keys, and Ctrl and Alt are down exactly as the key names them (`needs`,
-- e.g. { alt = true }; none by default).
function sample.HotKey(ctrl, alt, needs)
  needs = needs or {}
  if sample.IsTyping() then return false end
  return (not ctrl) == (not needs.ctrl) and (not alt) == (not needs.alt)
end

-- The name of the layer on top ("title", "garden", "hog_room", ...), or "".
function sample.TopLayer()
  local top = scene and scene.GetTopModal and scene.GetTopModal()
  if not top then return "" end
  return top.GetName() or ""
end

-- The pause (scripts/pause.lua): the layer its script runs in, under the
-- pause screen ("pause"), and the layer both cover, which the player was on
-- when the game paused; nil while the game is not paused.
sample.pauseLayer = nil
sample.pausedOver = nil

-- The layer the player is on: the one on top, or the one the pause screen
-- covers while the game is paused.
function sample.PlayedLayer()
  local top = sample.TopLayer()
  if sample.pauseLayer and (top == "pause" or top == sample.pauseLayer) then
    return sample.pausedOver or top
  end
  return top
end

-- The pause left with Resume, while its layers are still closing (the pause
-- screen goes with the next commands, the layer of the pause's script a tick
-- after): its script's layer and the layer the pause covered. Set by the
-- click on Resume, cleared by the pause's script as its layer goes.
sample.pauseLeft = nil

-- The layer the game's keys are for: the one on top, or, from the click on
-- Resume on, the one the pause covered, so that a key pressed in the same
-- instant as the click reaches that screen and not the pause screen.
function sample.KeyLayer()
  local top = sample.TopLayer()
  local left = sample.pauseLeft
  if left and left.over and (top == "pause" or top == left.layer) then return left.over end
  return top
end

-- Queues `command` to run after the commands queued before it, and only if
-- `layer` is then still the screen the game's keys are for (sample.KeyLayer):
-- a key acts on the screen it was pressed on, and does nothing once another
-- screen came over it, or it closed, in the same instant (a click's command
-- that ran first). `otherwise`, when given, runs in its place then, so that
-- nothing is left half open.
function sample.ForLayer(layer, command, otherwise)
  table.insert(gCommandQueue, function()
    if sample.KeyLayer() == layer then
      command()
    elseif otherwise then
      otherwise()
    end
  end)
end

-- The screen on top is about to be covered or closed, whichever way: what
-- belongs to it alone stops first. The scene editor (scripts/editor/
-- editor_key.lua) stops, as its handles and its clicks are for that screen
-- alone, and so does each of sample.onScreenLeft (the garden's paths, which
-- come back through sample.onScreenShown when the garden shows again).
sample.onScreenLeft = {}
function sample.LeaveScreen()
  if sampleEditor then sampleEditor.Stop() end
  for _, left in pairs(sample.onScreenLeft) do left() end
end

-- Closes the layer of that name (and every layer over it) as PopModal does,
-- what belongs to the screen on top stopped first.
function sample.CloseLayer(name)
  sample.LeaveScreen()
  sample.pauseJustLeft = nil
  PopModal(name)
end

-- Leaves the hidden-object room, the match-three board or the garden for
-- the title: each open one closes (the room and the board keep what they
-- keep when left), and the main loop shows the title again once the garden
-- is gone.
function sample.BackToTitle()
  sample.note("back to the title")
  sample.LeaveScreen()
  if sample.hogRoomOpen and sample.hogRoom and sample.hogRoom.Close then sample.hogRoom.Close("title") end
  if sample.match3 and sample.match3.open and sample.match3.Close then sample.match3.Close() end
  if scene and scene.FindModalByName and scene.FindModalByName("garden") then sample.CloseLayer("garden") end
  -- The pause screen over a screen left this way went with it.
  if sample.pauseLayer and not (scene and scene.FindModalByName(sample.pauseLayer)) then
    sample.Unpause("pause closed")
  end
end

-- The game goes on: the pause flag is cleared (so that the next loss of the
-- focus pauses again), and what waited for the pause to end runs.
function sample.Unpause(note)
  if pause then pause.SetPaused(false) end
  sample.pauseLayer = nil
  sample.pausedOver = nil
  sample.note(note)
  sample.RunWaiting()
end

-- Escape's dialog (sample.AskToLeave, scripts/mainloop.lua) is open, or the
-- pause screen is up: the game waits for the player. A screen that would
-- close by itself meanwhile (the room at its end, a won board) closes once
-- the dialog is answered and the game resumed, so that neither the dialog
-- nor the pause screen outlives the screen it was opened over (a pause
-- screen closed that way would leave the game paused for good).
sample.dialogOpen = false
sample.afterDialog = {}

-- Runs `action` now, or once no dialog is open and the game is not paused.
function sample.WhenNoDialog(action)
  if sample.dialogOpen or sample.pauseLayer then
    table.insert(sample.afterDialog, action)
  else
    action()
  end
end

-- What waited for the dialog and the pause runs, when neither is left.
function sample.RunWaiting()
  if sample.dialogOpen or sample.pauseLayer then return end
  local waiting = sample.afterDialog
  sample.afterDialog = {}
  for i, action in ipairs(waiting) do action() end
end

-- The dialog is answered (and its answer acted on): what waited for it runs.
function sample.DialogClosed()
  sample.dialogOpen = false
  sample.RunWaiting()
end

-- Commands waiting to run, oldest first: functions queued by the engine
-- (scene.InjectCommand, RunScript) and by the scripts.
gCommandQueue = {}

-- The body of every command thread: runs the queued commands in order and
-- ends when the queue is empty; the next tick starts a new thread. A command
-- may wait (DoModal, DisplayDialog, Yield): the thread then sleeps inside it.
-- Commands are called directly, not through pcall, so that they can wait.
-- The thread belongs to the layer on top as it starts (none: the level under
-- every layer); a command that closes that layer ends the level and its
-- thread, and the commands after it wait for the thread of the layer then
-- on top (the pause screen's Resume leaves a key pressed with it to the
-- screen under the pause).
function _ProcessCmdQueue()
  sample.unansweredRelease = false
  sample.answeredPress = nil
  local own = scene and scene.GetTopModal and scene.GetTopModal()
  while table.getn(gCommandQueue) > 0 do
    local command = table.remove(gCommandQueue, 1)
    -- The layer the command starts over: one that opens a layer (the
    -- pause's) can tell what it covers.
    sample.commandOver = sample.TopLayer()
    command()
    if own and not own.Exists() then return end
  end
end

-- Queues a function: a button's command, or one a script hands
-- scene.InjectCommand. It belongs to the screen on top as it is queued, and
-- runs only while that screen is still on top: a command queued by a screen
-- that another gesture has closed or covered since (a key's command that
-- ran first, the first click of a double click that closed the screen)
-- does nothing. The click of a press a double click left unanswered (see
-- the mouse tracker) queues nothing; a click's command that switches the
-- display is noted on its press, and the command of the next press on that
-- gesture, queued before it ran, does nothing then.
function _InjectCommand(command)
  if sample.unansweredRelease then
    sample.unansweredRelease = false
    return
  end
  local press = sample.answeredPress
  if press then
    press.commanded = true
    sample.answeredPress = nil
  end
  local layer = scene and scene.GetTopModal and scene.GetTopModal()
  table.insert(gCommandQueue, function()
    if layer and not (layer.Exists() and scene.GetTopModal() == layer) then return end
    local earlier = press and press.earlier
    if earlier then press.earlier = nil end
    -- The press before it on the gesture switched the display, or gave way
    -- to one that did (a triple click the game got in one frame).
    if earlier and (earlier.switchedDisplay or earlier.unanswered) then
      press.unanswered = true
      return
    end
    local fullScreen = FullScreenNow()
    command()
    if press and FullScreenNow() ~= fullScreen then
      press.switchedDisplay = true
      press.onSwitch = true
    end
  end)
end

-- Runs a script file. A script under "scenes/" is a scene file: it runs into
-- the top modal layer (its MakeScene{...} describes that layer).
function _RunScript(path)
  path = tostring(path)
  if string.find(path, "^scenes/") and scene and scene.DoLuaString then
    local layer = scene.GetTopModal()
    -- Each of the sample's screens declares a window: one that shows none
    -- (an empty file) cannot open, and is said so on screen.
    if scene.DoLuaString(layer, "dofile(" .. string.format("%q", path) .. ")") and layer
        and table.getn(layer.GetChildren()) == 0 then
      local why = "the file makes no scene (it declares no window to show)"
      sample.openFault = path .. ": " .. why
      error(why, 0)
    end
    return
  end
  -- Loaded, then called from Lua (not through dofile), so that the script
  -- may wait in DoModal or Yield.
  local chunk, message = loadfile(path)
  -- The loader's message names the file and its line: raised as it is,
  -- without this function's place before it.
  if not chunk then error(message, 0) end
  chunk()
end

-- Opens a screen (DoModal) and answers as the sample's screens want it: the
-- value the screen left when it closed, or nil and the reason to show the
-- player when it cannot open. DoModal itself answers one value for a
-- screen that closed (nil when it left none) and none at all for one that
-- cannot open, whose reason the engine names in the log and on standard
-- error: the reason shown is the sample's own (a screen that shows no
-- window), or where to read the engine's.
local function Answers(...) return arg end
function sample.OpenModal(path)
  sample.LeaveScreen()
  sample.pauseJustLeft = nil
  sample.openFault = nil
  local answers = Answers(DoModal(path))
  if answers.n > 0 then return answers[1] end
  local why = sample.openFault or (tostring(path) .. " failed to open: its error is named in the log file")
  sample.openFault = nil
  return nil, why
end

-- The body of a dialog layer's thread: declares the dialog's nodes into the
-- new layer.
function _DisplayDialog(description)
  MakeDialog(description)
end

sample.note("scene manager started")
