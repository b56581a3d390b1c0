-- The sample game's title layer: a scene file, run into a new modal layer.
-- It names the layer and closes it after a short while, handing "play" to
-- the script that opened it.
MakeScene{
  name = "title",
  pause = false,
}

if sample then sample.note("title shown") end

if hadex and hadex.StartTimer then
  hadex.StartTimer(1500, function()
    __gModalReturn = "play"
    PopModal("title")
    return false
  end)
end
