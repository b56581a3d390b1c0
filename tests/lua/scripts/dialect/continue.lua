-- continue goes to the next iteration of its loop: the condition of while and
-- repeat, the step of for.
local out = ""
local i = 0
while i < 6 do
  i = i + 1
  if i & 1 == 0 then continue end
  out = out .. i
end
print(out)

out = ""
for j = 1, 6 do
  if j == 3 or j == 4 then continue end
  out = out .. j
end
print(out)

out = ""
for _, v in ipairs({"a", "b", "c", "d"}) do
  if v == "b" then continue; end
  out = out .. v
end
print(out)

local passes = 0
repeat passes = passes + 1; continue until true
print(passes)
local n = 0
repeat
  n = n + 1
  if n < 5 then continue end
  out = "reached " .. n
until n >= 5
print(n, out)

-- each iteration's closure keeps its own local, also when continue leaves early
local fns, k = {}, 0
while k < 3 do
  k = k + 1
  local captured = k * 10
  fns[k] = function() return captured end
  if k < 3 then continue end
  captured = captured + 1
end
print(fns[1](), fns[2](), fns[3]())

-- continue with a level continues an enclosing loop; do blocks are not loops
out = ""
for a = 1, 3 do
  for b = 1, 3 do
    if b == 2 then continue 2 end
    out = out .. a .. b .. " "
  end
end
print(out)
out = ""
for a = 1, 4 do
  do
    if a == 2 then continue end
  end
  out = out .. a
end
print(out)

-- where continue is refused
local refused = {
  "continue",
  "while true do local f = function() continue end end",
  "while true do continue 2 end",
  "for i = 1, 2 do continue 0 end",
  "for i = 1, 2 do continue 1.5 end",
  "while true do continue x = 1 end",
  "local continue = 1",
}
for _, src in ipairs(refused) do
  local f, msg = loadstring(src)
  print(f, msg)
end
