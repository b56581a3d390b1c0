-- The globals of every object script: __do_thread runs a named function of
-- the script as a thread and reports its end; pause and delay wrap the
-- script's Yield and SetDelay.
function __do_thread(func, thread, p0, p1, p2, p3, p4, p5, p6, p7, p8, p9)
  if (type(_G[func]) == 'function') then
    _G[func](p0, p1, p2, p3, p4, p5, p6, p7, p8, p9);
    __thread_complete(func, thread, true);
  else
    error('Function ' .. func .. ' not found.');
  end
end

function pause(t)
  return Yield(t);
end

function delay(t)
  SetDelay(t);
end
