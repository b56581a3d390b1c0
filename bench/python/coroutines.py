# Switching between generators: a generator and a send/yield pair.
n = 1000000


def numbers(limit):
    for i in range(1, limit + 1):
        yield i


total = 0
for v in numbers(n):
    total = total + v


def doubling():
    x = yield
    while True:
        x = yield x * 2


doubler = doubling()
next(doubler)
for i in range(1, n + 1):
    v = doubler.send(i)
    total = total + v
print(total)
