local function f(
  return 1 +
end
x = = 2
"unfinished
