-- Calls every method of every package of the game's Lua world, and of
-- every object those calls answer (one object of each class), with one
-- number at the edge of what a double holds given for every argument. Run
-- in the game's main state; a call may raise a Lua error, nothing else may
-- go wrong. Sweep(v) does one round; sweep.calls counts the calls.

-- Calls that end the game or the file layer, wait, or take the scene apart,
-- which the round would only cut short.
local skipped = {
  Exit = true, ShutDownFileSystem = true, ScanForResources = true, ScanFolderForResources = true,
  Delete = true, DoModal = true, SwapToModal = true, DisplayDialog = true, Yield = true, Wait = true,
  RemoveNode = true, RemoveChild = true, RemoveChildren = true, Detach = true, SafeRemove = true,
  Shutdown = true, InjectCommand = true, RunScript = true, Die = true,
}
local packageNames = {
  "hadex", "scene", "value", "state", "sound", "zone", "r3", "hoggame", "effect", "asset", "pause",
  "purefunc", "editor", "platform", "localizer", "file", "color", "transform",
}
for _, name in ipairs(packageNames) do pcall(package.load, name) end

sweep = { calls = 0, objects = {}, seen = {} }

-- The method table of a proxy, or the table itself for a package made of
-- plain functions.
local function Methods(object)
  local methods = rawget(object, "__methods")
  if type(methods) == "table" then return methods end
  return object
end

-- Keeps a proxy the calls answered, one of each class.
local function Remember(value)
  if type(value) ~= "table" or table.getn(sweep.objects) >= 80 then return end
  local methods = rawget(value, "__methods")
  if type(methods) ~= "table" then return end
  local names = {}
  for name in pairs(methods) do table.insert(names, name) end
  table.sort(names)
  local class = table.concat(names, ",")
  if sweep.seen[class] then return end
  sweep.seen[class] = true
  table.insert(sweep.objects, value)
end

local function RememberAll(ok, ...)
  if not ok then return end
  for i = 1, table.getn(arg) do
    local value = arg[i]
    Remember(value)
    if type(value) == "table" and rawget(value, "__methods") == nil then
      for _, item in pairs(value) do Remember(item) end
    end
  end
end

for _, name in ipairs(packageNames) do
  local package = _G[name]
  if type(package) == "table" then table.insert(sweep.objects, package) end
end

function Sweep(v)
  local i = 1
  while i <= table.getn(sweep.objects) do
    local methods = Methods(sweep.objects[i])
    local sorted = {}
    for name, f in pairs(methods) do
      if type(f) == "function" and not skipped[name] then table.insert(sorted, name) end
    end
    table.sort(sorted)
    for _, name in ipairs(sorted) do
      RememberAll(pcall(methods[name], v, v, v, v, v))
      RememberAll(pcall(methods[name], { v, v, v, v }, { v, v }, v))
      sweep.calls = sweep.calls + 2
    end
    i = i + 1
  end
end
