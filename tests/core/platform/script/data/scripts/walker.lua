-- A script that returns a function: the host runs it as a coroutine,
-- one step per pass of the task list.
require "scripts/lib/steps.lua"
return function()
  for i = 1, 3 do
    Step( i )
    coroutine.yield()
  end
  Step( "done" )
end
