-- The creature of the garden: a beetle that walks the garden's paths
-- (zones/garden.lua). Clicking a stepping stone sends it there along the
-- shortest way, straight and curved, turning to face where it goes. The
-- key D shows and hides the paths (the zones' debug drawing).
zone.InitializeZones("zones/garden.lua")

local stops = { "gate", "bench", "pond", "tree", "hill", "well" }
local window = scene.GetNode("garden", "gardenwindow")

local stones = {}
for i, name in ipairs(stops) do
  local place = zone.FindPointByName("garden", name).GetPosition()
  table.insert(stones, Sprite{ name = "stone_" .. name, image = "images/stone.png", x = place.x, y = place.y + 8,
                               layer = 4, hittestself = true })
end
scene.RunTable(window, stones)

scene.RunTable(window, {
  PathingNode2D{
    name = "creature",
    zone = "garden", point = "gate",
    velocity = 0.25, turning = 0.3,
    rotatefacing = true, facing = 0,
    layer = 5,
    Sprite{ name = "creaturebody", image = "images/creature.png" },
    ondestination = function(node, point)
      if sample then sample.note("creature at " .. point.name) end
    end,
  },
})

local creature = scene.GetNode("garden", "creature")
for i, name in ipairs(stops) do
  local stone = scene.GetNode("garden", "stone_" .. name)
  local target = name
  if stone and creature then
    stone.AddInputListener(function(node, code)
      if code == scene.SCENE_EVENT.kMouseClick then
        if sample then sample.note("creature sent to " .. target) end
        creature.TravelTo(zone.FindPointByName("garden", target))
      end
    end)
  end
end

-- D (either case, without Ctrl or Alt, and not while a text box takes the
-- keys) switches the paths' drawing on and off, on its press. The engine
-- draws the paths over the whole game: they belong to the garden, so they
-- go off as another screen comes over it (the room, the pause screen,
-- Escape's question) or it closes, and come back, if D had them on, when
-- the garden is on top again. The main loop drops the keys and the paths
-- when the garden closes (sample.gardenKeys).
local pathsShown = false
sample.onScreenLeft.gardenPaths = function() zone.EnableDebug(false) end
sample.onScreenShown.gardenPaths = function()
  zone.EnableDebug(pathsShown and sample.TopLayer() == "garden")
end
if sample.gardenKeys then hadex.UnregisterCallbackTable(sample.gardenKeys) end
sample.gardenKeys = {
  onkeydown = function(key, shift, ctrl, alt)
    if (key == 68 or key == 100) and sample.KeyPressed() and not sample.KeyInSameInstant() and
        sample.HotKey(ctrl, alt) and sample.KeyLayer() == "garden" then
      pathsShown = not pathsShown
      zone.EnableDebug(pathsShown)
      if sample then sample.note("paths " .. (pathsShown and "shown" or "hidden")) end
    end
  end,
}
hadex.RegisterCallbackTable(sample.gardenKeys)
