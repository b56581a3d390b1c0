# Every word of a 2 MB text, found with re.finditer.
import re

words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]
pieces = []
size, i = 0, 0
while size < 2 * 1024 * 1024:
    i = i + 1
    w = words[i % 8] + str(i)
    pieces.append(w)
    size = size + len(w) + 1
text = " ".join(pieces)
count, letters = 0, 0
pattern = re.compile(r"[a-zA-Z]+[0-9]*")
for rep in range(1, 4):
    for m in pattern.finditer(text):
        count = count + 1
        letters = letters + len(m.group(0))
print(str(count) + "\t" + str(letters))
