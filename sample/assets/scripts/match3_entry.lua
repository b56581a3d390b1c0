-- The way into the sample's match-three board while the title is shown:
-- the M key (without Ctrl or Alt, and not while a text box takes the keys)
-- opens "scenes/match3.lua" as a modal layer over the title, and the title
-- stays until the board is closed. The key works only while the title is on
-- top, and the title drops it when it closes (m3.TitleMayClose).
sample.match3 = sample.match3 or {}
local m3 = sample.match3

m3.titleKeys = m3.titleKeys or {
  onkeydown = function(key, shift, ctrl, alt)
    if key == 77 and not m3.open and sample.KeyPressed() and not sample.KeyInSameInstant() and
        sample.HotKey(ctrl, alt) and sample.KeyLayer() == "title" then
      m3.open = true
      -- With the next commands, while the title is still the screen on top
      -- (a title button's command in the same instant may have gone first).
      sample.ForLayer("title", function()
        -- A board that cannot open is said on screen and leaves the key free.
        local _, why = sample.OpenScreen("scenes/match3.lua", "The match-three board")
        if why then m3.open = false end
      end, function()
        -- The key is free again, unless the title's button opened the board.
        if not scene.FindModalByName("match3") then m3.open = false end
      end)
    end
  end,
}
-- Registered once however often the title opens.
hadex.UnregisterCallbackTable(m3.titleKeys)
hadex.RegisterCallbackTable(m3.titleKeys)

-- Asked by the title before it closes: false while the board is open.
function m3.TitleMayClose()
  if m3.open then return false end
  hadex.UnregisterCallbackTable(m3.titleKeys)
  return true
end
