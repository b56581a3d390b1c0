-- The players of the game (the users of the "state" package) in a slide
-- list: four rows at a time, with arrows above and below that step through
-- a longer list (held, they repeat). The current player's row is lit; a
-- click on a row makes that player the current one.
--
-- A scene declares the list with PlayerList{ x = .., y = .. } inside its
-- window, then fills it with sample.playerList.Fill(scene name) once the
-- scene exists, and again whenever players come or go; the scene's
-- sample.playerList.onChosen, when set, runs after a row made its player
-- the current one.
dofile("scripts/menu/menu_style.lua")

sample.playerList = {}
local players = sample.playerList

players.rows = 4
players.spacing = 54

-- The list with its arrows, in a panel centred at (x, y).
function PlayerList(at)
  local height = players.rows * players.spacing
  return UISprite{
    name = "playerpanel",
    x = at.x, y = at.y, w = 340, h = height + 110,
    image = menu_style.panel.image, dosplit9 = true, split9 = menu_style.panel.split9,
    SpriteButton{
      name = "playersup", x = 0, y = -height / 2 - 30, w = 120, h = 34, label = "#Up",
      dosplit9 = true, split9 = { 12, 12, 12, 12 }, opacity = 0, flags = 5,
      font = { "", 18, { 1, 1, 1, 1 } },
      StateBlock{ { state = "default", image = "images/ui_button.png" },
                  { state = "over", image = "images/ui_button_over.png" },
                  { state = "down", image = "images/ui_button_down.png" } },
    },
    SlideList{
      name = "playerlist",
      x = 0, y = 0, w = 320, h = height,
      horizontal = false, spacing = players.spacing, numvisible = players.rows,
      time = 200, func = "easeinoutcubic", clip = true,
      back_button = "playersup", forward_button = "playersdown",
      tick_start = 400, tick_interval = 150,
    },
    SpriteButton{
      name = "playersdown", x = 0, y = height / 2 + 30, w = 120, h = 34, label = "#Down",
      dosplit9 = true, split9 = { 12, 12, 12, 12 }, opacity = 0, flags = 5,
      font = { "", 18, { 1, 1, 1, 1 } },
      StateBlock{ { state = "default", image = "images/ui_button.png" },
                  { state = "over", image = "images/ui_button_over.png" },
                  { state = "down", image = "images/ui_button_down.png" } },
    },
  }
end

-- A name as a label shows it: as typed, never read as markup.
local function Literal(text)
  return (string.gsub(text, "([<\\])", "\\%1"))
end

-- Lights the current player's row and no other.
function players.Mark(list)
  local current = "player_" .. (state.GetCurrentUserName() or "")
  for i, row in ipairs(list.GetChildren()) do
    row.SetToggled(state.GetCurrentUser() >= 0 and row.GetName() == current)
  end
end

-- Rows for every player, in the order the state package keeps them. The
-- list's rows sit below its top edge, one slot each.
function players.Fill(sceneName)
  local list = scene.GetNode(sceneName, "playerlist")
  if not list then return end
  list.RemoveAllChildren()
  local rows = {}
  for index = 0, state.GetNumUsers() - 1 do
    local user = index
    local name = state.GetUserName(user)
    table.insert(rows, SpriteButton{
      name = "player_" .. name,
      w = 300, h = 46, dosplit9 = true, split9 = { 12, 12, 12, 12 },
      -- The list places each row's top-left corner at its slot.
      center = { 150, -4 },
      opacity = 0, type = 1, flags = 5,
      font = { "", 22, { 1, 1, 1, 1 } }, shadow = { { 0, 0, 0, 0.6 }, 1, 1 },
      -- A name never runs out of its row.
      clip = true,
      label = "#" .. Literal(name),
      StateBlock{
        { state = "default", image = "images/ui_button.png" },
        { state = "over", image = "images/ui_button_over.png" },
        { state = "down", image = "images/ui_button_down.png", texty = 1 },
        { state = "on", image = "images/ui_button_on.png" },
        { state = "on_over", image = "images/ui_button_on.png" },
      },
      command = function()
        state.SetCurrentUser(user)
        if players.onChosen then players.onChosen() end
        sample.note("player " .. state.GetCurrentUserName())
        players.Mark(list)
      end,
    })
  end
  scene.RunTable(list, rows)
  players.Mark(list)
  list.RepositionSprites()
  list.ScrollToIndex(state.GetCurrentUser() - players.rows + 1)
end
