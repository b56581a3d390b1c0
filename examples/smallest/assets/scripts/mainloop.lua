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

-- DoModal answers the screen's value once it closes (one value, nil when
-- the screen left none), and no value at all when it cannot be shown.
local function Count(...) return arg.n end

print("smallest: the screen opens")
-- The engine has already named why the screen cannot be shown (its file,
-- its line): the game ends without saying it again.
if Count(DoModal("scenes/hello.lua")) > 0 then print("smallest: the screen closed") end
platform.Exit(0)
