-- A particle script that reports through "_ALERT", and asks the compiler
-- for a kind of value it does not have.
SetNumParticles(4)
_ALERT("alerts: the first line")
_ALERT("alerts: the second line")
CompileParam(CreateValue("nosuchkind", { 1, 2 }))
function Update(seconds) end
