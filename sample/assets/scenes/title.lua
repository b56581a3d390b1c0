-- The sample game's title layer: a scene file, run into a new modal layer.
-- It names the layer, shows it through one 2-D window over the whole
-- 800 x 600 display, and closes it after a short while, handing "play" to
-- the script that opened it.
MakeScene{
  name = "title",
  pause = false,
  Window2D{
    name = "titlewindow",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0.12, 0.2, 0.38, 1 },
  },
}

if sample then sample.note("title shown") end

if hadex and hadex.StartTimer then
  hadex.StartTimer(1500, function()
    __gModalReturn = "play"
    PopModal("title")
    return false
  end)
end
