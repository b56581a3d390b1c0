# Formatting numbers and strings.
total = 0
for i in range(1, 600001):
    s = "%d: %s = %5.2f [%x] %g" % (i, "name", i / 7, i, i / 3)
    total = total + len(s)
print(total)
