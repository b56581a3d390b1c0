-- The sample game's sound: run once in the main Lua state by the main loop.
-- The title plays its theme, the garden cross-fades to its own and queues
-- two voice-over lines one after the other; every mouse click plays a click
-- effect; Alt+M mutes and unmutes. The levels and the mute switch are the
-- player's preferences, so they hold across runs.
sampleSound = {}

local kKeyM = 77

function sampleSound.OnTitle()
  sound.PlayMusic("sounds/title_theme.ogg", true, false)
  sample.note("music title")
end

function sampleSound.OnGarden()
  sound.PlayMusic("sounds/garden_theme.ogg", true, true)
  -- The first line stops the lines of an earlier visit that still play or
  -- wait, so that coming back to the garden does not pile them up.
  local voices = sound.GetPoolSounds("voices")
  for i = 1, table.getn(voices) do
    sound.PlayVO(voices[i], i == 1, false)
  end
  sample.note("music garden, " .. table.getn(voices) .. " voice-overs queued")
end

sampleSound.input = {
  onmousedown = function(x, y)
    sound.PlaySFX("sounds/click.ogg", false)
  end,
  onkeydown = function(key, shift, ctrl, alt)
    if key == kKeyM and sample.HotKey(ctrl, alt, { alt = true }) then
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
