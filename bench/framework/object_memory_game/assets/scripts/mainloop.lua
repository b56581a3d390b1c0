-- The memory benchmark's game (bench/framework/object_memory_bench.cpp): one
-- screen of "benchcount" objects of the kind "benchkind" (engine settings
-- given on the command line), shown for two seconds of the game's clock
-- while their scripts, animations and particles run; then the game ends.
hadex.SetDisplay(800, 600, false)
hadex.StartTimer(2000, function()
  PopModal()
  return false
end)
DoModal("scenes/objects.lua")
platform.Exit(0)
