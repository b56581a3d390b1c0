-- The sample game's scene manager script: the first script of the main Lua
-- state. It keeps a list of what the engine told the game and prints each
-- note, so a run can be followed in the terminal.
sample = sample or {}
sample.events = {}

function sample.note(text)
  table.insert(sample.events, text)
  print("sample: " .. text)
end

sample.note("scene manager started")
