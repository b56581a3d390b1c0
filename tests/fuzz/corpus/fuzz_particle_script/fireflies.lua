-- Fireflies: soft yellow-green lights that drift about the emitter and fade
-- in and out over five seconds. Ten a second, at most sixty at once.
pVelocity = Allocate(2)
pLife = Allocate(1)
SetNumParticles(60)
SetTexture("fx/glow")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dLocus + fRange(Vec2(-220, -110), Vec2(220, 110)))
pVelocity:Init(fRange(Vec2(-14, -12), Vec2(14, 8)))
pScale:Init(fRange(0.5, 1.0))
pColor:Init(Color(0.85, 1, 0.35, 0))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pLife:Anim(pLife + fTimeScale(1))
pColor:Anim(fAlpha(Color(0.85, 1, 0.35, 1), fFade(pLife, 0, 1.5, 1, 2, 1, 1.5, 0)))
Anim(fExpire(fLess(5, pLife)))

local generator = NewParticleGenerator()
function Update(seconds)
  CreateParticles(generator(rate or 10, seconds * 1000))
end
