-- A scene whose label a timer of the main script keeps after the scene
-- closed (the main script closes it).
MakeScene{
  name = "outlived",
  Window2D{
    name = "outlivedwindow", x = 0, y = 0, w = 320, h = 240,
    SpriteText{ name = "outlivedlabel", x = 10, y = 10, w = 200, h = 20, label = "#here" },
  },
}
