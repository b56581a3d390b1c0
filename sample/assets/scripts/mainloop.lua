-- The sample game's main loop script, queued at start-up on the scene
-- manager's command queue and run by its base command thread: it opens an
-- 800 x 600 window, starts a timer that counts the seconds and a callback
-- table that notes the keys pressed and the characters typed (Escape asks whether to leave the game,
-- or to go back to the title), then shows the title layer and, once it
-- closes, the garden; leaving the garden shows the title again.
if sample then sample.note("main loop") end

-- The key tracker first, so that every callback table after it can tell a
-- key's press from the system's repeats (sample.KeyPressed), then the mouse
-- tracker (a double click changes one screen: sample.PressUnanswered).
hadex.RegisterCallbackTable(sample.keyTracker)
hadex.RegisterCallbackTable(sample.mouseTracker)
-- The screens are watched on every frame (sample.WatchScreens).
sample.screenWatch = hadex.StartTimer(1, function()
  sample.WatchScreens()
  return true
end)

-- The options (the hint choice, the display) are the player's values,
-- declared with the game's others in scripts/game/values.lua.
-- A window for a new player; full screen for one who chose it (with the
-- options' switch or Alt+Enter) when the game last ran.
local setDisplay = SetDisplay or (hadex and hadex.SetDisplay)
if setDisplay then setDisplay(800, 600, value.GetBool("options.fullscreen")) end

-- Keeps the display as it is now as the player's choice for the next start.
function sample.KeepDisplayChoice()
  local fullScreen = state.IsFullScreen()
  if fullScreen ~= value.GetBool("options.fullscreen") then
    value.SetBool("options.fullscreen", fullScreen, true)
  end
end

-- The timer's line, once a second, only with the setting "verbosedebug"
-- on: in ordinary play the terminal keeps to what the player does.
sample.verbose = IsEnabled and IsEnabled("verbosedebug")
sample.seconds = 0
sample.timer = hadex.StartTimer(1000, function(id, sinceLast, sinceStart, count)
  sample.seconds = count
  if sample.verbose then sample.note("timer " .. count) end
  -- Alt+Enter changes the display without a word to the scripts.
  sample.KeepDisplayChoice()
  return true
end)

-- Escape asks first: on the title whether to leave the game
-- (scenes/quit_question.lua); in the garden, the room or the board also
-- whether to go back to the title (scenes/leave_question.lua). Over the
-- pause screen it asks about the screen the pause covers. The question is a
-- layer of its own, opened with DoModal at once, so that the keys that
-- follow Escape answer it: Return clicks its default button, Escape answers
-- as "Stay" or "No" do, and its buttons take the clicks. It waits in a
-- thread of its own (sample.questionThread), which DoModal resumes with the
-- answer. While the question is open, losing the focus pauses the game as
-- it does anywhere (the pause package's own pause), but the pause screen
-- waits for the answer (scripts/pause.lua): the question already waits for
-- the player, and a pause screen opened over it would hide it. Once the
-- question is answered, the pause screen comes (unless the player leaves
-- the game). The scene editor goes off first: its handles are not for the
-- question.
function sample.AskToLeave()
  -- Escape on the question answers it.
  if sample.questionShown then
    sample.AnswerQuestion("no")
    return
  end
  -- Answered, and the answer not yet acted on.
  if sample.dialogOpen then return end
  sample.LeaveScreen()
  local top = sample.PlayedLayer()
  local onTitle = top == "title" or top == "options" or top == "players" or string.find(top, "^cannot_open_") ~= nil
  local path = onTitle and "scenes/quit_question.lua" or "scenes/leave_question.lua"
  sample.dialogOpen = true
  if not (sample.questionThread and sample.questionThread.IsValid()) or sample.questionThread.CoroutineActive() then
    sample.questionThread = NewThread()
  end
  local started, fault = sample.questionThread.Start(sample.Ask, path)
  if not started then
    -- Failed before the question could wait: the game goes on without it.
    sample.questionShown = false
    sample.DialogClosed()
    error(fault, 0)
  end
end

-- Shows the question and acts on the answer: "yes" leaves the game,
-- "title" goes back to the title, "no" (or none, when the question cannot
-- be shown: its error is named in the log) goes on. The keys go back to
-- the node that had them (a text box), when its layer is still there.
-- `sample.questionOver` is the layer the question covers while it is open.
function sample.Ask(path)
  local focus = scene.GetFocusNode and scene.GetFocusNode()
  local focusName = focus and focus.GetName and focus.GetName()
  local focusLayer = focus and focus.FindParentModal and focus.FindParentModal()
  focusLayer = focusLayer and focusLayer.GetName and focusLayer.GetName()
  sample.questionOver = sample.TopLayer()
  local answer = sample.OpenModal(path)
  sample.questionShown = false
  sample.questionOver = nil
  sample.note("quit dialog: " .. tostring(answer))
  if focusName and focusLayer and scene.FindModalByName(focusLayer) then
    local node = scene.GetNode(focusLayer, focusName)
    if node and node.GetFocus then node.GetFocus() end
  end
  local acted, fault = pcall(function()
    if answer == "yes" then
      platform.Exit(0)
    elseif answer == "title" then
      sample.BackToTitle()
    end
  end)
  -- The question is closed whatever came of its answer: what waits for it
  -- (a screen that ended under it) still goes on.
  sample.DialogClosed()
  -- The focus went while the question was open: the pause screen that
  -- waited for the answer comes now.
  if sample.pauseAfterQuestion then
    sample.pauseAfterQuestion = false
    if answer ~= "yes" and pause.IsPaused() then pause.ShowPauseWindow() end
  end
  if not acted then error(fault, 0) end
end

-- The question's layer is up and takes its answers (its scene file says so
-- once it is made).
function sample.QuestionShown()
  sample.questionShown = true
end

-- Closes the question with `answer`, which its DoModal answers sample.Ask;
-- once only, however many answers come before the layer goes.
function sample.AnswerQuestion(answer)
  if not sample.questionShown then return end
  sample.questionShown = false
  __gModalReturn = answer
  sample.CloseLayer("question")
end

-- A screen that cannot open is said on a plain layer of its own, made
-- here from the engine's own node types (so that a broken shared script
-- cannot take it down too): what cannot be shown, the reason, and the way
-- on, which a key (Escape still asks whether to leave) or a click takes.
-- It waits until the player has read it; it is never retried by itself.
-- Each such layer has a name of its own ("cannot_open_<n>"): one may come
-- over another (the pause screen over the title's), and a key takes only
-- the one on top.
function sample.CannotOpen(what, why, wayOn)
  sample.note("cannot open: " .. what)
  sample.cannotOpenCount = (sample.cannotOpenCount or 0) + 1
  local layer = "cannot_open_" .. sample.cannotOpenCount
  -- The reason is shown as it stands, not read as markup.
  local shown = string.gsub(why or "", "([<\\])", "\\%1")
  local keys
  local function Close()
    if not keys then return end
    hadex.UnregisterCallbackTable(keys)
    keys = nil
    scene.InjectCommand(function()
      __gModalReturn = "on"
      sample.CloseLayer(layer)
    end)
  end
  keys = {
    onkeydown = function(key)
      if key ~= platform.KEYS.kEscape and sample.TopLayer() == layer then Close() end
    end,
    onmousedown = function()
      if sample.TopLayer() == layer and not sample.PressUnanswered() then Close() end
    end,
  }
  hadex.RegisterCallbackTable(keys)
  sample.LeaveScreen()
  local answer = DisplayDialog{
    name = layer,
    pause = false,
    Window2D{
      name = "cannot_open_window",
      x = 0, y = 0, w = 800, h = 600,
      bgcolor = { 0.1, 0.08, 0.12, 1 },
      SpriteText{
        name = "what", x = 400, y = 200, w = 760, h = 50,
        font = { "", 30, { 1.0, 0.86, 0.5, 1.0 } },
        flags = 1, label = "#" .. what,
      },
      SpriteText{
        name = "why", x = 400, y = 300, w = 760, h = 120,
        font = { "", 18, { 1.0, 0.7, 0.6, 1.0 } },
        flags = 1, label = "#" .. shown,
      },
      SpriteText{
        name = "wayon", x = 400, y = 420, w = 760, h = 40,
        font = { "", 20, { 0.85, 0.9, 1.0, 1.0 } },
        flags = 1, label = "#" .. wayOn,
      },
    },
  }
  if keys then hadex.UnregisterCallbackTable(keys) end
  keys = nil
  sample.note("cannot open closed: " .. what)
  return answer == "on"
end

-- Opens a screen over whatever is shown (DoModal) and answers its value;
-- one that cannot open is said on screen, with "go back" as the way on, and
-- answers nil and the reason.
function sample.OpenScreen(path, what)
  local result, why = sample.OpenModal(path)
  if why then
    sample.CannotOpen(what .. " cannot be shown", why, "Press a key or click to go back")
  end
  return result, why
end

-- Shows the hidden-object room over the screen on top, from a command (the
-- title's button, or the H key's), one room at a time. The room itself
-- says that it closed (and frees the way in again): the layer whose command
-- opened it may go together with the room (the room left for the title
-- from over the garden), and then this command never goes on.
function sample.ShowHogRoom()
  if sample.hogRoomShown then return end
  sample.hogRoomOpen = true
  sample.hogRoomShown = true
  local _, why = sample.OpenScreen("scenes/hog_room.lua", "The hidden-object room")
  sample.hogRoomOpen = false
  sample.hogRoomShown = false
  if why then sample.note("hog room closed: nil") end
end

-- The H key: opens the room over `layer` (the title or the garden, the
-- screen the key was pressed on) with the next commands, not once another
-- screen came over that one, or it closed, in the same instant.
function sample.OpenHogRoom(layer)
  if sample.hogRoomOpen then return end
  sample.hogRoomOpen = true
  sample.ForLayer(layer, sample.ShowHogRoom, function()
    if not sample.hogRoomShown then sample.hogRoomOpen = false end
  end)
end

sample.input = {
  onchar = function(c) sample.note("char " .. c) end,
  onkeydown = function(key, shift, ctrl, alt)
    sample.note("key " .. key)
    -- Escape and H act on their press: a held key opens (or answers) once;
    -- not in the same instant as a change of the screens.
    if not sample.KeyPressed() or sample.KeyInSameInstant() then return end
    if key == platform.KEYS.kEscape then sample.AskToLeave() end
    -- H opens the hidden-object room, but not while the player types, nor
    -- with Ctrl or Alt; not over the room itself nor over the board.
    local top = sample.KeyLayer()
    if key == 72 and sample.HotKey(ctrl, alt) and (top == "title" or top == "garden") then
      sample.OpenHogRoom(top)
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


-- Says on screen that a screen cannot open, with the way on; with the
-- other one gone too, that way is to leave the game. Answers false then.
local function SayCannotOpen(what, why, otherFault, wayOn)
  if otherFault then
    sample.CannotOpen(what .. " cannot be shown either", why, "Press a key or click to leave the game")
    platform.Exit(0)
    return false
  end
  sample.CannotOpen(what .. " cannot be shown", why, "Press a key or click to " .. wayOn)
  return true
end

-- The title, then the garden; leaving the garden (or the room or board
-- over it) for the title shows the title again. A title or garden that
-- cannot open is said on screen, and the player goes on to the other one;
-- when neither can open, the only way on is to leave the game.
local titleFault, gardenFault
while true do
  local choice, why = sample.OpenModal("scenes/title.lua")
  if sample then sample.note("title closed: " .. tostring(choice)) end
  if why then
    titleFault = why
    if not SayCannotOpen("The title", why, gardenFault, "go on to the garden") then return end
  end
  if sampleSound then sampleSound.OnGarden() end
  local _, whyNot = sample.OpenModal("scenes/garden.lua")
  if whyNot then
    gardenFault = whyNot
    if not SayCannotOpen("The garden", whyNot, titleFault, "go back to the title") then return end
  end
  -- The garden's keys and paths go with it.
  if sample.gardenKeys then hadex.UnregisterCallbackTable(sample.gardenKeys) end
  sample.gardenKeys = nil
  sample.onScreenLeft.gardenPaths = nil
  sample.onScreenShown.gardenPaths = nil
  if zone then zone.EnableDebug(false) end
  sample.note("garden closed")
  if sampleSound then sampleSound.OnTitle() end
end
