-- The benchmark game keeps no values.
MakeValues{}
