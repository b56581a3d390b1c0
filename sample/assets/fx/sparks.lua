-- Sparks: one burst of golden sparks thrown out from the emitter, falling
-- and fading within a second. A scene starts a burst by adding the system
-- to a particle node (again: adding it under the same name replaces it and
-- bursts anew); the global "burst" (set through "vars") is the number of
-- sparks.
pVelocity = Allocate(2)
pLife = Allocate(1)
SetNumParticles(80)
SetTexture("fx/glow")
SetBlendMode(kBlendAdditiveAlpha)

pPosition:Init(dLocus)
pVelocity:Init(f2dRadius(fRange(60, 220)))
pScale:Init(fRange(0.25, 0.6))
pColor:Init(Color(1, 0.85, 0.4, 1))

SetUpGravity(260)
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pLife:Anim(pLife + fTimeScale(1))
pColor:Anim(fAlpha(Color(1, 0.85, 0.4, 1), fFade(pLife, 1, 0.9, 0)))
Anim(fExpire(fLess(0.9, pLife)))

local burst = burst or 40
function Update(seconds)
  if burst > 0 then
    CreateParticles(burst)
    burst = 0
  end
end
