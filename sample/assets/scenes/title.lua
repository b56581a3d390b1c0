-- The sample game's title layer: the game's name over a menu of buttons.
-- "Hidden-object room" and "Match-three board" open their scenes over the
-- menu (disabled while the game holds no such scene), "Garden" closes the
-- title and hands "play" to the main loop, which goes on to the garden,
-- "Options" opens the options panel, "Quit" leaves the game, and "Players"
-- opens the players panel (disabled while the game holds none), where a
-- name typed makes the current player.
-- Below the menu a label follows the player's run count.
dofile("scripts/menu/menu_style.lua")

MakeScene{
  name = "title",
  pause = false,
  Window2D{
    name = "titlewindow",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0.12, 0.2, 0.38, 1 },
    SpriteText{
      name = "gamename",
      x = 400, y = 80, w = 700, h = 90,
      font = { "", 72, { 1.0, 0.86, 0.5, 1.0 } },
      shadow = { { 0, 0, 0, 0.6 }, 3, 3 },
      flags = 1,
      label = "#Qev",
    },
    SpriteText{
      name = "subtitle",
      x = 400, y = 150, w = 700, h = 40,
      font = { "", 28, { 0.85, 0.9, 1.0, 1.0 } },
      flags = 1,
      label = "#A sample game",
    },
    UISprite{
      name = "menupanel",
      x = 400, y = 390, w = 380, h = 400,
      image = menu_style.panel.image, dosplit9 = true, split9 = menu_style.panel.split9,
    },
    SetStyle(menu_style.button),
    SpriteButton{
      name = "hogroom", x = 400, y = 235, label = "#Hidden-object room",
      disabled = not menu_style.HasScene("scenes/hog_room.lua"),
      -- As the H key does: one room at a time.
      command = function() sample.ShowHogRoom() end,
    },
    SpriteButton{
      name = "match3", x = 400, y = 295, label = "#Match-three board",
      disabled = not menu_style.HasScene("scenes/match3.lua"),
      command = function() menu_style.OpenScene("scenes/match3.lua", "The match-three board") end,
    },
    SpriteButton{
      name = "garden", x = 400, y = 355, label = "#Garden",
      command = function()
        -- The title's own keys go with it.
        if sample.match3 and sample.match3.TitleMayClose and not sample.match3.TitleMayClose() then return end
        __gModalReturn = "play"
        sample.CloseLayer("title")
      end,
    },
    SpriteButton{
      name = "options", x = 400, y = 415, label = "#Options",
      command = function()
        if sample then sample.note("menu options") end
        sample.OpenScreen("scenes/options.lua", "The options")
        if sample then sample.note("options closed") end
      end,
    },
    SpriteButton{
      name = "quit", x = 400, y = 475, label = "#Quit",
      command = function()
        if sample then sample.note("menu quit") end
        platform.Exit(0)
      end,
    },
    SpriteButton{
      name = "players", x = 400, y = 535, label = "#Players",
      disabled = not menu_style.HasScene("scenes/players.lua"),
      command = function()
        if not menu_style.HasScene("scenes/players.lua") then return end
        if sample then sample.note("menu players") end
        sample.OpenScreen("scenes/players.lua", "The players")
        if sample then sample.note("players closed") end
      end,
    },
    ClearStyle(),
    SpriteText{
      name = "runslabel",
      x = 390, y = 572, w = 200, h = 30,
      font = { "", 20, { 0.85, 0.9, 1.0, 1.0 } },
      flags = 2 + 4,
      label = "#Runs so far:",
    },
    SpriteText{
      name = "runs",
      x = 400, y = 572, w = 200, h = 30,
      font = { "", 20, { 1.0, 0.86, 0.5, 1.0 } },
      flags = 4,
      monitor = "demo.runs",
      delay = 250,
    },
  },
}

if sample then sample.note("title shown") end

-- The M key opens the match-three board over the title.
value.RunScript("scripts/match3_entry.lua")
