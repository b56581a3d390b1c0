# Nested numeric loops with floating-point arithmetic.
total = 0.0
for i in range(1, 2501):
    for j in range(1, 2501):
        total = total + (i * j) / (i + j)
print("%.6f" % total)
