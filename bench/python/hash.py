# Reads and writes of a dict with string keys.
keys = [None] * 1001
for i in range(1, 1001):
    keys[i] = "key" + str(i)
t = {}
for i in range(1, 1001):
    t[keys[i]] = i
total = 0
for rep in range(1, 3001):
    for i in range(1, 1001):
        k = keys[i]
        v = t[k] + 1
        t[k] = v
        total = total + v
print(total)
