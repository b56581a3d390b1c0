--[[ a long
comment ]] -- and a short one
local s = "esc\a\b\f\n\r\t\v\\\"\'\065\10\
next line"
local l = [[
long [[nested]] string
]]
local q = 'single' .. "double"
