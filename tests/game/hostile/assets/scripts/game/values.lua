-- The cases keep no values.
MakeValues{}
