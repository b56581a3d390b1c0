-- One screen with the board node; the level is dealt on it once.
MakeScene{
  name = "deal",
  Window2D{
    name = "dealwindow",
    x = 0, y = 0, w = 800, h = 600,
    Sprite{ name = "board" },
  },
}

if IsEnabled("benchdeal") then
  local playable, why = r3.RegisterLevel("levels/deal.xml")
  if not playable then
    print("deal: the level cannot be played: " .. tostring(why))
  else
    r3.RegisterBoard(scene.GetNode("deal", "board"))
    local start = platform.GetTime()
    r3.InitGame{ centerx = 400, centery = 300 }
    print("deal: " .. (platform.GetTime() - start) .. " ms")
  end
end
