-- The garden's paths: the places the creature can be sent to (the stops),
-- joined by straight lines and by curves, and the helper points that shape
-- the curves (outer points of the Catmull-Rom curves, Bezier controls).
MakeZones{
  Zone{
    name = "garden",
    ZonePoint{ name = "gate", x = 70, y = 545 },
    ZonePoint{ name = "bench", x = 300, y = 560 },
    ZonePoint{ name = "pond", x = 560, y = 555 },
    ZonePoint{ name = "tree", x = 730, y = 470 },
    ZonePoint{ name = "hill", x = 460, y = 480 },
    ZonePoint{ name = "well", x = 120, y = 455 },
    -- Shapes of the curves.
    ZonePoint{ name = "dip", x = 430, y = 610 },
    ZonePoint{ name = "pondback", x = 480, y = 520 },
    ZonePoint{ name = "reeds", x = 680, y = 560 },
    ZonePoint{ name = "treeback", x = 800, y = 380 },
    ZonePoint{ name = "rise", x = 620, y = 410 },
    ZonePoint{ name = "sweep", x = 280, y = 500 },

    ZonePointConnection{ point1 = "gate", point2 = "bench" },
    BezierConnection{ point1 = "bench", point2 = "pond", control = { "dip" } },
    CatMullRomConnection{ point1 = "pond", point2 = "tree", curve = { "pondback", "reeds", "treeback" } },
    BezierConnection{ point1 = "tree", point2 = "hill", control = { "rise" }, interp = "linear" },
    ZonePointConnection{ point1 = "hill", point2 = "bench" },
    ZonePointConnection{ point1 = "well", point2 = "gate" },
    BezierConnection{ point1 = "well", point2 = "hill", control = { "sweep" } },
  },
}
