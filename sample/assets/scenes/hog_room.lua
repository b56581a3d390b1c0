-- The sample game's hidden-object room: a painted study with twelve objects,
-- of which the level hides five; their names are listed at the bottom. A
-- click on a listed object finds it: it flies to its name and fades, and its
-- name goes out. A click on anything else in the room is a miss. When all
-- five are found the room says well done, closes and the game returns to
-- the layer below. "Back to the title" (or Escape's dialog) leaves at any
-- time. Space makes an object still to find shimmer, as often as the
-- player's hint choice in Options allows (the corner says how).
--
-- Progress is kept in the player's values after every find: leaving the
-- room (or the game) half-way and coming back restores the same objects,
-- the found ones gone. A gauge at the top fills as the objects are found.
dofile("scripts/game/hog_progress.lua")
dofile("scripts/menu/menu_style.lua")
-- TRANSFORM_TYPE and INTERP_TYPE, which name the found objects' flight.
package.load("transform")

MakeScene{
  name = "hog_room",
  pause = false,
  Window2D{
    name = "hogwindow",
    x = 0, y = 0, w = 800, h = 600,
    Sprite{ name = "room", image = "images/hog_room.png", x = 400, y = 300, layer = -10 },
    Sprite{ name = "objects" },
    ParticleNode2D{ name = "findsparks", layer = 20 },
    SpriteText{ name = "item1", x = 80, y = 566, w = 150, h = 36, font = { "", 24, { 1, 0.9, 0.65, 1 } }, flags = 5 },
    SpriteText{ name = "item2", x = 240, y = 566, w = 150, h = 36, font = { "", 24, { 1, 0.9, 0.65, 1 } }, flags = 5 },
    SpriteText{ name = "item3", x = 400, y = 566, w = 150, h = 36, font = { "", 24, { 1, 0.9, 0.65, 1 } }, flags = 5 },
    SpriteText{ name = "item4", x = 560, y = 566, w = 150, h = 36, font = { "", 24, { 1, 0.9, 0.65, 1 } }, flags = 5 },
    SpriteText{ name = "item5", x = 720, y = 566, w = 150, h = 36, font = { "", 24, { 1, 0.9, 0.65, 1 } }, flags = 5 },
    HogProgressGauge(),
    SetStyle(menu_style.button),
    SpriteButton{
      name = "backtotitle", x = 105, y = 20, w = 190, h = 32, label = "#Back to the title",
      layer = 30,
      command = function() sample.BackToTitle() end,
    },
    ClearStyle(),
    -- How often Space gives a hint, on one line between the gauge and the
    -- window's edge, whatever the choice.
    SpriteText{ name = "hintkey", x = 678, y = 20, w = 224, h = 28, layer = 30,
                font = { "", 18, { 1, 0.95, 0.8, 1 } }, shadow = { { 0, 0, 0, 0.7 }, 1, 1 }, flags = 5 },
    SpriteText{ name = "welldone", x = 400, y = 280, w = 700, h = 110, layer = 40, visible = false,
                font = { "", 72, { 1.0, 0.86, 0.5, 1.0 } }, shadow = { { 0, 0, 0, 0.8 }, 4, 4 }, flags = 5,
                label = "#Well done!" },
  },
}

local room = {}
sample.hogRoom = room

-- The twelve objects, each with the name shown in the list and its place.
room.objects = {
  { name = "apple", label = "Apple", x = 340, y = 292 },
  { name = "cup", label = "Cup", x = 430, y = 292 },
  { name = "candle", label = "Candle", x = 520, y = 292 },
  { name = "clock", label = "Clock", x = 410, y = 150 },
  { name = "bell", label = "Bell", x = 120, y = 52 },
  { name = "feather", label = "Feather", x = 700, y = 330 },
  { name = "book", label = "Book", x = 90, y = 450 },
  { name = "ball", label = "Ball", x = 300, y = 470 },
  { name = "key", label = "Key", x = 420, y = 470 },
  { name = "mushroom", label = "Mushroom", x = 540, y = 470 },
  { name = "hat", label = "Hat", x = 640, y = 460 },
  { name = "bottle", label = "Bottle", x = 740, y = 450 },
}
room.labels = {}
for i, object in ipairs(room.objects) do room.labels[object.name] = object.label end

-- Sound hook: the framework's "sound" package plays these once it is part
-- of the engine; until then the room is silent.
function room.PlaySound(name)
  if sound and sound.PlaySFX then sound.PlaySFX(name, false) end
end

-- The player whose values keep the progress.
if state.GetNumUsers() == 0 then
  state.CreateNewUser("player")
elseif state.GetCurrentUser() < 0 then
  state.SetCurrentUser(0)
end

function room.Persist()
  value.SetTable("hog.room_progress", room.save, true)
end

-- The level: every object takes part, five are hidden and the others are
-- shown as distractors.
local declarations = {}
for i, object in ipairs(room.objects) do
  table.insert(declarations, HOGObject{
    name = object.name,
    image = "images/hog/" .. object.name .. ".png",
    x = object.x, y = object.y,
    object_type = hoggame.OBJECT_STATE.kHidden,
  })
end

local container = scene.GetNode("hog_room", "objects")
hoggame.Shutdown()
hoggame.SetObjectContainer(container)
hoggame.InitLevel{ num_hidden = 5, num_distractors = 1 }
hoggame.InitScene(declarations)

local saved = value.GetTable("hog.room_progress")
local usage = value.GetTable("hog.room_usage")
if type(usage) ~= "table" then usage = {} end
if type(saved) == "table" and type(saved.objects) == "table" then
  room.save = hoggame.InitObjects(saved, usage)
  sample.note("hog room restored, " .. (room.save.num_found or 0) .. " found")
else
  room.save = hoggame.InitObjects(nil, usage)
  value.SetTable("hog.room_usage", usage, true)
  sample.note("hog room new level")
end
room.Persist()

-- The list: the objects to find in the order they were chosen, found ones
-- already struck from it.
local listed = hoggame.GetObjects(hoggame.OBJECT_STATE.kHidden + hoggame.OBJECT_STATE.kFound)
table.sort(listed, function(a, b)
  return room.save.objects[a.GetName()][2] < room.save.objects[b.GetName()][2]
end)
room.slots = {}
for i, object in ipairs(listed) do
  local text = scene.GetNode("hog_room", "item" .. i)
  if text then
    room.slots[object.GetName()] = text
    if object.GetObjectState() ~= hoggame.OBJECT_STATE.kFound then
      text.SetText(room.labels[object.GetName()] or object.GetName())
    end
  end
end
local names = {}
for i, object in ipairs(hoggame.GetObjects(hoggame.OBJECT_STATE.kHidden, hoggame.SORT_OPTIONS.kNone)) do
  table.insert(names, object.GetName())
end
table.sort(names)
sample.note("hog room to find: " .. table.concat(names, " "))

-- The flights of found objects under way: each timer's id. They end with
-- the room: what they touch goes with its layer.
room.flights = {}

-- A found object flies to its name in the list and fades; then the name
-- goes out.
function room.FlyToList(object)
  local slot = room.slots[object.GetName()]
  local from = object.GetPosition()
  local to = slot and slot.GetPosition() or { x = 400, y = 566 }
  -- A track moves it over the flight; a number alone (x = ...) would hold
  -- the whole shift from the first frame, a jump rather than a flight.
  object.AddSceneEffect(effect.CreateEffect("SceneTransform", {
    time = 600,
    { TRANSFORM_TYPE.kTranslate, 0, 1, to.x - from.x, to.y - from.y, 0,
      interp = { INTERP_TYPE.kLinear } },
  }))
  object.AddSceneEffect(effect.CreateEffect("SceneFade", { init = 1, range = -1, time = 600 }))
  local flight
  flight = hadex.StartTimer(650, function()
    room.flights[flight] = nil
    object.SetVisible(false)
    if slot then slot.SetText("") end
    return false
  end)
  room.flights[flight] = true
end

room.events = {
  OnObjectFound = function(object)
    sample.note("hog found " .. object.GetName())
    room.PlaySound("sounds/hog_find.ogg")
    room.FlyToList(object)
    -- Sparks fly where the object was found.
    local sparks = scene.GetNode("hog_room", "findsparks")
    if sparks then
      local at = object.GetPosition()
      sparks.SetPosition(at.x, at.y)
      sparks.AddParticleSystem{ name = "sparks", file = "fx/sparks.lua", vars = { burst = 40 } }
    end
    hoggame.Save()
  end,
  OnMisclick = function(object)
    sample.note("hog miss " .. (object and object.GetName() or "nothing"))
    room.PlaySound("sounds/hog_miss.ogg")
  end,
  OnSaveHOG = function()
    room.Persist()
  end,
  OnAllObjectsFound = function()
    sample.note("hog room complete")
    -- The next visit is a new level.
    value.SetTable("hog.room_progress", {}, true)
    -- Well done, said for a moment, then back to the layer below (once
    -- Escape's dialog, when open, is answered).
    local done = scene.GetNode("hog_room", "welldone")
    if done then done.SetVisible(true) end
    sample.note("hog room well done")
    hadex.StartTimer(2000, function()
      sample.WhenNoDialog(function() room.Close("found") end)
      return false
    end)
  end,
}

-- Closes the room (at its end, or when the player leaves it); the layer that
-- opened it gets `result`.
function room.Close(result)
  if room.closed then return end
  room.closed = true
  for flight in pairs(room.flights) do hadex.EndTimer(flight) end
  room.flights = {}
  hadex.UnregisterCallbackTable(room.input)
  hoggame.Shutdown()
  sample.hogRoomOpen = false
  sample.hogRoomShown = false
  sample.note("hog room closed: " .. tostring(result))
  __gModalReturn = result
  sample.CloseLayer("hog_room")
end
hoggame.RegisterCallbackTable(room.events)
sample.hogProgress.Attach(room.save)

-- A click on the room itself (not on an object) is a miss as well, but not
-- the second click of a double click whose first one opened the room (on
-- the title's button where the room now shows its wall): that press is left
-- unanswered (sample.PressUnanswered).
local backdrop = scene.GetNode("hog_room", "room")
if backdrop then
  backdrop.SetHitTest(true, false)
  backdrop.AddInputListener(function(node, code)
    if code == scene.SCENE_EVENT.kMouseClick and not sample.PressUnanswered() then
      hoggame.OnObjectClicked(nil)
    end
  end)
end

-- The space bar makes one of the objects still to find shimmer (the
-- effect script every object to find carries), as a hint: every time when
-- the player chose "often" in Options, once in a while for "rarely"
-- (room.rareHintWait ms apart), never for "never".
room.rareHintWait = 30000
room.hints = value.GetString("options.hints")
if room.hints ~= "rarely" and room.hints ~= "never" then room.hints = "often" end
local hintTexts = { often = "Space: a hint", rarely = "Space: a hint (now and then)", never = "Hints are off" }
local hintKey = scene.GetNode("hog_room", "hintkey")
if hintKey then hintKey.SetText(hintTexts[room.hints]) end
room.lastHint = nil

function room.Hint()
  if room.hints == "never" then
    sample.note("hog hint off")
    return
  end
  local now = platform.GetTime and platform.GetTime() or 0
  if room.hints == "rarely" and room.lastHint and now - room.lastHint < room.rareHintWait then
    sample.note("hog hint not yet")
    return
  end
  local left = hoggame.GetObjects(hoggame.OBJECT_STATE.kHidden, hoggame.SORT_OPTIONS.kShuffle)
  if left[1] then
    room.lastHint = now
    left[1].DoThread("hint", "Shimmer", 3)
    sample.note("hog hint")
  end
end

room.input = {
  onkeydown = function(key, shift, ctrl, alt)
    if key ~= 32 or not hoggame.IsReady() then return end
    if sample.KeyInSameInstant() or not sample.HotKey(ctrl, alt) or sample.KeyLayer() ~= "hog_room" then
      return
    end
    room.Hint()
  end,
}
hadex.RegisterCallbackTable(room.input)

hoggame.Start()
sample.note("hog room shown, hints " .. room.hints)
