-- The sample game's main loop script, queued at start-up and run on the
-- first tick: a timer that notes every second, and a callback table that
-- notes the keys pressed (Escape leaves the game).
sample.note("main loop")

sample.seconds = 0
sample.timer = hadex.StartTimer(1000, function(id, sinceLast, sinceStart, count)
  sample.seconds = count
  sample.note("timer " .. count)
  return true
end)

sample.input = {
  onkeydown = function(key, shift, ctrl, alt)
    sample.note("key " .. key)
    if key == platform.KEYS.kEscape then
      platform.Exit(0)
    end
  end,
}
hadex.RegisterCallbackTable(sample.input)
