-- The main loop script: queued at start-up and run by the first command
-- thread. It opens the display and shows the game's one screen; DoModal
-- waits until the screen closes. Here a timer closes it after three
-- seconds, and the game ends (a real game waits for the player instead).
hadex.SetDisplay(640, 480, false)

-- Values are kept per player: the first run makes one (the engine then
-- declares the values of scripts/game/values.lua again, for that player).
if state.GetNumUsers() == 0 then state.CreateNewUser("player") end
-- Counts this run and saves the count at once.
print("smallest: run " .. value.AddToValue("game.runs", 1, true))

hadex.StartTimer(1000, function(id, sinceLast, sinceStart, count)
  print("smallest: second " .. count)
  if count == 3 then PopModal() end
  return count < 3
end)

print("smallest: the screen opens")
local result, why = DoModal("scenes/hello.lua")
-- The engine has already named why the screen cannot be shown (its file,
-- its line): the game ends without saying it again.
if not why then print("smallest: the screen closed") end
platform.Exit(0)
