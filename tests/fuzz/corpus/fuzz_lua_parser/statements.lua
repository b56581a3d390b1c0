local a, b, c = 1, 2
if a < b then c = a elseif a == b then c = 0 else c = b end
while c > 0 do c = c - 1 end
repeat c = c + 1 until c >= 3
for i = 10, 1, -2 do a = a + i end
for k, v in pairs({x = 1, 2, 3}) do b = b .. k end
do local a = 5; b = a end
return a, b
