-- Scripts that try to crash, hang or grow the game, one case a run, chosen
-- with options=<case>=1. Each opens the room and works in it from a timer;
-- the game then ends by itself.
hadex.SetDisplay(320, 240, false)

local cases = {}

-- Sprites nested ever deeper: the tree refuses to grow past its depth, the
-- frames draw and the deepest sprite still measures its place.
function cases.deep_tree(tick)
  if tick == 1 then
    local prev, levels = scene.GetNode("room", "window"), 0
    for i = 1, 30000 do
      local sprite = scene.CreateNode("Sprite", { x = 1 })
      local ok, why = pcall(prev.AddChild, sprite)
      if not ok then
        print("deep: refused after " .. levels .. " levels: " .. string.gsub(why, "\n.*", ""))
        break
      end
      prev, levels = sprite, levels + 1
    end
    deepest, depth = prev, levels
  elseif tick == 5 then
    local at = deepest.GetAbsPosition()
    print("deep: drawn, the deepest at " .. at.x .. "," .. at.y .. " of " .. depth)
    return false
  end
  return true
end

-- An error with no place and a new text every tick (a failing timer ends,
-- so each tick starts one that fails).
function cases.error_storm(tick)
  if tick == 300 then return false end
  hadex.StartTimer(0, function() error("storm " .. tick, 0) end)
  return true
end

local case
for name in pairs(cases) do
  if IsEnabled(name) then case = cases[name] end
end

hadex.StartTimer(10, function(id, sinceLast, sinceStart, count)
  if case and case(count) then return true end
  PopModal()
  return false
end)
DoModal("scenes/room.lua")
print("hostile: the game ends")
platform.Exit(0)
