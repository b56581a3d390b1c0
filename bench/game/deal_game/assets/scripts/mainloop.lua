-- The deal benchmark's game (bench/game/match_three_deal_bench.cpp): the
-- level "levels/deal.xml", whose board the benchmark writes, is dealt once
-- on the board node of a screen ("benchdeal" = 1 on the command line; 0
-- opens the screen without dealing, for what the game holds without a
-- board); the screen shows for half a second of the game's clock, and the
-- game prints how long the deal took and ends.
hadex.SetDisplay(800, 600, false)
hadex.StartTimer(500, function()
  PopModal()
  return false
end)
DoModal("scenes/deal.lua")
platform.Exit(0)
