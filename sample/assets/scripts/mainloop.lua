-- The sample game's main loop script, queued at start-up and run on the
-- first tick: it opens an 800 x 600 window.
if sample then sample.note("main loop") end
SetDisplay(800, 600, false)
