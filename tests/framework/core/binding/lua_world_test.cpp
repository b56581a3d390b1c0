/*
 * Checks that two root scripts, each with its own Lua state, keep separate sets of packages,
 * factories and script objects. C++ makes packages and factories against a state, Lua text run in
 * that state loads them by name, and globals read back as text show which one answered. Other
 * cases build a world again after closing it, link one world to another as its parent, and close
 * states while handles into them are still held. A test that needs a state closed must run the
 * task list after it lets the script go.
 */
#include "framework/core/binding/lua_world.h"

#include <memory>
#include <string>

#include "../framework_fixture.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/binding/script.h"

namespace {

// A package that answers its tag to scripts.
class TaggedPackage : public ILuaPackage {
 public:
  TaggedPackage(lua_State* L, const char* name, double tag) : ILuaPackage(L, name), mTag(tag) {}
  // After a load, scripts read this as a field of the package's global, as in `shared.tag`.
  void RegisterLuaMethods(VLuaMethodTable& methods) override { methods.AddNumber("tag", mTag); }

 private:
  double mTag;
};

// A factory that stores `value` as the global "made".
LuaPackageFactory SetsMade(double value) {
  // The value is captured by copy because the factory runs at package.load, long after SetsMade
  // has returned. lua_settable pops both the key and the value.
  return [value](lua_State* L) {
    lua_pushstring(L, "made");
    lua_pushnumber(L, value);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
  };
}

class LuaWorldTest : public FrameworkTest {
 protected:
  void TearDown() override {
    // Without these resets the scripts would live until the fixture's destructor, which runs after
    // the base TearDown.
    first.reset();
    second.reset();
    FrameworkTest::TearDown();
  }
  // Destroys a root script and runs the task list, which closes its state.
  void Close(std::shared_ptr<VScript>& script) {
    script.reset();
    Step(0);
  }

  // These initializers run in the fixture's constructor, before SetUp, so they rely on mTasks
  // already being built with the base class.
  std::shared_ptr<VScript> first = VScript::Create(mTasks);
  std::shared_ptr<VScript> second = VScript::Create(mTasks);
};

TEST_F(LuaWorldTest, EachWorldLoadsItsOwnPackagesAndFactories) {
  lua_State* a = first->GetState();
  lua_State* b = second->GetState();
  // The packages are locals of the test body, so they end before TearDown, while both states are
  // still open.
  TaggedPackage inA(a, "shared", 1);
  TaggedPackage inB(b, "shared", 2);
  TaggedPackage onlyA(a, "alone", 3);
  ILuaPackage::RegisterFactory(a, "maker", SetsMade(10));
  ILuaPackage::RegisterFactory(b, "maker", SetsMade(20));
  EXPECT_EQ(ILuaPackage::FindPackage(a, "shared"), &inA);
  EXPECT_EQ(ILuaPackage::FindPackage(b, "shared"), &inB);
  EXPECT_EQ(ILuaPackage::FindPackage(b, "alone"), nullptr);

  // Both states run the same text, so a difference can only come from what each world holds: a
  // finds tag 1 and made 10, b finds 2 and 20.
  for (lua_State* L : {a, b})
    ASSERT_EQ(Run(L, "package.load('shared'); tag = shared.tag; package.load('maker')"), "");
  EXPECT_EQ(Global(a, "tag") + " " + Global(a, "made"), "1 10");
  EXPECT_EQ(Global(b, "tag") + " " + Global(b, "made"), "2 20");
  EXPECT_EQ(Run(a, "package.load('alone')"), "");
  EXPECT_NE(Run(b, "package.load('alone')").find("Attempt to load non-existant package: 'alone'"),
            std::string::npos);

  // Unloading in one world leaves the other's global, and its own package
  // stays loadable.
  ASSERT_EQ(Run(a, "package.unload('shared')"), "");
  EXPECT_EQ(Global(a, "shared"), "nil");
  EXPECT_EQ(Run(b, "assert(shared.tag == 2)"), "");
  EXPECT_EQ(Run(a, "package.load('shared'); assert(shared.tag == 1)"), "");
}

TEST_F(LuaWorldTest, AWorldMadeAgainStartsEmpty) {
  auto package = std::make_unique<TaggedPackage>(first->GetState(), "kept", 1);
  ILuaPackage::RegisterFactory(first->GetState(), "maker", SetsMade(1));
  // Both names are loaded before the close, so anything carried over would show up in the lookups
  // below.
  ASSERT_EQ(Run(first->GetState(), "package.load('kept'); package.load('maker')"), "");
  Close(first);
  // The package outlives its world; its end touches nothing of it.
  package.reset();

  // The new state may get the address of the closed one, so entries kept by address alone would
  // reappear here.
  first = VScript::Create(mTasks);
  lua_State* L = first->GetState();
  EXPECT_EQ(ILuaPackage::FindPackage(L, "kept"), nullptr);
  EXPECT_FALSE(ILuaPackage::HasFactory(L, "maker"));
  EXPECT_NE(Run(L, "package.load('kept')").find("non-existant package: 'kept'"), std::string::npos);
  EXPECT_NE(Run(L, "package.load('maker')").find("non-existant package: 'maker'"),
            std::string::npos);
}

TEST_F(LuaWorldTest, APackageLeavesTheRegistryOnlyWhileItHoldsTheName) {
  lua_State* L = first->GetState();
  auto old = std::make_unique<TaggedPackage>(L, "sound", 1);
  // Two live packages now share one name and the later one holds it. The end of the earlier one
  // must not remove the entry that points at its successor.
  TaggedPackage replacement(L, "sound", 2);
  old.reset();  // gone after its successor was made
  EXPECT_EQ(ILuaPackage::FindPackage(L, "sound"), &replacement);
  EXPECT_EQ(Run(L, "package.load('sound'); assert(sound.tag == 2)"), "");
}

TEST_F(LuaWorldTest, ScriptObjectsAreFoundOnlyInTheirWorld) {
  const std::shared_ptr<VScript> thread = first->NewThread();
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(VScript::FindByState(first->GetState()), first);
  EXPECT_EQ(VScript::FindByState(thread->GetState()), thread);
  EXPECT_EQ(VScript::FindByState(second->GetState()), second);
  // A thread has a lua_State of its own but shares the world of its root, so either pointer leads
  // to the same VLuaWorld.
  EXPECT_EQ(VLuaWorld::Find(thread->GetState()), VLuaWorld::Find(first->GetState()));
  EXPECT_NE(VLuaWorld::Find(first->GetState()), VLuaWorld::Find(second->GetState()));
  // Taken before the kill, because afterwards the pointer serves only as a key to look up and not
  // as a state to use.
  lua_State* threadState = thread->GetState();
  first->KillThread(threadState);
  EXPECT_EQ(VLuaWorld::Find(first->GetState())->FindScript(threadState), nullptr);
}

TEST_F(LuaWorldTest, AChildWorldFallsBackOnItsParent) {
  lua_State* parent = first->GetState();
  lua_State* child = second->GetState();
  // The link is made before any package exists, so the child has to consult its parent at lookup
  // time.
  VLuaWorld::Of(child)->SetParent(VLuaWorld::Of(parent));
  TaggedPackage game(parent, "scene", 1);
  TaggedPackage own(child, "own", 2);
  // Both worlds have an "effect", and the child's own wins: the script reads 3, not the parent's
  // 4.
  TaggedPackage shadowing(child, "effect", 3);
  TaggedPackage shadowed(parent, "effect", 4);
  ILuaPackage::RegisterFactory(parent, "maker", SetsMade(5));

  ASSERT_EQ(Run(child, "package.load('scene'); package.load('own'); package.load('effect'); "
                       "package.load('maker')\n"
                       "tags = scene.tag .. ' ' .. own.tag .. ' ' .. effect.tag"),
            "");
  EXPECT_EQ(Global(child, "tags"), "1 2 3");
  // The factory belongs to the parent but ran on the child's state, so its global landed in the
  // child.
  EXPECT_EQ(Global(child, "made"), "5");
  // The parent never sees the child's packages.
  EXPECT_EQ(ILuaPackage::FindPackage(parent, "own"), nullptr);

  // Once the parent's world is gone the child has only its own.
  Close(first);
  // The C++ object `game` is still alive here; it is the closing of its world that ends the
  // fallback.
  EXPECT_EQ(ILuaPackage::FindPackage(child, "scene"), nullptr);
  EXPECT_FALSE(ILuaPackage::HasFactory(child, "maker"));
  EXPECT_EQ(ILuaPackage::FindPackage(child, "own"), &own);
}

TEST_F(LuaWorldTest, ClosingAStateInvalidatesItsHandles) {
  // A state closed directly, without a script object.
  lua_State* L = lua_open();
  lua_pushstring(L, "value");
  const std::shared_ptr<VLuaWrapper> handle = VLuaWrapper::FromStack(L);
  ASSERT_TRUE(handle->IsValid());
  lua_close(L);
  EXPECT_FALSE(handle->IsValid());
  // Push reports failure through its result, so a holder may still call it after the state is
  // gone.
  EXPECT_FALSE(handle->Push());

  // A script object's state: invalid as soon as the script is destroyed.
  lua_pushnumber(second->GetState(), 7);
  const std::shared_ptr<VLuaWrapper> number = VLuaWrapper::FromStack(second->GetState());
  EXPECT_EQ(number->ToNumber(), 7);
  // No pass of the task list follows, so the handle turns invalid without waiting for one.
  second->Destroy();
  EXPECT_FALSE(number->IsValid());
}

}  // namespace
