-- Dialogs and splash screens that the engine opens for the game. Each runs
-- as the window script's thread; when it ends, ReportEngineDialog hands the
-- game its request number and the answer (the name of the closing button,
-- or nil).

function RunEngineDialog(name, request)
  return function()
    local answer = DoModal(name)
    ReportEngineDialog(request, answer)
  end
end

function RunEngineSplash(image, duration, request)
  return function()
    DisplaySplash("", image, duration)
    ReportEngineDialog(request, nil)
  end
end
