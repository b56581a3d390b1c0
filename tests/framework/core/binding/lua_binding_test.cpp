#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../framework_fixture.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_mappable.h"
#include "support/limited_allocator.h"

namespace {

// A scriptable object with a few typed methods.
class Counter : public ILuaMappable {
 public:
  void RegisterLuaMethods(VLuaMethodTable& methods) override {
    methods.Bind("Add", this, &Counter::Add);
    methods.Bind("Name", this, &Counter::Name);
    methods.Bind("Flag", this, &Counter::Flag);
    methods.Bind("Where", this, &Counter::Where);
    methods.Bind("Twice", &Twice);
    methods.Bind("Echo", this, &Counter::Echo);
  }
  int32_t Add(int32_t n) { return total += n; }
  TString Name(TString prefix) { return prefix + "counter"; }
  bool Flag(bool b) { return !b; }
  VPoint Where() { return VPoint{3, -4}; }
  static int32_t Twice(int32_t n) { return 2 * n; }
  int32_t Echo(int32_t n) { return n; }
  int32_t total = 0;
};

class BindingTest : public FrameworkTest {
 protected:
  void Publish(const char* name, ILuaMappable& object) {
    object.PushToLua(world.get());
    lua_setglobal(world.get(), name);
  }
  LuaWorld world;
};

TEST_F(BindingTest, TypedAdaptersConvertWithoutChecks) {
  Counter counter;
  Publish("c", counter);
  ASSERT_EQ(Run(world.get(),
                "a = c.Add(2.9); b = c.Add('x'); n = c.Name(5); f = c.Flag(nil); g = c.Flag(0)\n"
                "p = c.Where(); px, py = p.x, p.y; t = c.Twice(-3.7)\n"
                "colon = c:Add()"),  // a colon call hands the proxy over: it counts as 0
            "");
  EXPECT_EQ(Global(world.get(), "a"), "2");
  EXPECT_EQ(Global(world.get(), "b"), "2");
  EXPECT_EQ(Global(world.get(), "n"), "5counter");
  EXPECT_EQ(Global(world.get(), "f"), "true");
  EXPECT_EQ(Global(world.get(), "g"), "false");
  EXPECT_EQ(Global(world.get(), "px") + "," + Global(world.get(), "py"), "3,-4");
  EXPECT_EQ(Global(world.get(), "t"), "-6");
  EXPECT_EQ(Global(world.get(), "colon"), "2");
}

// An integer argument follows the language's number rules (a string that
// reads as a number is one) and is clamped to 32 bits: a script's 1e10 or
// 1/0 never reaches a plain conversion.
TEST_F(BindingTest, IntegerArgumentsReadNumericStringsAndClamp) {
  Counter counter;
  Publish("c", counter);
  const struct {
    const char* argument;
    const char* result;
  } cases[] = {
      {"'7'", "7"},
      {"' -3.9 '", "-3"},
      {"'1e10'", "2147483647"},
      {"2147483648", "2147483647"},
      {"1e10", "2147483647"},
      {"-1e10", "-2147483648"},
      {"1/0", "2147483647"},
      {"-1/0", "-2147483648"},
      {"0/0", "0"},
      {"'x'", "0"},
      {"{}", "0"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(world.get(), std::string("r = c.Echo(") + c.argument + ")"), "") << c.argument;
    EXPECT_EQ(Global(world.get(), "r"), c.result) << c.argument;
  }
}

TEST_F(BindingTest, ProxiesAreCachedWeaklyAndCompareByObject) {
  Counter counter;
  Publish("first", counter);
  counter.PushToLua(world.get());
  lua_pushstring(world.get(), "first");
  lua_gettable(world.get(), LUA_GLOBALSINDEX);
  EXPECT_TRUE(lua_rawequal(world.get(), -1, -2));
  lua_settop(world.get(), 0);

  // Kept only as its id: after a collection the next push makes a new
  // table with the same id, equal to an older proxy under ==.
  ASSERT_EQ(Run(world.get(), "oldid = first.id; first = nil; collectgarbage()"), "");
  Publish("again", counter);
  ASSERT_EQ(Run(world.get(), "newid = again.id"), "");
  EXPECT_EQ(Global(world.get(), "newid"), Global(world.get(), "oldid"));
  ASSERT_EQ(Run(world.get(), "odd = again[true]"), "");
  EXPECT_EQ(Global(world.get(), "odd"), "nil");
}

TEST_F(BindingTest, DeadObjectsRaiseTheMapperErrorAndNeverReachMemory) {
  auto counter = std::make_unique<Counter>();
  Publish("c", *counter);
  ASSERT_EQ(Run(world.get(), "kept = c.Add; id = c.id"), "");
  counter.reset();
  ASSERT_EQ(Run(world.get(), "alive = c.Exists(); still = c.id"), "");
  EXPECT_EQ(Global(world.get(), "alive"), "false");
  EXPECT_EQ(Global(world.get(), "still"), Global(world.get(), "id"));
  // Through the proxy, and through a method closure kept from before.
  for (const char* call : {"c.Add(1)", "kept(1)"}) {
    const std::string error = Run(world.get(), call);
    EXPECT_NE(error.find("LuaMapper Error: Tried to call 'Add' on an invalid object\n"), std::string::npos)
        << call << ": " << error;
  }
  EXPECT_NE(LogText().find("LuaMapper Error: Tried to call 'Add' on an invalid object"), std::string::npos);
  // Two dead proxies are equal.
  Counter other;
  Publish("o", other);
  ASSERT_EQ(Run(world.get(), "live_vs_dead = (o == c)"), "");
  EXPECT_EQ(Global(world.get(), "live_vs_dead"), "false");
}

// Documentation beside registrations: a base class's entries cover what the
// base registers, a derived class's what it adds after (and around) the
// base's registration; a method outside every table has none.
constexpr VLuaDoc kBaseDocs[] = {
    {"Shared", "() -> nothing", "The base's."},
    {"Base", "(n: integer) -> integer", "Only the base's."},
};
constexpr VLuaDoc kDerivedDocs[] = {
    {"Shared", "() -> nothing", "The derived one's."},
    {"Own", "() -> nothing", "Before the base registers."},
    {"After", "() -> nothing", "After the base registered."},
    {"LIMIT", ": integer", "A number field."},
    {"KINDS", ": table", "A table the registration sets itself."},
};

class DocumentedBase : public ILuaMappable {
 public:
  void RegisterLuaMethods(VLuaMethodTable& methods) override {
    const auto docs = methods.Document(kBaseDocs);
    methods.AddRaw("Shared", [](lua_State*) { return 0; });
    methods.Bind("Base", this, &DocumentedBase::Base);
  }
  int32_t Base(int32_t n) { return n; }
};

class DocumentedDerived : public DocumentedBase {
 public:
  void RegisterLuaMethods(VLuaMethodTable& methods) override {
    const auto docs = methods.Document(kDerivedDocs);
    methods.AddRaw("Own", [](lua_State*) { return 0; });
    DocumentedBase::RegisterLuaMethods(methods);
    methods.AddRaw("Shared", [](lua_State*) { return 0; });
    methods.AddRaw("After", [](lua_State*) { return 0; });
    methods.AddNumber("LIMIT", 3);
    methods.NoteField("KINDS");
    methods.AddRaw("Undocumented", [](lua_State*) { return 0; });
  }
};

class RecordingCatalog : public VLuaMethodCatalog {
 public:
  RecordingCatalog() : mBefore(Install(this)) {}
  ~RecordingCatalog() override { Install(mBefore); }
  void OnMethod(uint32_t, const char* name, const std::string& parameters,
                const VLuaDoc* doc) override {
    methods[name] = {parameters, doc ? doc->summary : "(none)"};
  }
  void OnDocs(lua_State*, const char* table, VLuaDocs docs) override {
    given.push_back({table ? table : "(methods)", docs.size()});
  }
  std::map<std::string, std::pair<std::string, std::string>> methods;
  std::vector<std::pair<std::string, size_t>> given;

 private:
  VLuaMethodCatalog* mBefore;
};

// An allocation that fails anywhere while an object's methods are bound
// (the world's first binding included) is the script's memory error, and
// leaves nothing behind: what was made goes with the state (the leak check
// at the end of the run finds none of it).
TEST_F(BindingTest, AFailedAllocationWhileMethodsAreBoundLeavesNothingBehind) {
  bool bound = false;
  for (int failAt = 1; failAt < 1000 && !bound; ++failAt) {
    SCOPED_TRACE(failAt);
    test_support::LimitedAllocator allocator;
    allocator.FailAt(failAt);
    lua_State* L = lua_newstate(test_support::LimitedAllocator::Allocate, &allocator);
    if (L == nullptr) continue;
    Counter counter;
    const int status = lua_cpcall(
        L,
        [](lua_State* state) {
          static_cast<Counter*>(lua_touserdata(state, 1))->PushToLua(state);
          return 0;
        },
        &counter);
    EXPECT_TRUE(status == 0 || status == LUA_ERRMEM) << status;
    bound = status == 0;
    lua_close(L);
    EXPECT_EQ(allocator.Used(), 0u);
  }
  EXPECT_TRUE(bound);
}

TEST_F(BindingTest, EachRegistrationFindsTheDocumentationBesideIt) {
  RecordingCatalog catalog;
  DocumentedDerived object;
  Publish("d", object);
  using Entry = std::pair<std::string, std::string>;
  EXPECT_EQ(catalog.methods["Own"], Entry("", "Before the base registers."));
  EXPECT_EQ(catalog.methods["Base"], Entry("(integer)", "Only the base's."));
  // Registered last by the derived class, under its own table again.
  EXPECT_EQ(catalog.methods["Shared"], Entry("", "The derived one's."));
  EXPECT_EQ(catalog.methods["After"], Entry("", "After the base registered."));
  EXPECT_EQ(catalog.methods["LIMIT"], Entry("", "A number field."));
  EXPECT_EQ(catalog.methods["KINDS"], Entry("", "A table the registration sets itself."));
  EXPECT_EQ(catalog.methods["Undocumented"], Entry("", "(none)"));
  using Given = std::pair<std::string, size_t>;
  EXPECT_EQ(catalog.given, (std::vector<Given>{{"(methods)", 5}, {"(methods)", 2}}));
  DocumentGlobals(world.get(), "tools", kBaseDocs);
  EXPECT_EQ(catalog.given.back(), Given("tools", 2));
}

}  // namespace
