-- break with a level leaves that many enclosing loops; do blocks are not loops.
local out = ""
for a = 1, 3 do
  for b = 1, 3 do
    if a == 2 and b == 2 then break 2 end
    out = out .. a .. b .. " "
  end
end
print(out)

out = ""
local i = 0
while true do
  i = i + 1
  repeat
    for _, v in ipairs({"x", "y"}) do
      if i == 3 then break 3 end
      if v == "y" then break 2 end
      out = out .. i .. v .. " "
    end
  until true
end
print(out, i)

local n = 0
while true do
  n = n + 1
  do
    if n == 3 then break end
  end
end
print(n)

out = ""
for a = 1, 3 do
  for b = 1, 3 do
    if b == 2 then break 1 end
    out = out .. a .. b .. " "
  end
end
print(out)

-- locals captured inside the loops left by break are closed correctly
local keep
while true do
  local outer_local = "o"
  for k = 1, 2 do
    local inner_local = k
    keep = function() return outer_local .. inner_local end
    break 2
  end
end
print(keep())

-- where break is refused
local refused = {
  "break",
  "while true do break 2 end",
  "while true do break 0 end",
  "while true do break 101 end",
  "while true do break 1.5 end",
  "for i = 1, 2 do break x = 1 end",
}
for _, src in ipairs(refused) do
  local f, msg = loadstring(src)
  print(f, msg)
end
