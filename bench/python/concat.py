# Building strings from pieces with str.join.
total = 0
for rep in range(1, 3001):
    parts = []
    for i in range(1, 1001):
        parts.append("w" + str(i))
    s = ",".join(parts)
    total = total + len(s)
print(total)
