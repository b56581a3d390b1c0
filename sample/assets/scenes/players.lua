-- The players panel, opened from the title menu: the users of the state
-- package in a list (sample.playerList, scripts/menu/player_list.lua); a
-- click on one makes that user the current one, kept in the preferences
-- across runs. "New player" adds a player with the next free number as
-- name, who becomes the current one.
dofile("scripts/menu/menu_style.lua")
dofile("scripts/menu/player_list.lua")

sample = sample or {}

local function CurrentName()
  if state and state.GetCurrentUser and state.GetCurrentUser() >= 0 then return state.GetCurrentUserName() end
  return ""
end

-- A change of player clears the game's values: the sample's own value files
-- are read again, for the new player.
local function ReloadValues()
  if value and value.LoadValueFile then
    value.LoadValueFile("scripts/game/values_demo.lua")
    if sample.menuValuesLoaded then value.LoadValueFile("scripts/menu/menu_values.lua") end
  end
end

local function NewPlayer()
  local number = state.GetNumUsers() + 1
  while state.IsNameInUse("Player " .. number) do number = number + 1 end
  state.CreateNewUser("Player " .. number)
  ReloadValues()
  if sample.note then sample.note("player " .. CurrentName()) end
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
    PlayerList{ x = 580, y = 300 },
    SetStyle(menu_style.button),
    SpriteButton{
      name = "newplayer", x = 230, y = 300, w = 240, label = "#New player",
      command = NewPlayer,
    },
    SpriteButton{
      name = "back", x = 310, y = 440, w = 140, label = "#Back",
      command = function() PopModal("players") end,
    },
    ClearStyle(),
  },
}

sample.playerList.onChosen = ReloadValues
sample.playerList.Fill("players")
if sample.note then sample.note("players shown: " .. CurrentName()) end
