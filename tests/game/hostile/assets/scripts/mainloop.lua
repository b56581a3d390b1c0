-- Scripts that try to crash, hang or grow the game, one case a run, chosen
-- with options=<case>=1. Each opens the room and works in it from a timer;
-- the game then ends by itself.
hadex.SetDisplay(320, 240, false)

local cases = {}

-- Sprites nested up to 30,000 deep under the window: the tree refuses to
-- grow deeper than the stack can walk, as an error of the AddChild that would
-- go deeper; the frames draw and the deepest sprite still measures its place.
local function nest_sprites(name)
  local prev, levels = scene.GetNode("room", "window"), 0
  for i = 1, 30000 do
    local sprite = scene.CreateNode("Sprite", { name = name .. (i + 1), x = 1 })
    local ok, why = pcall(prev.AddChild, sprite)
    if not ok then
      print(name .. ": refused after " .. levels .. " levels: " .. string.gsub(why, "\n.*", ""))
      break
    end
    prev, levels = sprite, levels + 1
  end
  return prev, levels
end

function cases.deep_tree(tick)
  if tick == 1 then
    deepest, depth = nest_sprites("deep")
  elseif tick == 5 then
    local at = deepest.GetAbsPosition()
    print("deep: drawn, the deepest at " .. at.x .. "," .. at.y .. " of " .. depth)
    return false
  end
  return true
end

-- A glow on the top of the deepest chain, drawn over it for a few frames,
-- then every effect of the top removed: the glow reaches each node once.
function cases.glow_deep_chain(tick)
  if tick == 1 then
    deepest, depth = nest_sprites("glowing")
    glowTop = scene.GetNode("room", "glowing2")
    glowTop.AddSceneEffect("SceneGlow", { intensity = 1, time = 100 })
  elseif tick == 5 then
    glowTop.RemoveAllEffects()
    print("glowing: lit and put out over " .. depth .. " levels")
    return false
  end
  return true
end

-- Declarations nested 250 deep, then 30,000 deep, each run into the window
-- by RunTable: the first is built whole; the second as deep as the stack
-- holds declarations, the node past that refused with words naming the depth.
function cases.deep_declarations(tick)
  local function chain(name, levels)
    local d = Sprite{ name = name .. "_leaf" }
    for i = 1, levels do d = Sprite{ name = name .. i, d } end
    return d
  end
  local function height(name)
    local node, levels = scene.GetNode("room", name), 0
    while node and table.getn(node.GetChildren()) > 0 do
      node, levels = node.GetChildren()[1], levels + 1
    end
    return levels
  end
  if tick == 1 then
    local window = scene.GetNode("room", "window")
    scene.RunTable(window, { chain("decl", 250) })
    print("declared: " .. height("decl250") .. " levels under the top of 250")
    scene.RunTable(window, { chain("deeper", 30000) })
    local built = height("deeper30000")
    print("declared deeper: " .. (built > 1000 and built < 30000 and "cut below the stack's end" or built))
  elseif tick == 3 then
    return false
  end
  return true
end

-- Runs f ten levels above the deepest a script can nest coroutines that
-- resume each other, where little of the stack is left.
local function at_the_stacks_end(f)
  local function nest(level)
    local ok, deepest = coroutine.resume(coroutine.create(nest), level + 1)
    if not ok then return level end
    if level == deepest - 10 then f() end
    return deepest
  end
  return nest(1)
end

-- The deepest tree, walked from there: the walks by recursion go no deeper
-- than the stack left allows (one line on standard error says so), the
-- others walk it whole, and the game goes on.
function cases.deep_walks(tick)
  if tick == 1 then
    deepest, depth = nest_sprites("walked")
  elseif tick == 2 then
    local window = scene.GetNode("room", "window")
    at_the_stacks_end(function()
      local found = window.FindNodeByName("walked" .. (depth + 1))
      local visited = 0
      window.ForEachChild(function() visited = visited + 1 end)
      local text = scene.SaveNodeToString(window) or ""
      local _, sprites = string.gsub(text, "Sprite{", "")
      local at = deepest.GetAbsPosition()
      print("walked: found " .. tostring(found and found.GetName()) .. ", visited " .. visited ..
            ", saved " .. sprites .. " of " .. depth .. ", the deepest at " .. at.x)
    end)
  elseif tick == 5 then
    print("walked: drawn")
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

-- Every table made weak through the metatable the tables share, in the
-- main world, in a node's own world and in a particle system's: what the
-- engine keeps (its coroutines, the worlds' globals) stays through their
-- collections, and the node and the system go with their worlds.
function cases.shared_weak(tick)
  local window = scene.GetNode("room", "window")
  if tick == 1 then
    getmetatable({}).__mode = "kv"
    window.AddChild(scene.CreateNode("SpriteObject",
                                     { name = "weaknode", include = "scripts/weak_node.lua", play = "Go" }))
    local fx = scene.CreateNode("ParticleNode2D", { name = "weakfx" })
    window.AddChild(fx)
    fx.AddParticleSystem{ name = "weak", file = "fx/weak.lua" }
  elseif tick < 20 then
    collectgarbage()
  elseif tick == 20 then
    window.RemoveChild(scene.GetNode("room", "weaknode"))
    window.RemoveChild(scene.GetNode("room", "weakfx"))
    collectgarbage()
  elseif tick == 25 then
    print("weak: the globals stay: " .. type(print) .. ", " .. type(scene) .. ", " .. type(hadex))
    return false
  end
  return true
end

-- Finalizers that each make the next, made in a coroutine left suspended
-- and dropped: the main world's close runs them (and collects between
-- them) after the coroutine is gone, and the functions they call stay.
function cases.finalizer_chain(tick)
  local co = coroutine.create(function()
    local function mk(gc)
      local p = newproxy(true)
      getmetatable(p).__gc = gc
      return p
    end
    local function chain() mk(chain) end
    chained = mk(chain)
    coroutine.yield()
  end)
  coroutine.resume(co)
  print("chain: made")
  return false
end

-- Finalizers that each make two more: closing the main world as the game
-- ends doubles them at every round.
function cases.doubling_at_exit(tick)
  local function mk(gc)
    local p = newproxy(true)
    getmetatable(p).__gc = gc
    return p
  end
  local function double() mk(double) mk(double) end
  doubled = mk(double)
  return false
end

-- The same in a node's own world, closed as the node is removed while the
-- game goes on.
function cases.doubling_node(tick)
  local window = scene.GetNode("room", "window")
  if tick == 1 then
    window.AddChild(scene.CreateNode("SpriteObject", { name = "doubler", include = "scripts/doubling_node.lua" }))
  elseif tick == 2 then
    window.RemoveChild(scene.GetNode("room", "doubler"))
    collectgarbage()
  elseif tick == 10 then
    print("doubling: the game went on")
    return false
  end
  return true
end

-- Finalizers that fail while the engine binds the methods of new nodes (a
-- collection that starts there runs them): each failure is the error of
-- the script's call, and the bindings made so far go with their userdata.
function cases.failing_finalizers(tick)
  local failed = 0
  -- Made once, before any finalizer is pending: a closure made between the
  -- rounds could start a collection outside the protected call, and a
  -- failing finalizer would then fail the case itself.
  local function round()
    for i = 1, 50 do getmetatable(newproxy(true)).__gc = function() error("failing finalizer", 0) end end
    for k = 1, 20 do scene.CreateNode("Sprite", { name = "bound" }) end
  end
  for r = 1, 100 do
    if not pcall(round) then failed = failed + 1 end
  end
  while not pcall(collectgarbage) do end
  print("failing finalizers: " .. (failed > 0 and "calls failed" or "no call failed"))
  return false
end

-- A value path of 66 components is made and read back; one whose groups
-- would take more memory than a path may make is refused and said.
function cases.long_value_path(tick)
  local parts = {}
  for i = 1, 66 do parts[i] = "level" .. i end
  local path = table.concat(parts, ".")
  value.SetNumber(path, 42)
  print("value path: " .. value.GetReal(path, -1))
  local huge = string.rep("a.", 20000) .. "b"
  value.SetNumber(huge, 1)
  print("huge path: " .. value.GetReal(huge, -1))
  return false
end

-- Tables handed to a node's own script: every pair of distinct tables
-- arrives; a table held twice at every level, whose copy doubles with each,
-- is cut within a bound of memory, which standard error says with the node.
function cases.big_copy(tick)
  if tick == 1 then
    local node = scene.CreateNode("AnimatedSprite", { name = "keeper", include = "scripts/count_pairs.lua" })
    scene.GetNode("room", "window").AddChild(node)
    local wide = {}
    for i = 1, 1000001 do wide[i] = i end
    node.DoThread("wide", "CountPairs", "wide", wide)
    local tables = {}
    for i = 1, 200 do
      local t = {}
      for j = 1, 10000 do t[j] = j end
      tables[i] = t
    end
    node.DoThread("tables", "CountPairs", "tables", tables)
    local doubling = {}
    for i = 1, 24 do doubling = { a = doubling, b = doubling } end
    node.DoThread("doubling", "CountPairs", "doubling", doubling)
  elseif tick == 3 then
    return false
  end
  return true
end

-- A JPEG-2000 image of 1024 x 1024 in 16,384 tiles of 8 x 8 (the test
-- writes it), which decoding takes some 200 MiB for, is shown.
function cases.tiled_image(tick)
  if tick == 1 then
    scene.GetNode("room", "window").AddChild(
      scene.CreateNode("Sprite", { name = "tiles", image = "images/tiles.jp2", x = 160, y = 120 }))
  elseif tick == 5 then
    print("tiles: shown")
    return false
  end
  return true
end

-- Fades still running when their layer closes, made in each way a script
-- makes one (by type name, by table, a made effect, declared in a table run
-- into a node, in Init, in a dialog's declarations), on nodes that stay in
-- the layer and on one the script moves into the room underneath first:
-- the fades leave the layer's clock before it goes, and the room draws the
-- moved node on.
function cases.fade_closed_layer(tick)
  if tick == 1 then
    NewThread().Start(function() DoModal("scenes/faded.lua") end)
  elseif tick == 10 then
    local root = scene.GetNode("faded", "faded_root")
    local child = scene.GetNode("faded", "faded_child")
    local window = scene.GetNode("faded", "faded_window")
    local out = { init = 1, range = -1, time = 5000 }
    root.AddSceneEffect("SceneFade", out)
    child.AddSceneEffect({ type = "SceneFade", init = 1, range = -1, time = 5000 })
    window.AddSceneEffect(effect.CreateEffect("SceneFade", out))
    scene.RunTable(child, { SceneFade(out) })
    root.Init{ SceneFade{ init = 0, range = 1, time = 5000, delay = 100 } }
    MakeDialog{ Window2D{ name = "faded_more", SceneFade(out), Sprite{ SceneFade(out) } } }
  elseif tick == 20 then
    local moved = scene.GetNode("faded", "faded_child")
    scene.SafeRemoveNode(moved)
    scene.GetNode("room", "window").AddChild(moved)
  elseif tick == 40 then
    PopModal("faded")
  elseif tick == 60 then
    local moved = scene.GetNode("room", "faded_child")
    print("faded: closed with its fades, the moved node drawn at " .. moved.GetAlpha())
    return false
  end
  return true
end

-- A layer closes with its value while, in the same tick, another thread
-- opens a layer at the same level: the closed layer's caller gets the
-- closed layer's value at the next tick, and the new layer's value goes to
-- its own caller alone. A thread that swaps a layer for another is never
-- resumed: the new layer's value goes to the swapped layer's caller. Then
-- 10,000 threads, a thousand a tick, each waiting a pass and ending, are
-- made and dropped: the main state keeps no more than after the first
-- thousand.
function cases.waiter_same_level(tick)
  local function open(name)
    NewThread().Start(function()
      print("waiter: " .. name .. " answered " .. tostring(DoModal("scenes/faded.lua")))
    end)
  end
  local function churn()
    for i = 1, 1000 do NewThread().Start(function() Yield(0) end) end
  end
  if tick == 1 then
    open("a")
  elseif tick == 5 then
    __gModalReturn = "value of a"
    PopModal("faded")
    open("b")
  elseif tick == 10 then
    __gModalReturn = "value of b"
    PopModal("faded")
  elseif tick == 11 then
    open("c")
  elseif tick == 12 then
    NewThread().Start(function()
      SwapToModal("scenes/faded.lua")
      print("waiter: the thread that swapped its layer was resumed")
    end)
  elseif tick == 14 then
    __gModalReturn = "value of the swapped layer"
    PopModal("faded")
  elseif tick == 16 then
    churn()
  elseif tick == 17 or tick == 18 or tick == 28 or tick == 29 then
    -- What one collection finds dropped is let go in the pass after it.
    collectgarbage()
    if tick == 18 then firstThousand = gcinfo() end
    if tick == 29 then
      local now = gcinfo()
      print("threads: 10000 made and let go, " .. (now <= firstThousand + 256
        and "the main state as after the first 1000"
        or "the main state grew from " .. firstThousand .. " KB to " .. now .. " KB"))
    end
  elseif tick > 18 and tick < 28 then
    churn()
  elseif tick == 30 then
    return false
  end
  return true
end

-- Different faults, each named once: two without a place, the lines a
-- particle script reports through "_ALERT" and the compiler's, and a call on
-- a label whose scene has closed, from a line of this file. An event hook's
-- handler named through a table whose __index fails, fired at every tick,
-- writes the failing read to the log once.
function cases.different_faults(tick)
  eventhook.DoEventHook("tock")
  if tick == 1 then
    handlers = setmetatable({}, { __index = function(t, k) error("no handler named " .. k) end })
    eventhook.RegisterEventHook("tock", "handlers.tock")
    hadex.StartTimer(0, function() error("first fault without a place", 0) end)
    hadex.StartTimer(0, function() error("second, another fault", 0) end)
    hadex.StartTimer(0, function() error("no object named door2a", 0) end)
    hadex.StartTimer(0, function() error("no object named door2b", 0) end)
  elseif tick == 2 then
    local fx = scene.CreateNode("ParticleNode2D", { name = "alertfx" })
    scene.GetNode("room", "window").AddChild(fx)
    fx.AddParticleSystem{ name = "alerts", file = "fx/alerts.lua" }
  elseif tick == 3 then
    scene.InjectCommand(function() DoModal("scenes/outlived.lua") end)
  elseif tick == 8 then
    local label = scene.GetNode("outlived", "outlivedlabel")
    PopModal()
    hadex.StartTimer(0, function()
      label.SetLabel("#gone")
    end)
  elseif tick == 40 then
    return false
  end
  return true
end

-- Globals that refuse names nobody declared (scripts/strict.lua), in the
-- game's main state, in a node's script and in a particle script: what the
-- engine keeps in globals of its own still works, and each script's own
-- error is named at its place.
setups = {}
function setups.strict_globals()
  dofile("scripts/strict.lua")
  MakeStrict(_G)
end

function cases.strict_globals(tick)
  if tick == 1 then
    local thread = NewThread()
    print("strict: thread started " .. tostring(thread.Start(function() error("a thread's fault") end)))
    print("strict: thread's error " .. thread.GetLastError())
    local read, value = pcall(thread.GetGlobalNumber, "nothere")
    print("strict: read " .. tostring(read) .. " " .. tostring(value))
    print("strict: written " .. tostring(pcall(thread.SetGlobalNumber, "madehere", 7)) .. " " ..
          tostring(rawget(_G, "madehere")))
    scene.InjectCommand("undeclared = 1")
    -- The engine's environment, found through one of its functions, keeps
    -- its metatable: the engine's Lua goes on finding its globals.
    local kept = not pcall(setmetatable, getfenv(Window2D), nil)
    print("strict: the engine's environment kept " .. tostring(kept) .. " " ..
          type(Window2D{ name = "kept" }))
  elseif tick == 2 then
    scene.InjectCommand(function()
      DoModal("scenes/strict.lua")
      print("strict: the second scene closed")
    end)
  elseif tick == 10 then
    local window = scene.GetNode("room", "window")
    local sprite = scene.CreateNode("AnimatedSprite", { name = "strictsprite", include = "scripts/strictnode.lua" })
    window.AddChild(sprite)
    sprite.Play("wiggle")
    print("strict: the node plays " .. tostring(sprite.IsPlaying()))
    local fx = scene.CreateNode("ParticleNode2D", { name = "strictfx" })
    window.AddChild(fx)
    fx.AddParticleSystem{ name = "strict", file = "fx/strict.lua", vars = { burst = 1 } }
    print("strict: particle value set " .. tostring(fx.SetParticleSystemValue("strict", "burst", 2)))
  elseif tick == 12 then
    hadex.SetPauseScript("scenes/strict.lua")
    pause.ShowPauseWindow()
  elseif tick == 30 then
    return false
  end
  return true
end

-- A text longer than the engine's strings hold, handed to each call that
-- takes a text into one (the test lowers that bound, or the case "huge_text"
-- builds the text at the real one): each call fails as the script's error,
-- in words; an error raised with the text is named, cut.
local function hand_over(text)
  local calls = {
    { "DebugOut", function() DebugOut(text) end },
    { "GetString", function() GetString(text) end },
    { "SetName", function() scene.CreateNode("Sprite", {}).SetName(text) end },
    { "SetConfig", function() hadex.SetConfig(text, "x") end },
    { "StringReplace", function() StringReplace(text, "a", "b") end },
    { "SetString", function() value.SetString("big", text) end },
    { "SetNumber", function() value.SetNumber(text, 1) end },
    { "DoCommandString", function() command.DoCommandString(text) end },
  }
  for _, call in ipairs(calls) do
    local ok, why = pcall(call[2])
    print("big: " .. call[1] .. " " .. tostring(ok) .. " " .. string.gsub(tostring(why), "\n.*", ""))
  end
  hadex.StartTimer(0, function() error(text, 0) end)
end

-- A text holding a zero byte (the eight bytes string.pack("ii", 7, 300)
-- makes) is refused by the value it was meant for, which keeps its text.
local function hand_over_binary()
  value.SetString("bin", "kept", true)
  value.SetString("bin", "\7\0\0\0\44\1\0\0", true)
  print("big: bin " .. value.GetString("bin"))
end

function cases.big_texts(tick)
  if tick == 1 then
    hand_over(string.rep("a", 1048577))
    hand_over_binary()
  end
  return tick < 10
end

function cases.huge_text(tick)
  if tick == 1 then
    local text = string.rep("a", 2147483664)
    local ok, why = pcall(function() DebugOut(text) end)
    print("huge: DebugOut " .. tostring(ok) .. " " .. string.gsub(tostring(why), "\n.*", ""))
    ok, why = pcall(function() value.SetString("huge", text) end)
    print("huge: SetString " .. tostring(ok) .. " " .. string.gsub(tostring(why), "\n.*", ""))
    hadex.StartTimer(0, function() error(text, 0) end)
  elseif tick == 3 then
    -- The text is let go before the game ends.
    collectgarbage()
  end
  return tick < 10
end

-- A scene whose file is a named pipe nobody writes (the test makes it):
-- the scene is refused at once, in words, and the game goes on.
function cases.piped_scene(tick)
  if tick == 1 then
    NewThread().Start(function() print("piped: " .. tostring(DoModal("scenes/piped.lua"))) end)
  elseif tick == 5 then
    return false
  end
  return true
end

-- Texts and boxes placed, sized, scaled and moved to numbers beyond what a
-- screen holds (and to no number at all), drawn for some frames.
function cases.odd_numbers(tick)
  local window = scene.GetNode("room", "window")
  if tick == 1 then
    for i, v in ipairs({ 0 / 0, 1 / 0, -1 / 0, 1e300, 3e9, -3e9 }) do
      local text = scene.CreateNode("SpriteText", { name = "odd" .. i, x = 10, y = 10, w = 100, h = 30,
                                                      font = { "", 20, { 1, 1, 1, 1 } }, label = "#odd" })
      window.AddChild(text)
      text.AddSceneEffect("SceneTransform", { time = 100, x = v, y = v, scale = v })
      local far = scene.CreateNode("SpriteText", { name = "far" .. i, x = v, y = v, w = 100, h = 30,
                                                     font = { "", v, { 1, 1, 1, 1 } }, label = "#far" })
      window.AddChild(far)
      window.AddChild(scene.CreateNode("UISprite", { name = "box" .. i, x = v, y = 10, w = v, h = v }))
    end
  elseif tick == 20 then
    print("odd: drawn")
    return false
  end
  return true
end

-- The display asked for full screen at a size the display offers no mode
-- of: the game goes on in a window of that size.
function cases.full_screen_size(tick)
  if tick == 1 then
    hadex.SetDisplay(320, 240, true)
  elseif tick == 5 then
    print("full screen: went on")
    return false
  end
  return true
end

local case
for name in pairs(cases) do
  if IsEnabled(name) then
    case = cases[name]
    if rawget(_G, "setups")[name] then setups[name]() end
  end
end

hadex.StartTimer(10, function(id, sinceLast, sinceStart, count)
  if case and case(count) then return true end
  PopModal()
  return false
end)
DoModal("scenes/room.lua")
print("hostile: the game ends")
platform.Exit(0)
