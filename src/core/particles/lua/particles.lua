-- The library every particle Lua state starts with. Operators on particle
-- members and vectors build value nodes ({cmd = type name, params = ...})
-- that CompileParam turns into the lists run for every particle; members
-- get Init and Anim, which compile an assignment into the init or the anim
-- list. The rest are helpers for particle scripts.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

ValueMT = {}

function CreateValue(name, args)
  t = { cmd = name, params = args }
  setmetatable(t, ValueMT)
  return t
end

local function Operator(op)
  return function(...) return CreateValue(op, arg) end
end

-- Lua passes the unary minus a second, nil operand: the node takes only the
-- first, so that minus compiles to a one-argument "unm".
local function Negate(a)
  return CreateValue("unm", { a, n = 1 })
end

ValueMT.__add = Operator("add")
ValueMT.__sub = Operator("sub")
ValueMT.__mul = Operator("mul")
ValueMT.__div = Operator("div")
ValueMT.__unm = Negate
ValueMT.__lt = Operator("lt")
ValueMT.__le = Operator("le")
ValueMT.__index = function(value, key)
  if type(key) == "number" then
    return CreateValue("vindex", { value, key })
  end
  return ValueMT[key]
end

ParticleMemberMT.__lt = Operator("lt")
ParticleMemberMT.__le = Operator("le")
ParticleMemberMT.__add = Operator("add")
ParticleMemberMT.__sub = Operator("sub")
ParticleMemberMT.__div = Operator("div")
ParticleMemberMT.__mul = Operator("mul")
ParticleMemberMT.__unm = Negate
ParticleMemberMT.__index = function(member, key)
  if type(key) == "number" then
    base, size = GetParticleMemberParts(member)
    return CreateValue("index", { base, key })
  end
  return ParticleMemberMT[key]
end

function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end

-- member:Init(p) / member:Anim(p) assign p to the member; Init(statement)
-- and Anim(statement) compile a statement.
function ParticleMemberMT.Init(member, p)
  base, size = GetParticleMemberParts(member)
  CompileParameters({ CreateValue("assign", { p, base, size }) })
  AccumulateInitStream()
end

function ParticleMemberMT.Anim(member, p)
  base, size = GetParticleMemberParts(member)
  CompileParameters({ CreateValue("assign", { p, base, size }) })
  AccumulateAnimStream()
end

function Init(statement)
  CompileParameters({ statement })
  AccumulateInitStream()
end

function Anim(statement)
  CompileParameters({ statement })
  AccumulateAnimStream()
end

function CompileParameters(t)
  sizes = {}
  table.foreachi(t, function(i, v) sizes[i] = CompileParam(v) end)
  return sizes
end

function Spawn(num)
  CreateParticles(num)
  Create()
end

function Value(x) return setmetatable({ x }, ValueMT) end
function Vec2(x, y) return setmetatable({ x, y }, ValueMT) end
function Vec3(x, y, z) return setmetatable({ x, y, z }, ValueMT) end
function Color(r, g, b, a) return setmetatable({ r, g, b, a }, ValueMT) end

function SetBlendMode(mode)
  SetRendererOption1(kBlendMode, mode)
end

-- The particles due after ms milliseconds at PPS particles a second; the
-- remainder carries over to the next call.
function NewParticleGenerator()
  local accumulator = 0
  ParticlesPerSecond = function(PPS, ms)
    accumulator = accumulator + ms
    local n = math.floor(accumulator / 1000 * PPS)
    accumulator = accumulator - math.floor(n * 1000 / PPS)
    return n
  end
  return ParticlesPerSecond
end

-- A function that answers true once the seconds given to it have used up
-- the duration (on the call after the one that took it below 0).
function NewTimeout(seconds)
  local duration = seconds
  return function(elapsed)
    if duration < 0 then return true end
    duration = duration - elapsed
    return false
  end
end

function SetTexture(texture)
  _SetTexture(texture)
end

function RequireVelocity()
  if not pVelocity then
    pVelocity = Allocate(2)
  end
end

function SetUpGravity(accel)
  RequireVelocity()
  pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

function Update()
end

-- Hints for editing tools; at run time they answer their defaults.
function GUI_Slider(default) return default end
function GUI_Texture(default) return default end
function GUI_Select(default) return default end
function GUI_PickTexture(default) return default end
function GUI_ColorPick(r, g, b, a) return r, g, b, a end
