-- The hidden-object room's progress: a bar gauge at the top of the room that
-- fills as the objects to find are found. The room's window declares the
-- gauge (HogProgressGauge), and once the level is set up the room hands it
-- its objects (sample.hogProgress.Attach): the gauge starts at the share
-- already found and glides on at every find. Each time it comes to rest it
-- notes its value ("hog progress 0.4").
sample.hogProgress = {}
local progress = sample.hogProgress

-- How long the gauge takes to glide to a new value, in milliseconds.
progress.glide = 250

function HogProgressGauge()
  return BarGauge{
    name = "hogprogress",
    x = 400, y = 26, w = 320, h = 22,
    layer = 10,
    image = "images/ui_gauge_frame.png", split9 = { 7, 7, 7, 7 },
    margin = 5,
    meter = { image = "images/ui_gauge_meter.png", split9 = { 4, 4, 4, 4 } },
    interpfunc = "easeinoutcubic",
    ongaugecomplete = function(gauge)
      sample.note(string.format("hog progress %.1f", gauge.GetPos()))
    end,
  }
end

-- Joins the gauge to the level: `save` is the level's save table, whose
-- "num_found" counts the finds before each "OnObjectFound".
function progress.Attach(save)
  local gauge = scene.GetNode("hog_room", "hogprogress")
  if not gauge then return end
  local states = hoggame.OBJECT_STATE
  local total = table.getn(hoggame.GetObjects(states.kHidden + states.kFound))
  local function Share()
    if total == 0 then return 0 end
    return (save.num_found or 0) / total
  end
  gauge.SetPos(Share(), 0)
  -- The game drops its callback tables when the room shuts the level down.
  hoggame.RegisterCallbackTable{
    OnObjectFound = function() gauge.SetPos(Share(), progress.glide) end,
  }
end
