-- Sets a global and returns a value, so a test can see that it ran.
greeting = "hello from " .. (where or "nowhere")
return 42
