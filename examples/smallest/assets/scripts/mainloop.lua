-- The main loop script: queued at start-up and run by the first command
-- thread. It opens the display and shows the game's one screen; DoModal
-- waits until the screen closes. Here a timer closes it after three
-- seconds, and the game ends (a real game waits for the player instead).
hadex.SetDisplay(640, 480, false)

hadex.StartTimer(1000, function(id, sinceLast, sinceStart, count)
  print("smallest: second " .. count)
  if count == 3 then PopModal() end
  return count < 3
end)

print("smallest: the screen opens")
local result, why = DoModal("scenes/hello.lua")
-- The engine has already named why the screen cannot be shown (its file,
-- its line): the game ends without saying it again.
if why then error("scenes/hello.lua cannot be shown") end
print("smallest: the screen closed")
platform.Exit(0)
