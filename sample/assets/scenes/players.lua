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

local function CurrentName()
  if state and state.GetCurrentUser and state.GetCurrentUser() >= 0 then return state.GetCurrentUserName() end
  return ""
end

local function ShowCurrent()
  local label = scene and scene.GetNode("players", "currentname")
  if label then label.SetText(Literal(CurrentName())) end
end

-- Makes the typed name the current user: an existing user of that name is
-- chosen, else a new one is made.
-- A change of player clears the game's values: the sample's own value files
-- are read again, for the new player.
local function ReloadValues()
  if value and value.LoadValueFile then
    value.LoadValueFile("scripts/game/values_demo.lua")
    if sample.menuValuesLoaded then value.LoadValueFile("scripts/menu/menu_values.lua") end
  end
end

local function Accept()
  local box = scene and scene.GetNode("players", "namebox")
  if not box or not state then return end
  local name = string.gsub(box.GetText(), "^%s*(.-)%s*$", "%1")
  if name == "" then return end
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
  if not chosen then state.CreateNewUser(name) end
  ReloadValues()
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
    SpriteTextEdit{
      name = "namebox",
      x = 230, y = 268, w = 300, h = 36,
      bgcolor = { 1, 1, 1, 1 },
      border = { { 0.2, 0.25, 0.4, 1 }, 2 },
      font = { "", 24, { 0.1, 0.1, 0.25, 1 } },
      cursorcolor = { 0.1, 0.1, 0.25, 1 },
      highlightcolor = { 0.3, 0.5, 0.9, 0.35 },
      multiline = false,
      length = 16,
      focus = true,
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
      command = function() PopModal("players") end,
    },
    ClearStyle(),
  },
}

sample.playerList.onChosen = function()
  ReloadValues()
  ShowCurrent()
end
sample.playerList.Fill("players")
ShowCurrent()
if sample.note then sample.note("players shown: " .. CurrentName()) end
