function GetClosure( f, ... ) return function() return f( arg[1], arg[2], arg[3], arg[4], arg[5], arg[6] ); end; end
-- GetClosure (f, ...): turns a call into a closure without arguments, which
-- passes on at most six of the call's arguments. The code stays on the first
-- line: the chunk is named by its own text, and messages show that line.
