# Pattern substitution.
import re

text = "the quick brown fox jumps over the lazy dog " * 100
total = 0
for i in range(1, 501):
    r, n = re.subn("o", "0", text)
    total = total + n + len(r)
    r, n = re.subn(r"(\w+)", r"<\1>", text)
    total = total + n + len(r)
    r, n = re.subn(r"\s+", " ", text)
    total = total + n + len(r)
print(total)
