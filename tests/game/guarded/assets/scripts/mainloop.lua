-- The guarded game's main loop: its scene manager script guards the game's
-- globals (a name nobody declared can be neither set nor read), and this
-- script sets none of its own. It counts the run in the saved value of
-- scripts/game/values.lua, looks for the globals the engine defines in Lua,
-- queues a command and opens a screen that answers as it closes.
hadex.SetDisplay(640, 480, false)
if state.GetNumUsers() == 0 then state.CreateNewUser("player") end
print("guarded: run " .. value.AddToValue("game.runs", 1, true))

-- (Counted, not walked with ipairs: the language's ipairs looks itself up
-- in the thread's own globals, which a proxy leaves empty.)
local names = { "ValueGroup", "NumberValue", "StringValue", "BoolValue", "ColorValue",
                "TableValue", "Window2D", "SetDefaultStyle", "BeginAssetLoad", "FColor" }
local missing = {}
for i = 1, table.getn(names) do
  if type(rawget(_G, names[i])) ~= "function" then table.insert(missing, names[i]) end
end
print("guarded: the engine's globals missing: " .. table.concat(missing, " "))

scene.InjectCommand(function()
  print("guarded: the queued command ran")
  platform.Exit(0)
end)

local function Answers(...) return arg end
local answers = Answers(DoModal("scenes/answer.lua"))
print("guarded: the screen answered " .. (answers.n > 0 and tostring(answers[1]) or "nothing"))
