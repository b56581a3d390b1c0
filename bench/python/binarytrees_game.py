# Binary trees in the usual cross-language form: a stretch tree one deeper than
# the deepest, one long-lived tree kept for the whole run, and at every second
# depth from the minimum up many short-lived trees built bottom-up, checked by
# counting their nodes and dropped.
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


N = 15
mindepth = 4
maxdepth = N
if mindepth + 2 > maxdepth:
    maxdepth = mindepth + 2

stretch = maxdepth + 1
print("stretch tree of depth " + str(stretch) + "\t check: " + str(check(bottom_up(stretch))))

longlived = bottom_up(maxdepth)

for depth in range(mindepth, maxdepth + 1, 2):
    iterations = 2 ** (maxdepth - depth + mindepth)
    total = 0
    for i in range(iterations):
        total = total + check(bottom_up(depth))
    print(str(iterations) + "\t trees of depth " + str(depth) + "\t check: " + str(total))

print("long lived tree of depth " + str(maxdepth) + "\t check: " + str(check(longlived)))
