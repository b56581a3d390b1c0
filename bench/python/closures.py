# Creating closures and calling them.
def make_adder(n):
    def add(x):
        return x + n
    return add


total = 0
for i in range(1, 1500001):
    f = make_adder(i)
    total = total + f(1)
print(total)
