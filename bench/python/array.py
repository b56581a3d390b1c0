# Reads and writes of a list.
n = 1000000
a = [0] * (n + 1)
for i in range(1, n + 1):
    a[i] = i
total = 0
for rep in range(1, 6):
    for i in range(1, n + 1):
        v = a[i] + rep
        a[i] = v
        total = total + v
print(total)
