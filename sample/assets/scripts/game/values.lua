-- The sample game's value definitions.
values = {
  ["app_soundlevel"] = 80,
  ["app_musiclevel"] = 60,
  ["sample.clicks"] = 0,
}
