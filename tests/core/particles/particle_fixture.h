#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../render/texture/texture_fixture.h"
#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_services.h"
#include "core/platform/log/log.h"
#include "core/platform/script/script.h"
#include "lua/lua.h"

// Particle systems on a memory display: the services over the fixture's
// settings and texture context, a log in a temporary folder, and helpers
// that run script text and read particle records.
class ParticleTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "particles-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mLogFolder = pattern;
    SetLogFile(mLogFolder.c_str());
    services = std::make_shared<TParticleServices>(settings, context);
  }
  void TearDown() override {
    services.reset();
    SetLogFile(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(mLogFolder, ignored);
    TextureFixture::TearDown();
  }

  std::unique_ptr<TLuaParticleSystem> MakeSystem(const std::string& script = {}) {
    auto system = std::make_unique<TLuaParticleSystem>(services);
    if (!script.empty()) {
      EXPECT_TRUE(system->LoadScript(TString(script.c_str())));
    }
    return system;
  }
  // The floats of the first live particle's record from `first` on.
  static std::vector<float> LiveRecord(const TLuaParticleSystem& system, uint32_t first,
                                       uint32_t count) {
    const TParticleCollection& pool = system.Collection();
    if (pool.FirstLive() == TParticleCollection::kNone) return {};
    const float* record = pool.Record(pool.FirstLive());
    return std::vector<float>(record + first, record + first + count);
  }
  // The global's tostring form in the system's state, read raw (past a
  // guard a script set on its globals).
  static std::string Global(TLuaParticleSystem& system, const char* name) {
    lua_State* L = system.GetState();
    const int top = lua_gettop(L);
    lua_pushstring(L, "tostring");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_call(L, 1, 1);
    const char* text = lua_tostring(L, -1);
    std::string result = text != nullptr ? text : "";
    lua_settop(L, top);
    return result;
  }
  std::string LogText() const {
    std::ifstream in(mLogFolder + "/logfile.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::shared_ptr<TParticleServices> services;

 private:
  std::string mLogFolder;
};
