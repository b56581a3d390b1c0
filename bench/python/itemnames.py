# Names built from a prefix and a number, kept in a list.
names = [None] * 1000001
for i in range(1, 1000001):
    names[i] = "item" + str(i)
length = 0
for i in range(1, 1000001, 1000):
    length = length + len(names[i])
print(str(length) + "\t" + names[1000000])
