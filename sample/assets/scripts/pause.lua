-- Runs when the game is paused (the window loses the foreground).
if sample then sample.note("paused") end
