# Binary trees: lists made and dropped by the million.
import sys

sys.setrecursionlimit(10000)


def bottom_up(depth):
    if depth == 0:
        return []
    depth = depth - 1
    return [bottom_up(depth), bottom_up(depth)]


def check(tree):
    if tree:
        return 1 + check(tree[0]) + check(tree[1])
    return 1


N = 16
mindepth = 4
maxdepth = N
stretch = maxdepth + 1
print("stretch tree of depth " + str(stretch) + "\t check: " + str(check(bottom_up(stretch))))
longlived = bottom_up(maxdepth)
for depth in range(mindepth, maxdepth + 1, 2):
    iterations = 2 ** (maxdepth - depth + mindepth)
    total = 0
    for i in range(1, iterations + 1):
        total = total + check(bottom_up(depth))
    print(str(iterations) + "\t trees of depth " + str(depth) + "\t check: " + str(total))
print("long lived tree of depth " + str(maxdepth) + "\t check: " + str(check(longlived)))
