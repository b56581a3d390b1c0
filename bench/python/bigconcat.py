# One string joined from 300,000 pieces, a few times over.
parts = [None] * 300000
for i in range(1, 300001):
    parts[i - 1] = "piece" + str(i % 97)
total = 0
for rep in range(1, 21):
    s = ";".join(parts)
    total = total + len(s)
print(total)
