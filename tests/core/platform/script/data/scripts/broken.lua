-- The second line does not parse.
x = = 1
