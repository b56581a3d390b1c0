-- The splash screen that the engine shows for the game. It runs as the
-- window script's thread; when it ends, ReportEngineSplash hands the game
-- its request number.

function RunEngineSplash(image, duration, request)
  return function()
    DisplaySplash("", image, duration)
    ReportEngineSplash(request, nil)
  end
end
