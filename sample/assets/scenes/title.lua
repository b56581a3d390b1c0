-- The sample game's title layer: a scene file, run into a new modal layer.
-- It names the layer, shows the game's name through one 2-D window over
-- the whole 800 x 600 display, and closes it after a short while, handing
-- "play" to the script that opened it.
MakeScene{
  name = "title",
  pause = false,
  Window2D{
    name = "titlewindow",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0.12, 0.2, 0.38, 1 },
    SpriteText{
      name = "gamename",
      x = 400, y = 260, w = 700, h = 90,
      font = { "", 72, { 1.0, 0.86, 0.5, 1.0 } },
      shadow = { { 0, 0, 0, 0.6 }, 3, 3 },
      flags = 1,
      label = "#Qev",
    },
    SpriteText{
      name = "subtitle",
      x = 400, y = 340, w = 700, h = 40,
      font = { "", 28, { 0.85, 0.9, 1.0, 1.0 } },
      flags = 1,
      label = "#A sample game",
    },
  },
}

if sample then sample.note("title shown") end

-- The M key opens the match-three board over the title.
value.RunScript("scripts/match3_entry.lua")

if hadex and hadex.StartTimer then
  hadex.StartTimer(1500, function()
    -- The title waits while the hidden-object room is open over it.
    if sample and sample.hogRoomOpen then return true end
    if sample.match3 and not sample.match3.TitleMayClose() then return true end
    __gModalReturn = "play"
    PopModal("title")
    return false
  end)
end
