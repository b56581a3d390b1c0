-- The sample game's sound: run once in the main Lua state by the main loop.
-- A short tone plays as the game starts (at the master volume alone, its
-- group -1 given after its name: the player's mute holds for it, the
-- effects level does not); the title plays its theme, the garden
-- cross-fades to its own and queues two voice-over lines one after the
-- other; every mouse click plays a click effect; Alt+M mutes and unmutes
-- (once a press).
-- The levels and the mute switch are the player's preferences, so they hold
-- across runs.
sampleSound = {}

local kKeyM = 77

-- The garden's voice-over lines, in the order they play.
local kGardenVoices = { "sounds/vo_welcome.ogg", "sounds/vo_hint.ogg" }

function sampleSound.OnTitle()
  sound.PlayMusic("sounds/title_theme.ogg", true, false)
  sample.note("music title")
end

function sampleSound.OnGarden()
  sound.PlayMusic("sounds/garden_theme.ogg", true, true)
  -- The first line stops the lines of an earlier visit that still play or
  -- wait, so that coming back to the garden does not pile them up.
  for i, voice in ipairs(kGardenVoices) do
    sound.PlayVO(voice, i == 1, false)
  end
  sample.note("music garden, " .. table.getn(kGardenVoices) .. " voice-overs queued")
end

sampleSound.input = {
  onmousedown = function(x, y)
    sound.PlaySFX("sounds/click.ogg", false)
  end,
  onkeydown = function(key, shift, ctrl, alt)
    -- On the press: a held Alt+M switches once, not on every repeat (two
    -- switches would leave the sound as it was).
    if key == kKeyM and sample.KeyPressed() and sample.HotKey(ctrl, alt, { alt = true }) then
      sound.ToggleSoundMute()
      if sound.IsSoundMuted() then
        sample.note("sound muted")
      else
        sample.note("sound on")
      end
    end
  end,
}
hadex.RegisterCallbackTable(sampleSound.input)

if sound.IsSoundMuted() then
  sample.note("sound starts muted")
end

sound.PlaySFX("sounds/start.ogg?group=-1", false)
