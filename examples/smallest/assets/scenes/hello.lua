-- The game's one screen: a coloured window with a line of text.
MakeScene{
  name = "hello",
  Window2D{
    name = "hellowindow",
    x = 0, y = 0, w = 640, h = 480,
    bgcolor = { 0.12, 0.2, 0.38, 1 },
    SpriteText{
      name = "greeting",
      x = 320, y = 240, w = 600, h = 60,
      font = { "", 40, { 1.0, 0.86, 0.5, 1.0 } },
      flags = 1,
      label = "#Hello from the smallest game",
    },
  },
}
