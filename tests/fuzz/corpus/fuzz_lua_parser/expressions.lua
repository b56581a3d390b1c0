x = 1 + 2 * 3 ^ 2 ^ -1 / 4 - -5 .. "a" .. 1e3 .. 0x10
y = not nil == false and (1 < 2 or 2 <= 1) and 3 ~= 4 and 5 >= 5
z = {[1] = "one", two = 2; 3, 4, f = function() end, {nested = {}}}
w = z.two + z[1 + 0]:len() + table.getn(z)
