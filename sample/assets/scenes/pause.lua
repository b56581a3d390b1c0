-- The pause screen: the game dimmed under a panel saying it is paused. A
-- click on "Resume" clears the pause flag (so that the next loss of the
-- focus pauses again) and closes the layer. The panel takes the keys while
-- the screen is up.
dofile("scripts/menu/menu_style.lua")

MakeScene{
  name = "pause",
  Window2D{
    name = "pausewindow",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0.02, 0.02, 0.08, 0.7 },
    UISprite{
      name = "pausepanel",
      x = 400, y = 300, w = 360, h = 220,
      image = menu_style.panel.image, dosplit9 = true, split9 = menu_style.panel.split9,
    },
    SpriteText{
      name = "pausetitle",
      x = 400, y = 250, w = 320, h = 60,
      font = { "", 48, { 1.0, 0.86, 0.5, 1.0 } },
      shadow = { { 0, 0, 0, 0.6 }, 2, 2 },
      flags = 5,
      label = "#Paused",
    },
    SetStyle(menu_style.button),
    SpriteButton{
      name = "resume", x = 400, y = 340, label = "#Resume",
      -- From the click on, the game's keys are the screen's under the pause
      -- (sample.KeyLayer), though the pause's layers go only with the next
      -- commands.
      onclick = function()
        if sample and sample.pauseLayer then
          sample.pauseLeft = { layer = sample.pauseLayer, over = sample.pausedOver }
        end
      end,
      command = function()
        if sample and sample.Unpause then
          sample.Unpause("resumed")
        else
          pause.SetPaused(false)
        end
        PopModal("pause")
      end,
    },
    ClearStyle(),
  },
}

-- The keys come to the pause screen: a text box under it (the players
-- panel's name box) takes nothing typed until the game goes on
-- (scripts/pause.lua gives it the keys back then).
local panel = scene.GetNode("pause", "pausepanel")
if panel and panel.GetFocus then panel.GetFocus() end

if sample then sample.note("pause shown") end
