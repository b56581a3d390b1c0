-- The values demo: keeps a per-player run counter across runs of the game.
-- Run it in the main Lua state once the framework core exists, e.g.
--   value.RunScript( "scripts/values_demo.lua" )
-- It makes a player when there is none, declares the demo values (the saved
-- counter starts from the player's stored number), counts this run and
-- saves it to the preferences file at once.
if state.GetNumUsers() == 0 then
  state.CreateNewUser( "player" )
elseif state.GetCurrentUser() < 0 then
  state.SetCurrentUser( 0 )
end

value.LoadValueFile( "scripts/game/values_demo.lua" )
local runs = value.AddToValue( "demo.runs", 1, true )
gValuesDemoRuns = runs
-- "Welcome" on a player's first run, "Welcome back" after.
local greeting = runs > 1 and value.GetString( "demo.greeting" ) or value.GetString( "demo.firstgreeting" )
DebugOut( greeting .. ", " .. state.GetCurrentUserName() .. ": run " .. runs )
