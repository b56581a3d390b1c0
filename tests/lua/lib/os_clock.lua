-- os.clock counts the time elapsed since the program started, in whole
-- milliseconds, and keeps counting while the program waits (processor time
-- would stand still during the command below).
local start = os.clock()
os.execute("sleep 0.3")
local waited = os.clock() - start
print("starts near zero", start >= 0 and start < 60)
print("counts a wait", waited >= 0.25)
local ms = start * 1000
print("whole milliseconds", math.abs(ms - math.floor(ms + 0.5)) < 1e-6)
