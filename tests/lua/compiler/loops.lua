-- continue and leveled break in every kind of loop.

-- while: continue tests the condition again
local s, i = "", 0
while i < 6 do
  i = i + 1
  if i == 2 or i == 4 then continue end
  s = s .. i .. " "
end
print("while", s)

-- numeric for: continue still steps the control variable
s = ""
for k = 1, 6 do
  if k == 2 or k == 5 then continue end
  s = s .. k .. " "
end
print("for", s)

-- generic for
s = ""
for k, v in ipairs({10, 20, 30, 40}) do
  if v == 20 then continue; end
  s = s .. k .. "=" .. v .. " "
end
print("for in", s)

-- repeat: continue evaluates the until condition
local n = 0
repeat n = n + 1; continue until true
print("repeat once", n)
s, n = "", 0
repeat
  n = n + 1
  if n < 3 then continue end
  s = s .. n .. " "
until n >= 5
print("repeat", s)

-- break 2 leaves both loops; continue 2 goes on with the outer loop
s = ""
for a = 1, 3 do
  for b = 1, 3 do
    if a == 2 and b == 2 then break 2 end
    s = s .. a .. b .. " "
  end
end
print("break 2", s)
s = ""
for a = 1, 3 do
  for b = 1, 3 do
    if b == 2 then continue 2 end
    s = s .. a .. b .. " "
  end
  s = s .. "never "
end
print("continue 2", s)
s = ""
local a = 0
while a < 3 do
  a = a + 1
  local b = 0
  repeat
    b = b + 1
    for c = 1, 3 do
      if c == 2 then continue 3 end
      s = s .. a .. b .. c .. " "
    end
  until b == 2
end
print("continue 3", s)

-- blocks that are not loops do not count
s = ""
for a = 1, 3 do
  do
    if a == 2 then do break 1 end end
  end
  s = s .. a .. " "
end
print("do blocks", s)

-- locals captured in the body are closed before continue and break jump
local fs = {}
i = 0
while i < 3 do
  i = i + 1
  local v = i * 10
  fs[i] = function() return v end
  if i < 3 then continue end
end
print("closures continue", fs[1](), fs[2](), fs[3]())
fs = {}
for a = 1, 2 do
  local outer = a
  for b = 1, 2 do
    local inner = a * 10 + b
    fs[table.getn(fs) + 1] = function() return outer, inner end
    if b == 1 then continue 2 end
  end
end
print("closures continue 2", fs[1]())
print("", fs[2]())
fs = {}
repeat
  local v = "r"
  fs[1] = function() return v end
  do break end
until false
print("closures break", fs[1]())

-- a loop whose body is only continue, with a condition that has jumps
local calls = 0
local function more() calls = calls + 1; return calls < 4 end
while more() and calls ~= 10 do continue end
print("condition only", calls)
