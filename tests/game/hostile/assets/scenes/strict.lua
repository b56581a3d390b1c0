-- A scene opened while the game's globals are strict; it closes itself.
MakeScene{
  name = "strict",
  Window2D{ name = "strictwindow", x = 0, y = 0, w = 320, h = 240 },
}
print("strict: a scene opened")
hadex.StartTimer(20, function() PopModal() return false end)
