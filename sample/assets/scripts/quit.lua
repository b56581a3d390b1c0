-- Runs on a close request (the window's close button, Alt+F4): the sample
-- game leaves at once.
if sample then sample.note("quit") end
platform.Exit(0)
