# Building strings with concatenation.
length = 0
for i in range(1, 1000001):
    s = "item" + str(i) + ":" + str(i * 2) + ";"
    length = length + len(s)
line = ""
for i in range(1, 1000001):
    line = line + "x"
    if len(line) >= 100:
        length = length + len(line)
        line = ""
print(length)
