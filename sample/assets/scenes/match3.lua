-- The sample game's match-three board, a modal layer opened over the title
-- (scripts/match3_entry.lua). The level "levels/match3.xml" is played on
-- the board node: the goal line counts the rubies still to clear, R deals
-- a new board, and a won level returns to the title, as "Back to the title"
-- (or Escape's dialog) does at any time.
dofile("scripts/menu/menu_style.lua")

MakeScene{
  name = "match3",
  pause = false,
  Window2D{
    name = "match3window",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0.07, 0.09, 0.18, 1 },
    SpriteText{
      name = "goal",
      x = 400, y = 28, w = 700, h = 40,
      font = { "", 28, { 1.0, 0.86, 0.5, 1.0 } },
      shadow = { { 0, 0, 0, 0.6 }, 2, 2 },
      flags = 1,
      label = "#",
    },
    SpriteText{
      name = "help",
      x = 400, y = 584, w = 760, h = 28,
      font = { "", 18, { 0.8, 0.85, 1.0, 1.0 } },
      flags = 1,
      label = "#Swap neighbours into rows of three; open the locks. R: new board",
    },
    -- Why a board cannot be played, when its files are damaged.
    SpriteText{
      name = "fault",
      x = 400, y = 300, w = 760, h = 90,
      font = { "", 18, { 1.0, 0.7, 0.6, 1.0 } },
      flags = 1,
      label = "#",
    },
    -- A sprite without an image: it hands its place down to the pieces
    -- when the mouse looks for them.
    Sprite{ name = "board" },
    SetStyle(menu_style.button),
    SpriteButton{
      name = "backtotitle", x = 110, y = 28, w = 200, h = 38, label = "#Back to the title",
      command = function() sample.BackToTitle() end,
    },
    ClearStyle(),
  },
}

local m3 = sample.match3
-- Open, however it was opened (the M key or the title's button).
m3.open = true
local board = scene.GetNode("match3", "board")
local goal = scene.GetNode("match3", "goal")

local function ShowGoal()
  local data = r3.GetLevelData()
  if not data or not data.goals[1] then return end
  local left = data.goals[1].needed
  if left < 0 then left = 0 end
  goal.SetText("Rubies left: " .. left)
  sample.note("match3 rubies " .. left)
end

local function Deal()
  board.RemoveAllChildren()
  r3.InitGame{ centerx = 400, centery = 318 }
  ShowGoal()
  sample.note("board dealt")
end

m3.events = {
  OnGoalDecremented = function(object)
    if object == "ruby" then ShowGoal() end
  end,
  OnGameOver = function()
    goal.SetText("You won!")
    sample.note("match3 won")
    -- A moment to see it, then back to the title (once Escape's dialog,
    -- when open, is answered).
    hadex.StartTimer(1500, function()
      sample.WhenNoDialog(m3.Close)
      return false
    end)
  end,
}

-- R deals a new board on its press (a held R deals once), but not over a
-- won one: "You won!" stays until the board closes.
m3.keys = {
  onkeydown = function(key, shift, ctrl, alt)
    if key == 82 and sample.KeyPressed() and not sample.KeyInSameInstant() and sample.HotKey(ctrl, alt) and
        sample.KeyLayer() == "match3" and not r3.IsWon() then
      Deal()
    end
  end,
}

function m3.Close()
  if not m3.open then return end
  r3.UnregisterCallbackTable(m3.events)
  hadex.UnregisterCallbackTable(m3.keys)
  sample.CloseLayer("match3")
  m3.open = false
  sample.note("match3 closed")
end

-- A level or board that cannot be read leaves nothing to play: the scene
-- says why, and any key but Escape or a click goes back to the title (not
-- those that Escape's question or the pause screen over the board takes).
local function CannotStart(why)
  goal.SetText("This board cannot be played")
  local shown = string.gsub(why or "", "([<\\])", "\\%1")
  scene.GetNode("match3", "fault").SetText(shown)
  scene.GetNode("match3", "help").SetText("Press a key or click to go back to the title")
  local function Back()
    if sample.TopLayer() ~= "match3" then return end
    scene.InjectCommand(function()
      if m3.open then m3.Close() end
    end)
  end
  m3.keys = {
    onkeydown = function(key)
      if key ~= 27 then Back() end
    end,
    onmousedown = function()
      if not sample.PressUnanswered() then Back() end
    end,
  }
  sample.note("match3 cannot start")
end

r3.RegisterCallbackTable(m3.events)
local playable, why = r3.RegisterLevel("levels/match3.xml")
if playable then
  r3.RegisterBoard(board)
  Deal()
  sample.note("match3 shown")
else
  CannotStart(why)
end
hadex.RegisterCallbackTable(m3.keys)
