-- The sample game's garden: the scene that the main loop opens after the
-- title. A background, a lantern that the player lights and puts out by
-- clicking it (a sprite object with two states in one state block), a gem
-- that turns (an animation played by the gem's own script), a star that
-- glows while the mouse is over it, a line of text, and "Back to the
-- title" (Escape's dialog offers it too).
dofile("scripts/menu/menu_style.lua")

MakeScene{
  name = "garden",
  pause = false,
  Window2D{
    name = "gardenwindow",
    x = 0, y = 0, w = 800, h = 600,
    Sprite{ name = "background", image = "images/background.png", x = 400, y = 300, layer = -10 },
    SpriteObject{
      name = "lantern",
      x = 250, y = 400,
      hittestself = true,
      state = "dark",
      StateBlock{
        { state = "dark", image = "images/lantern_dark.png" },
        { state = "lit", image = "images/lantern_lit.png" },
      },
    },
    SpriteObject{ name = "gem", anim = "anims/gem.xml", play = "DoAnim", x = 560, y = 430 },
    Sprite{
      name = "star",
      image = "images/star.png",
      x = 400, y = 240,
      hittestself = true,
      SceneGlow{ intensity = 0.8, time = 400, hover = true },
    },
    -- Fireflies over the garden; sparks fly from the lantern when it is lit.
    ParticleNode2D{ name = "fireflies", x = 400, y = 330, layer = 5,
      system = { name = "fireflies", file = "fx/fireflies.lua" } },
    ParticleNode2D{ name = "lanternsparks", x = 250, y = 380, layer = 6 },
    SpriteText{
      name = "caption",
      x = 400, y = 60, w = 600, h = 40,
      font = { "", 28, { 1.0, 0.94, 0.8, 1.0 } },
      shadow = { { 0, 0, 0, 0.6 }, 2, 2 },
      flags = 1,
      label = "#Click the lantern to light it",
    },
    SetStyle(menu_style.button),
    SpriteButton{
      name = "backtotitle", x = 110, y = 30, w = 200, h = 38, label = "#Back to the title",
      layer = 10,
      command = function() sample.BackToTitle() end,
    },
    ClearStyle(),
  },
}

-- Clicking the lantern switches it between its two states; the caption
-- says what the next click does.
local captions = { dark = "Click the lantern to light it", lit = "Click the lantern to put it out" }
local lantern = scene.GetNode("garden", "lantern")
if lantern then
  lantern.AddInputListener(function(node, code)
    if code == scene.SCENE_EVENT.kMouseClick then
      if node.GetCurrentState() == "lit" then
        node.SwitchState("dark")
      else
        node.SwitchState("lit")
        local sparks = scene.GetNode("garden", "lanternsparks")
        if sparks then sparks.AddParticleSystem{ name = "sparks", file = "fx/sparks.lua", vars = { burst = 50 } } end
      end
      local caption = scene.GetNode("garden", "caption")
      if caption then caption.SetText(captions[node.GetCurrentState()] or captions.dark) end
      sample.note("lantern " .. node.GetCurrentState())
    end
  end)
end

-- The creature that walks the garden's paths.
if zone then dofile("scenes/garden_creature.lua") end

if sample then sample.note("garden shown") end
