# Empty lists made in a loop and dropped at once.
count = 0
for i in range(1, 5000001):
    t = []
    if t is not None:
        count = count + 1
print(count)
