-- The values demo: keeps a per-player run counter across runs of the game.
-- Run it in the main Lua state once the framework core exists, e.g.
--   value.RunScript( "scripts/values_demo.lua" )
-- It makes a player when there is none, declares the demo values (the saved
-- counter starts from the player's stored number), counts this run and
-- saves it to the preferences file at once.
--
-- One rule for every player: a run counts once for each player who plays
-- in it, the player of the start as well as one made or chosen during the
-- run (CountRunForPlayer, called again after every change of player).
if state.GetNumUsers() == 0 then
  state.CreateNewUser( "player" )
elseif state.GetCurrentUser() < 0 then
  state.SetCurrentUser( 0 )
end

value.LoadValueFile( "scripts/game/values_demo.lua" )

-- The players this run already counted for, by name.
gValuesDemoCounted = {}

-- Counts this run for the current player, once; answers the player's count.
function CountRunForPlayer()
  local name = state.GetCurrentUserName()
  if not gValuesDemoCounted[name] then
    gValuesDemoCounted[name] = true
    value.AddToValue( "demo.runs", 1, true )
  end
  gValuesDemoRuns = value.GetInt( "demo.runs" )
  return gValuesDemoRuns
end

local runs = CountRunForPlayer()
-- "Welcome" on a player's first run, "Welcome back" after.
local greeting = runs > 1 and value.GetString( "demo.greeting" ) or value.GetString( "demo.firstgreeting" )
DebugOut( greeting .. ", " .. state.GetCurrentUserName() .. ": run " .. runs )
