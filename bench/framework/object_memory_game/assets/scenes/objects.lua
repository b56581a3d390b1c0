-- Many objects of one kind, spread over the screen: plain sprites of the
-- gem image, animated sprites playing the gem's own script, text sprites,
-- particle nodes running the fireflies, scripted nodes without an image
-- (their script waits), or looping sound effects.
local kind = GetConfig("benchkind")
local count = tonumber(GetConfig("benchcount")) or 0

local makers = {
  plain = function(name, x, y)
    return Sprite{ name = name, image = "images/gem_strip.png", x = x, y = y }
  end,
  animated = function(name, x, y)
    return AnimatedSprite{ name = name, anim = "anims/gem.xml", play = "DoAnim", x = x, y = y }
  end,
  text = function(name, x, y)
    return SpriteText{ name = name, x = x, y = y, w = 120, h = 24, font = { "", 18, { 1, 1, 1, 1 } },
                       label = "#Text " .. name }
  end,
  particles = function(name, x, y)
    return ParticleNode2D{ name = name, x = x, y = y, system = { name = "fireflies", file = "fx/fireflies.lua" } }
  end,
  script = function(name, x, y)
    return AnimatedSprite{ name = name, include = "scripts/wait.lua", play = "Wait", x = x, y = y }
  end,
}

local window = { name = "objects", x = 0, y = 0, w = 800, h = 600 }
local make = makers[kind]
if make then
  for i = 1, count do
    table.insert(window, make("o" .. i, math.mod(i * 37, 800), math.mod(i * 53, 600)))
  end
end
MakeScene{ name = "objects", Window2D(window) }

if kind == "sound" then
  for i = 1, count do sound.PlaySFX("sounds/loop.ogg", true) end
end
