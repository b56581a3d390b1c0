-- The sample game's scene manager script: runs first in the main Lua state.
-- It keeps a log of what the engine told it, for trying the engine out.
sample = sample or {}
sample.events = {}

function sample.note(text)
  table.insert(sample.events, text)
end

sample.note("scene manager started")
