-- Runs in the own script of every object to find. "Shimmer" is a thread
-- that makes the object blink a few times, as a hint.
function Shimmer(times)
  local self = GetSelf()
  for i = 1, (times or 3) do
    self.SetVisible(false)
    SetDelay(120)
    Yield()
    self.SetVisible(true)
    SetDelay(180)
    Yield()
  end
end
