# Plain and pattern searches, and captures of short lines.
import re

text = "abcdefghij" * 1000 + "needle"
lines = [None] * 101
for i in range(1, 101):
    lines[i] = "key" + str(i) + "=value" + str(i * 3)
total = 0
for i in range(1, 4001):
    total = total + text.find("needle") + 1
    total = total + re.search(r"n[a-zA-Z]+e", text).start() + 1
for i in range(1, 400001):
    m = re.match(r"^(\w+)=(\w+)$", lines[i % 100 + 1])
    total = total + len(m.group(1)) + len(m.group(2))
print(total)
