MakeZones{
  ZonePoint{ name = "lost" },
  Zone{ name = "yard",
    ZonePoint{ name = "a", x = 1, y = 2 },
    ZonePoint{ name = "a", x = 3 },
    ZonePoint{ name = "b", x = 5, enabled = false },
    function() error("no") end,
    ZonePointConnection{ point1 = "a", point2 = "c" },
    CatMullRomConnection{ point1 = "a", point2 = "b", curve = { "q", "a" } },
    BezierConnection{ point1 = "b", point2 = "a", control = { "a", "z" }, interp = "cubic" },
    parent = { ZonePoint{ name = "p" } },
  },
}
