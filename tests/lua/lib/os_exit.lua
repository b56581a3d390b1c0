-- os.exit ends the program at once with the given status (0 by default),
-- after the C library has flushed the output streams.
io.write("before\n")
os.exit()
print("after")
