#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/3d/scriptable_node.h"
#include "script_fixture.h"
#include "support/address_space_limit.h"
#include "support/temp_folder.h"

namespace {

// A scriptable node that records the ends of its play thread and can run
// an action when one ends.
class PlayerNode : public VScriptableNode {
 public:
  std::string GetName() const override { return "player"; }
  void OnPlayComplete(const TString& function) override {
    completed.push_back(function.CStr());
    if (onComplete) onComplete();
  }
  std::vector<std::string> completed;
  std::function<void()> onComplete;
};

class ScriptableTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    node = std::make_shared<PlayerNode>();
    node->SetSceneContext(sceneContext);
    Publish(*node);
  }
  void TearDown() override {
    node.reset();
    ScriptFixture::TearDown();
  }
  // Makes the node's script and runs the text in it.
  std::shared_ptr<VScript> Script(const std::string& text) {
    std::shared_ptr<VScript> script = node->GetScript();
    EXPECT_TRUE(script);
    if (script) {
      EXPECT_EQ(InScript(script, text), "");
    }
    return script;
  }
  std::shared_ptr<VLuaTable> Description(const std::string& text) {
    EXPECT_EQ(Main("desc = " + text), "");
    lua_getglobal(main.get(), "desc");
    return VLuaTable::FromStack(main.get());
  }

  std::shared_ptr<PlayerNode> node;
};

TEST_F(ScriptableTest, DoThreadRunsANamedFunctionWithArgumentsCopiedFromTheCallersWorld) {
  auto script = Script(
      "function walk(a, b, t) trail = a .. b .. t.x; pause(100); trail = trail .. '-on'; end "
      "function many(a, b, c, d, e, f, g, h, i, j, k) tenth = j; eleventh = k end");
  EXPECT_EQ(Main("ok = node.DoThread('t', 'walk', 'x', 'y', {x = 'z'})"), "");
  EXPECT_EQ(MainValue("ok"), "true");
  EXPECT_EQ(ScriptValue(script, "trail"), "xyz");
  EXPECT_EQ(Main("alive = node.GetThread('t') ~= nil"), "");
  EXPECT_EQ(MainValue("alive"), "true");
  Step(100);
  EXPECT_EQ(ScriptValue(script, "trail"), "xyz-on");
  EXPECT_EQ(Main("gone = node.GetThread('t') == nil"), "");
  EXPECT_EQ(MainValue("gone"), "true") << "a thread that ended is forgotten";

  EXPECT_EQ(Main("node.DoThread('', 'many', 1,2,3,4,5,6,7,8,9,10,11,12)"), "");
  EXPECT_EQ(ScriptValue(script, "tenth"), "10");
  EXPECT_EQ(ScriptValue(script, "eleventh"), "nil") << "at most ten arguments arrive";
}

// Whatever a script hands a node's own world arrives safely: wide text arrives
// as the same wide text, and a function bound to its object (a C function
// with upvalues, which would arrive without them) or a coroutine's wrapper
// does not cross, as a Lua function does not.
TEST_F(ScriptableTest, ValuesThatCannotCrossWholeArriveInTheirNearestFormOrNotAtAll) {
  auto script = Script(
      "function text(s) got = type(s) .. ' ' .. tostring(s == L\"wide text\") end\n"
      "function call(f) got = type(f); if f then got = got .. ' ' .. tostring(pcall(f)) end end");
  EXPECT_EQ(Main("node.DoThread('t', 'text', L\"wide text\")"), "");
  EXPECT_EQ(ScriptValue(script, "got"), "wstring true");
  const struct {
    const char* value;
    const char* got;
  } functions[] = {{"node.GetThread", "nil"},
                   {"coroutine.wrap(function() end)", "nil"},
                   {"print", "function true"}};
  for (const auto& f : functions) {
    EXPECT_EQ(Main(std::string("node.DoThread('t', 'call', ") + f.value + ")"), "") << f.value;
    EXPECT_EQ(ScriptValue(script, "got"), f.got) << f.value;
  }
  EXPECT_EQ(Main("node.Play('call', node.GetThread)"), "");
  EXPECT_EQ(ScriptValue(script, "got"), "nil");
}

// A table arrives whole however deep it nests (a list a script built in a
// loop): the copy walks it level by level, not by native recursion. A table
// held at two places arrives at both, a copy at each, and one that holds
// itself arrives without its loop.
TEST_F(ScriptableTest, TablesArriveWholeHoweverDeepTheyNest) {
  auto script = Script(
      "function depth(t) local n = 0; while type(t) == 'table' do n = n + 1; last = t.v; t = t.next end; "
      "got = n .. ' ' .. last end\n"
      "function shared(t) got = (t.a.v + t.b.w.v) .. ' ' .. tostring(t.a == t.b.w) end\n"
      "function loop(t) got = t.v .. ' ' .. tostring(t.me) .. ' ' .. tostring(t.sub.up) .. ' ' .. t.sub.v end");
  for (const int levels : {3, 201, 5000, 200000}) {
    const std::string count = std::to_string(levels);
    EXPECT_EQ(Main("local deep = {v = 1}; local t = deep\n"
                   "for i = 2, " + count + " do t.next = {v = i}; t = t.next end\n"
                   "node.DoThread('t', 'depth', deep)"),
              "");
    EXPECT_EQ(ScriptValue(script, "got"), count + " " + count);
  }
  EXPECT_EQ(Main("local s = {v = 2}; node.DoThread('t', 'shared', {a = s, b = {w = s}})"), "");
  EXPECT_EQ(ScriptValue(script, "got"), "4 false");
  EXPECT_EQ(Main("local t = {v = 3, sub = {v = 4}}; t.me = t; t.sub.up = t\n"
                 "node.DoThread('t', 'loop', t)"),
            "");
  EXPECT_EQ(ScriptValue(script, "got"), "3 nil nil 4");
}

// Every table of the source arrives whole, however many pairs it holds:
// a million and one numbers, two hundred tables of ten thousand.
TEST_F(ScriptableTest, TablesArriveWholeHoweverManyPairsTheyHold) {
  auto script =
      Script("function pairsOfTwoLevels(t) local n = 0; for _, v in pairs(t) do n = n + 1; "
             "if type(v) == 'table' then for _ in pairs(v) do n = n + 1 end end end; got = n end");
  EXPECT_EQ(Main("local t = {}; for i = 1, 1000001 do t[i] = i end\n"
                 "node.DoThread('t', 'pairsOfTwoLevels', t)"),
            "");
  EXPECT_EQ(ScriptValue(script, "got"), "1000001");
  EXPECT_EQ(Main("local t = {}; for i = 1, 200 do local w = {}; for j = 1, 10000 do w[j] = j end; "
                 "t[i] = w end\n"
                 "node.DoThread('t', 'pairsOfTwoLevels', t)"),
            "");
  EXPECT_EQ(ScriptValue(script, "got"), "2000200");
}

// A table held at several places is copied anew at each, so one held twice
// at every level doubles the copy with each level: the copies again are
// bounded by the memory they take (64 MiB), the tables met again past it
// are left out, and the cut is said with the node. A copy within the bound
// arrives whole.
TEST_F(ScriptableTest, CopiesAgainOfSharedTablesAreBoundedByMemoryAndTheCutIsSaid) {
  auto script = Script(
      "function count(t) local n = 0; local function walk(x) n = n + 1; "
      "for _, v in pairs(x) do walk(v) end end; walk(t); got = n end\n"
      "function pairsOfTwoLevels(t) local n = 0; for _, v in pairs(t) do n = n + 1; "
      "for _ in pairs(v) do n = n + 1 end end; got = n end");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Main("local t = {}; for i = 1, 12 do t = { a = t, b = t } end\n"
                 "node.DoThread('t', 'count', t)"),
            "");
  EXPECT_EQ(ScriptValue(script, "got"), "8191") << "a copy within the bound arrives whole";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  EXPECT_EQ(Main("local t = {}; for i = 1, 24 do t = { a = t, b = t } end\n"
                 "node.DoThread('doubling', 'count', t)"),
            "");
  const int arrived = std::stoi(ScriptValue(script, "got"));
  EXPECT_LT(arrived, 1 << 20) << "2^25 - 1 tables in the whole copy";
  EXPECT_GT(arrived, 100000);
  // A wide table of values that do not cross, held at every place of
  // another, makes next to nothing, but each place walks it whole: in a
  // table copied again every pair passed over counts, so that the walk ends
  // within the bound instead of lasting as long as the product of the two.
  EXPECT_EQ(Main("local f = function() end; local w = {}; for i = 1, 1000 do w[i] = f end; w[1001] "
                 "= true\n"
                 "local t = {}; for i = 1, 3000 do t[i] = w end\n"
                 "node.DoThread('wide', 'pairsOfTwoLevels', t)"),
            "");
  const int walked = std::stoi(ScriptValue(script, "got"));
  EXPECT_LT(walked, 3000 * 2) << "3,003,000 pairs walked in the whole copy";
  EXPECT_GT(walked, 1900) << "the places walked within the bound arrive";
  const std::string said = testing::internal::GetCapturedStderr();
  for (const char* thread : {"doubling", "wide"}) {
    EXPECT_NE(
        said.find(std::string("DoThread(\"") + thread + "\", \"" +
                  (std::string(thread) == "wide" ? "pairsOfTwoLevels" : "count") +
                  "\") to the script of node \"player\": the copy is cut: tables held at several "
                  "places are copied anew at each, and doing so would take more than 64 MiB;"),
        std::string::npos)
        << said;
  }
  EXPECT_EQ(test_support::CountOccurrences(said, "\n"), 2) << said;
}

// A node that makes its script only when asked for one (a tile back) makes
// it for Play, as for DoThread; any other node's Play without a script does
// nothing.
TEST_F(ScriptableTest, PlayMakesTheScriptOfANodeThatMakesItWhenAsked) {
  class LazyNode : public PlayerNode {
   protected:
    bool MakesScriptWhenAsked() const override { return true; }
  };
  EXPECT_EQ(Main("node.Play('Nothing')"), "");
  EXPECT_FALSE(node->HasScript());
  const auto lazy = std::make_shared<LazyNode>();
  lazy->SetSceneContext(sceneContext);
  Publish(*lazy);
  EXPECT_EQ(Main("node.Play('Nothing')"), "");
  EXPECT_TRUE(lazy->HasScript());
}

TEST_F(ScriptableTest, ThreadsThatFailAreLoggedAndLeaveNothingBehind) {
  auto script = Script("function later() pause(50); error('broken wheel') end");
  EXPECT_EQ(Main("ok = node.DoThread('t', 'nope')"), "");
  EXPECT_EQ(MainValue("ok"), "false");
  EXPECT_TRUE(LogHas("Function nope not found.")) << LogText();
  EXPECT_FALSE(node->GetThread("t"));

  EXPECT_EQ(Main("ok = node.DoThread('t', 'later')"), "");
  EXPECT_EQ(MainValue("ok"), "true");
  Step(50);
  EXPECT_TRUE(LogHas("broken wheel")) << LogText();
  EXPECT_FALSE(node->GetThread("t") && node->GetThread("t")->CoroutineActive());
}

// A thread that ends itself (started again under its own name, or with
// all the node's threads) and then fails is named all the same, once.
TEST_F(ScriptableTest, AThreadThatEndedItselfAndThenFailsIsNamedOnce) {
  const struct {
    const char* label;
    const char* ending;
  } cases[] = {
      {"started again", "Self().DoThread('t', 'idle')"},
      {"all killed", "Self().KillAllThreads()"},
  };
  auto script = Script("function idle() pause(1000) end");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(InScript(script, std::string("function ending() ") + c.ending + "; error('after " + c.label +
                                   "') end"),
              "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Main("node.DoThread('t', 'ending')"), "");
    Step(1000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test_support::CountOccurrences(said, std::string("after ") + c.label), 1) << said;
  }
}

// A function the script of the node lacks, asked for by the node's "play"
// or by a script's DoThread, is named with the node and the file that
// should define it (the include, or the script that asked), not at a line
// of the engine's own chunk.
TEST_F(ScriptableTest, AFunctionTheScriptLacksIsNamedWithTheNodeAndTheFile) {
  Put("assets/door.lua", "function Open() end");
  testing::internal::CaptureStderr();
  node->ReadScriptDescription(*Description("{ include = 'door.lua', play = 'Swing' }"));
  EXPECT_FALSE(node->IsPlaying());
  EXPECT_EQ(Main("ok = node.DoThread('t', 'Slam')"), "");
  EXPECT_EQ(MainValue("ok"), "false");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "door.lua: Function Swing not found. The script of node 'player' does not define it.\n"
            "[string \"ok = node.DoThread('t', 'Slam')\"]:1: Function Slam not found. The script of node "
            "'player' does not define it.\n");
}

// An include that does not compile is named once, at the line the compiler
// gives, and one that cannot be read once for its file; the play function
// either would have defined is not named again as a function not found.
TEST_F(ScriptableTest, AnIncludeThatDoesNotCompileIsNamedOnceAtItsLine) {
  Put("assets/gate.lua", "function Swing()\n  angle = = 90\nend\n");
  testing::internal::CaptureStderr();
  node->ReadScriptDescription(*Description("{ include = 'gate.lua', play = 'Swing' }"));
  EXPECT_FALSE(node->IsPlaying());
  EXPECT_EQ(Main("ok = node.DoThread('t', 'Swing')"), "");
  EXPECT_EQ(MainValue("ok"), "false");
  for (int i = 0; i < 2; ++i) {
    node->ReadScriptDescription(*Description("{ include = 'hinge.lua', play = 'Swing' }"));
    node->NewScript();
    EXPECT_FALSE(node->StartThread("Swing", 0, "t"));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gate.lua:2: unexpected symbol near `='\n"
            "hinge.lua: the script that node 'player' includes cannot be read (the file is not "
            "there, or is no file)\n");
}

// A finalizer of the node's script that asks for its node as the script
// closes leaves nothing allocated (the sanitizer's leak check): when the
// script is made anew it gets the node, whose methods it made are freed as
// the script closes; when the node goes, it is told the node is gone.
TEST_F(ScriptableTest, AFinalizerAskingForItsNodeAsTheScriptClosesLeavesNothing) {
  // The node's proxy that the script made is collected first, so that the
  // finalizer's GetSelf makes a new one, with its methods.
  const std::string finalizer =
      "kept = newproxy(true)\n"
      "getmetatable(kept).__gc = function() asked = GetSelf().GetName() end\n"
      "collectgarbage()";
  Script(finalizer);
  testing::internal::CaptureStderr();
  node->NewScript();
  Script(finalizer);
  node.reset();
  Step(0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(test_support::CountOccurrences(said, "Tried to call 'GetSelf' on an invalid object"), 1) << said;
}

TEST_F(ScriptableTest, ThreadsAreReplacedAndKilledByName) {
  auto script = Script("function tick(tag) while true do ticks = (ticks or '') .. tag; pause(10) end end");
  EXPECT_EQ(Main("node.DoThread('t', 'tick', 'a')"), "");
  Step(10);
  EXPECT_EQ(ScriptValue(script, "ticks"), "aa");
  EXPECT_EQ(Main("node.DoThread('t', 'tick', 'b')"), "");
  Step(10);
  EXPECT_EQ(ScriptValue(script, "ticks"), "aabb") << "the old thread of that name was killed";
  EXPECT_EQ(Main("node.KillThread('t')"), "");
  Step(10);
  EXPECT_EQ(ScriptValue(script, "ticks"), "aabb");

  EXPECT_EQ(Main("node.DoThread('u', 'tick', 'c'); node.DoThread('v', 'tick', 'd')"), "");
  EXPECT_EQ(Main("node.KillAllThreads()"), "");
  Step(10);
  EXPECT_EQ(ScriptValue(script, "ticks"), "aabbcd");
  EXPECT_EQ(Main("none = node.GetThread('never') == nil"), "");
  EXPECT_EQ(MainValue("none"), "true");
}

// The threads of a node's script that end without a name (made with
// NewThread in it, or started by DoThread under an empty name) are let go
// by the script once nothing holds them; one that failed under a name is
// still found by it until it is killed or replaced. KillAllThreads from
// inside one of them ends them all, itself too.
TEST_F(ScriptableTest, EndedThreadsOfANodeAreLetGoAndNamedOnesStayFoundByName) {
  auto script =
      Script("function fail() pause(10) error('a failure') end\n"
             "function killall() pause(10) Self().KillAllThreads() gAfterKill = true end\n"
             "function Churn(n) for i = 1, n do NewThread().Start(function() end) end end");
  const auto kept = [&script] {
    std::vector<std::shared_ptr<VScript>> threads;
    script->GetThreads(threads);
    return threads.size();
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(Main("node.DoThread('named', 'fail') for i = 1, 200 do node.DoThread('', 'fail') end"),
            "");
  EXPECT_EQ(InScript(script, "Churn(500)"), "");
  Step(10);
  EXPECT_EQ(InScript(script, "collectgarbage()"), "");
  Step(0);
  EXPECT_EQ(kept(), 1u);
  const std::shared_ptr<VScript> named = node->GetThread("named");
  ASSERT_TRUE(named);
  EXPECT_FALSE(named->CoroutineActive());
  EXPECT_EQ(Main("found = node.GetThread('named') ~= nil"), "");
  EXPECT_EQ(MainValue("found"), "true");

  EXPECT_EQ(
      Main("node.DoThread('k', 'killall') node.DoThread('w', 'fail') node.DoThread('', 'fail')"),
      "");
  Step(10);
  Step(10);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(kept(), 0u);
  EXPECT_FALSE(node->GetThread("named"));

  // The node goes with thousands of its threads waiting, held, and dropped
  // but not let go yet.
  EXPECT_EQ(
      InScript(script,
               "held = {} for i = 1, 2000 do\n"
               "  local t = NewThread() t.Start(function() pause(math.mod(i, 2) * 100000) end)\n"
               "  if math.mod(i, 3) == 0 then held[i] = t end\n"
               "end collectgarbage()"),
      "");
  script.reset();
  node.reset();
  Step(0);
}

TEST_F(ScriptableTest, ThePlayThreadReportsItsEndAndCanRestartItselfFromInside) {
  auto script = Script(
      "function dance(n) steps = (steps or 0) + n; pause(10); steps = steps + n end "
      "function jump() Self().Play('dance', 100); steps = -1 end");
  EXPECT_EQ(Main("node.Play('dance', 1)"), "");
  EXPECT_TRUE(node->IsPlaying());
  EXPECT_EQ(ScriptValue(script, "__playfunc"), "dance");
  Step(10);
  EXPECT_FALSE(node->IsPlaying());
  EXPECT_EQ(ScriptValue(script, "steps"), "2");
  EXPECT_EQ(node->completed, std::vector<std::string>{"dance"});

  // Play from inside the play thread: the caller never runs on.
  EXPECT_EQ(InScript(script, "steps = 0"), "");
  node->StartPlayThread("jump", 0);
  EXPECT_EQ(ScriptValue(script, "steps"), "100");
  Step(10);
  EXPECT_EQ(ScriptValue(script, "steps"), "200");
  EXPECT_EQ(node->completed, (std::vector<std::string>{"dance", "dance"}));

  EXPECT_EQ(Main("node.Play('dance', 1); node.Stop()"), "");
  EXPECT_FALSE(node->IsPlaying());
}

TEST_F(ScriptableTest, APlayFunctionThatRestartsOnCompletionKeepsItsNewThread) {
  auto script = Script("function loop() laps = (laps or 0) + 1; pause(10) end");
  node->onComplete = [this] {
    if (node->completed.size() < 3) node->StartPlayThread("loop", 0);
  };
  node->StartPlayThread("loop", 0);
  for (int i = 0; i < 2; ++i) {
    Step(10);
    EXPECT_TRUE(node->IsPlaying()) << "lap " << i;
  }
  Step(10);
  EXPECT_FALSE(node->IsPlaying());
  EXPECT_EQ(ScriptValue(script, "laps"), "3");
}

TEST_F(ScriptableTest, ANodeReleasedWhileItsThreadsWaitIsSafe) {
  Script("function wait() pause(100); reached = true end");
  node->StartPlayThread("wait", 0);
  EXPECT_EQ(Main("node.DoThread('t', 'wait')"), "");
  node.reset();
  Step(100);
  Step(100);
  EXPECT_EQ(Main("ok = pcall(function() node.Play('wait') end)"), "");
  EXPECT_EQ(MainValue("ok"), "false") << "the dead node's methods refuse the call";
}

TEST_F(ScriptableTest, ANodeReleasedByItsOwnCompletionIsSafe) {
  Script("function finish() pause(10) end");
  node->onComplete = [this] { node.reset(); };
  node->StartPlayThread("finish", 0);
  Step(10);
  EXPECT_FALSE(node);
  Step(10);
}

TEST_F(ScriptableTest, WithoutAScriptTheMethodsDoNothingOrRaise) {
  EXPECT_NE(Main("node.DoThread('t', 'f')").find(
                "DoThread called when no script was yet created. 'NewScript' must be called first."),
            std::string::npos);
  EXPECT_EQ(Main("node.Play('f'); node.Stop(); node.KillThread('t'); node.KillAllThreads()"), "");
  EXPECT_EQ(Main("playing = node.IsPlaying()"), "");
  EXPECT_EQ(MainValue("playing"), "false");
  EXPECT_FALSE(node->HasScript());
  EXPECT_FALSE(node->PushNumber(1));

  node->ReadScriptDescription(*Description("{ play = 'f' }"));
  EXPECT_FALSE(node->HasScript()) << "play alone makes no script";
  Script("");
  EXPECT_NE(Main("node.DoThread(1)").find("bad argument #1 to `DoThread' (bad argument to DoThread. Expected 'string, string, ...')"),
            std::string::npos);
}

// A node whose script could not be made for want of memory fails a thread
// asked of it for want of memory (the language's memory error), not as if
// no script had been asked for.
TEST_F(ScriptableTest, ANodeWhoseScriptLackedMemoryFailsItsThreadsForWantOfMemory) {
  const int ended = test_support::RunInAddressSpaceLimit(test_support::kRuntimeRoomBytes, [this] {
    {
      const test_support::TightAddressSpace tight(test_support::kLessThanALuaStateBytes);
      try {
        node->NewScript();
        return 1;
      } catch (const std::bad_alloc&) {
      }
    }
    if (node->HasScript()) return 2;
    lua_State* L = main.get();
    lua_getglobal(L, "node");
    lua_pushstring(L, "DoThread");
    lua_gettable(L, -2);
    lua_pushstring(L, "t");
    lua_pushstring(L, "f");
    const int status = lua_pcall(L, 2, 0, 0);
    const std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    return status == LUA_ERRMEM && error == "not enough memory" ? 0 : 3;
  });
  EXPECT_EQ(ended, 0);
}

TEST_F(ScriptableTest, DescriptionsIncludeScriptsOnceAndStartThePlayThread) {
  Put("assets/walker.lua", "runs = (runs or 0) + 1 function stroll(a, b) where = a .. b; pause(10) end");
  node->ReadScriptDescription(*Description("{ include = 'walker.lua', play = { 'stroll', 'park', 'side' } }"));
  ASSERT_TRUE(node->HasScript());
  auto script = node->GetScript();
  EXPECT_EQ(ScriptValue(script, "runs"), "1");
  EXPECT_EQ(ScriptValue(script, "where"), "parkside");
  EXPECT_TRUE(node->IsPlaying());
  EXPECT_EQ(node->GetInclude(), TString("walker.lua"));

  node->ReadScriptDescription(*Description("{ include = 'walker.lua' }"));
  EXPECT_EQ(ScriptValue(script, "runs"), "1") << "the same include is not run again";

  node->NewScript();
  EXPECT_EQ(ScriptValue(node->GetScript(), "runs"), "1") << "a new script runs the recorded include";

  node->ReadScriptDescription(*Description("{ include = 'missing.lua' }"));
  EXPECT_EQ(node->GetInclude(), TString("missing.lua")) << "recorded although it did not load";
  EXPECT_TRUE(LogHas("could not load 'missing.lua'")) << LogText();
}

TEST_F(ScriptableTest, TheNodeScriptKnowsItsNode) {
  auto script = Script("first = Self(); second = Self()");
  EXPECT_EQ(InScript(script, "same = rawequal(first, second) and first.Exists()"), "");
  EXPECT_EQ(ScriptValue(script, "same"), "true");
}

// A node's script is a Lua world of its own that loads the game's packages
// and factories, while the game's world never sees what the node loads.
TEST_F(ScriptableTest, TheNodeScriptLoadsTheGamesPackages) {
  RecordingSceneManager scenes{mTasks};
  FixedStrings strings;
  auto core = std::make_unique<Hadex>(platform, scenes, &strings);
  sceneContext->core = core.get();
  auto script = Script("package.load('hadex'); package.load('color')\n"
                       "id = hadex.id; colors = type(color)");
  EXPECT_EQ(ScriptValue(script, "id"), std::to_string(core->GetLuaId()));
  EXPECT_EQ(ScriptValue(script, "colors"), "table");
  EXPECT_EQ(Run(core->GetMainState(), "assert(color == nil)"), "");
  sceneContext->core = nullptr;
  core.reset();
}

}  // namespace
