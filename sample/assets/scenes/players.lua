-- The players panel, opened from the title menu: the player types a name
-- into a text box and Return (or "OK") makes it the current user of the
-- state package, a new user when no user has that name yet. The current
-- user's name is shown under the box; users and the current user are kept
-- in the preferences across runs. The right half of the panel lists the
-- users (sample.playerList, scripts/menu/player_list.lua): a click on one
-- makes that user the current one.
dofile("scripts/menu/menu_style.lua")
dofile("scripts/menu/player_list.lua")

sample = sample or {}

-- A name as the label shows it: shown as typed, never read as markup.
local function Literal(text)
  return (string.gsub(text, "([<\\])", "\\%1"))
end

-- The name box: a white frame with the typed text inside a margin, clipped
-- to it. A name may take as much of the box as fits: the list's rows and
-- the current player's line, in type no larger, then show it whole too.
local nameBox = { x = 230, y = 268, w = 300, h = 36, margin = 10 }
local nameFont = { "", 24, { 0.1, 0.1, 0.25, 1 } }
-- The text box starts its text one pixel in and draws its cursor bar two
-- pixels wide after it.
local nameRoom = nameBox.w - 2 * nameBox.margin - 3

-- Says why a name was not taken, under the box ("" clears it).
local function Warn(text)
  local label = scene and scene.GetNode("players", "namewarning")
  if label then label.SetText(text) end
end

-- How wide a name shows in the box's type (0 for one the font has no
-- letters for).
local function NameWidth(text)
  if text == "" or not GetTextSize then return 0 end
  return (GetTextSize{ font = nameFont, flags = 4, label = "#" .. Literal(text) })
end

-- Whether the font draws a character (one UTF-8 sequence): one it has no
-- letter for adds nothing between two others. Asked once per character.
local drawable = {}
local function CanDraw(character)
  if drawable[character] == nil then
    drawable[character] = NameWidth("x" .. character .. "x") > NameWidth("xx")
  end
  return drawable[character]
end

-- The text without the characters the font cannot draw: what the box shows
-- of it.
local function Shown(text)
  local kept = ""
  for character in string.gfind(text, "[%z\1-\127\192-\255][\128-\191]*") do
    if CanDraw(character) then kept = kept .. character end
  end
  return kept
end

-- What the box last showed whole, kept to undo a change that would run
-- past it or add what it cannot show.
local nameShown = ""

-- Puts the box back to what it last showed, the cursor where the change
-- was made (the first byte the texts differ at, at a character's start).
local function UndoChange(box, text)
  local at = 0
  while at < string.len(nameShown) and string.byte(nameShown, at + 1) == string.byte(text, at + 1) do
    at = at + 1
  end
  while at > 0 and (string.byte(nameShown, at + 1) or 0) >= 128 and (string.byte(nameShown, at + 1) or 0) < 192 do
    at = at - 1
  end
  box.SetText(nameShown)
  box.SetCursorPos(at, 0)
end

-- After a key or a character: the box holds only what it shows. A change
-- that adds a character the font cannot draw is undone, and so is one that
-- made the name wider than the box, the cursor back where the change was
-- made.
local function KeepNameInBox(box)
  local text = box.GetText()
  if text == nameShown then return end
  if Shown(text) ~= text then
    UndoChange(box, text)
    Warn("The game cannot show that name.")
    if sample.note then sample.note("name refused") end
    return
  end
  if NameWidth(text) <= nameRoom then
    nameShown = text
    Warn("")
    return
  end
  UndoChange(box, text)
  if sample.note then sample.note("name box full") end
end

local function CurrentName()
  if state and state.GetCurrentUser and state.GetCurrentUser() >= 0 then return state.GetCurrentUserName() end
  return ""
end

local function ShowCurrent()
  local label = scene and scene.GetNode("players", "currentname")
  if label then label.SetText(Literal(CurrentName())) end
end

-- After a change of player: the engine has declared the game's values
-- anew for that player (scripts/game/values.lua); this run counts for the
-- player (scripts/values_demo.lua).
local function PlayerChanged()
  if CountRunForPlayer then CountRunForPlayer() end
end

-- A new player starts from the options of the player before: the state
-- package gives the new user the sound levels and the mute switch of the
-- current one, and the hint choice comes along here, so that the options
-- stay one set.
local function CreatePlayer(name)
  local hints = value and value.GetString and value.GetString("options.hints")
  state.CreateNewUser(name)
  if type(hints) == "string" and hints ~= "" then value.SetString("options.hints", hints, true) end
end

-- Makes the typed name the current user: an existing user of that name is
-- chosen, else a new one is made.
local function Accept()
  local box = scene and scene.GetNode("players", "namebox")
  if not box or not state then return end
  local name = string.gsub(box.GetText(), "^%s*(.-)%s*$", "%1")
  if name == "" then return end
  -- A name with a character the font has no letter for would show as
  -- another name (or as nothing) in the list and as the current player: it
  -- is refused whole, and the box keeps what it shows of it.
  if Shown(name) ~= name or NameWidth(name) <= 0 then
    Warn("The game cannot show that name.")
    if sample.note then sample.note("name refused") end
    nameShown = Shown(box.GetText())
    box.SetText(nameShown)
    box.SetCursorPos(string.len(nameShown), 0)
    return
  end
  Warn("")
  local chosen = false
  if state.IsNameInUse(name) then
    for i = 0, state.GetNumUsers() - 1 do
      if state.GetUserName(i) == name then
        state.SetCurrentUser(i)
        chosen = true
        break
      end
    end
  end
  if not chosen then CreatePlayer(name) end
  PlayerChanged()
  if sample.note then sample.note("player " .. CurrentName()) end
  ShowCurrent()
  sample.playerList.Fill("players")
end

MakeScene{
  name = "players",
  pause = false,
  Window2D{
    name = "playerswindow",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0, 0, 0, 0.45 },
    UISprite{
      name = "playerspanel",
      x = 400, y = 320, w = 720, h = 400,
      image = menu_style.panel.image, dosplit9 = true, split9 = menu_style.panel.split9,
    },
    SpriteText{
      name = "playerstitle",
      x = 230, y = 160, w = 320, h = 50,
      font = { "", 36, { 1.0, 0.86, 0.5, 1.0 } },
      shadow = { { 0, 0, 0, 0.6 }, 2, 2 },
      flags = 5,
      label = "#Players",
    },
    SpriteText{
      name = "namelabel",
      x = 80, y = 225, w = 300, h = 30,
      font = { "", 22, { 1, 1, 1, 1 } },
      flags = 4,
      label = "#Your name:",
    },
    UISprite{
      name = "nameframe",
      x = nameBox.x, y = nameBox.y, w = nameBox.w, h = nameBox.h,
      bgcolor = { 1, 1, 1, 1 },
      border = { { 0.2, 0.25, 0.4, 1 }, 2 },
    },
    SpriteTextEdit{
      name = "namebox",
      x = nameBox.x, y = nameBox.y, w = nameBox.w - 2 * nameBox.margin, h = nameBox.h,
      clip = true,
      font = nameFont,
      cursorcolor = { 0.1, 0.1, 0.25, 1 },
      highlightcolor = { 0.3, 0.5, 0.9, 0.35 },
      multiline = false,
      length = 16,
      focus = true,
      onchar = function(box) KeepNameInBox(box) end,
      onkeydown = function(box) KeepNameInBox(box) end,
    },
    SpriteText{
      name = "namewarning",
      x = 80, y = 396, w = 300, h = 26,
      font = { "", 18, { 1.0, 0.6, 0.45, 1.0 } },
      flags = 4,
      label = "#",
    },
    SpriteText{
      name = "currentlabel",
      x = 80, y = 325, w = 300, h = 30,
      font = { "", 20, { 0.85, 0.9, 1.0, 1.0 } },
      flags = 4,
      label = "#Current player:",
    },
    SpriteText{
      name = "currentname",
      x = 80, y = 355, w = 300, h = 30,
      font = { "", 24, { 1.0, 0.86, 0.5, 1.0 } },
      flags = 4,
      label = "#",
    },
    PlayerList{ x = 580, y = 300 },
    SetStyle(menu_style.button),
    -- Return clicks the default button.
    SpriteButton{
      name = "ok", x = 160, y = 440, w = 140, label = "#OK", default = true,
      command = Accept,
    },
    SpriteButton{
      name = "back", x = 310, y = 440, w = 140, label = "#Back",
      command = function() sample.CloseLayer("players") end,
    },
    ClearStyle(),
  },
}

sample.playerList.onChosen = function()
  PlayerChanged()
  ShowCurrent()
end
sample.playerList.Fill("players")
ShowCurrent()
if sample.note then sample.note("players shown: " .. CurrentName()) end
