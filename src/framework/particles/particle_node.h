#pragma once

#include <cstdint>
#include <memory>

#include "core/platform/text/string.h"
#include "framework/core/binding/hashed_name_table.h"
#include "framework/particles/data_source.h"
#include "framework/scene/nodes/v2d_node.h"

class TLuaParticleSystem;
class TParticleServices;
class TRenderer;
class VLuaTable;
class VNodeUpdates;

// The scene node of particle effects ("ParticleNode2D"): it owns named
// particle systems, gives each a group of named data sources through which
// live values reach the particle expressions ("dLocus", the emitter point,
// and "dScale", the drawing scale, are fed by the node itself), steps every
// system on its timed update "particles" (every 20 ms) and draws them when
// the scene is drawn. With "absolute" on (the default) particles live in
// display coordinates and stay where they were emitted; off, the whole
// effect moves with the node. A system holds the sources it was given, so a
// source replaced in or removed from its group stays alive for that system.
class V2DParticleNode : public V2DNode {
 public:
  using SystemPtr = std::shared_ptr<TLuaParticleSystem>;
  using SourceGroup = HashedNameTable<std::shared_ptr<VDataSource>>;

  V2DParticleNode();
  ~V2DParticleNode() override;
  // The updates the node runs itself take its clock.
  void OnUpdateClockSet(TClock* clock) override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(V2DParticleNode, V2DNode, Create)

  void OnAddedToScene(const VLuaTable& table) override;
  void WriteDescription(VSceneDescription& out) const override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  void OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) override;

  // A new system under the name (replacing one of that name or hash) with
  // its group's sources and, when `file` names a script, the script run.
  SystemPtr CreateParticleSystem(const TString& name, const TString& file);
  // Adds a system from a description: "name", "file", "datasources",
  // "vars". Nothing without a name and a file.
  void AddParticleSystem(const VLuaTable& description);
  SystemPtr FindParticleSystem(const TString& name) const;
  // Removes the system and its group; the empty name removes all.
  void RemoveParticleSystem(const TString& name);
  // Puts a source of `width` floats into the system's group (replacing one
  // of that name); a system made later gets it.
  void AddDataSource(const TString& system, const TString& source, uint8_t width,
                     const float* values);
  // Writes values into an existing source, as far as its width goes.
  void SetDataSourceValues(const TString& system, const TString& source, const float* values,
                           int count);
  // The source, or empty; makes nothing.
  std::shared_ptr<VDataSource> FindDataSource(const TString& system, const TString& source) const;
  // Feeds "dLocus" and "dScale" and draws every system (`renderer` may be
  // null: the sources are fed, nothing is drawn).
  void Draw(const VDrawSpec& state, TRenderer* renderer);
  // The timed update: steps every system while the node is visible; false
  // once the node holds no system.
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart);
  bool IsUpdating() const;

  // Registers the data-source function types in a system.
  static void RegisterDataSourceTypes(TLuaParticleSystem& system);

  bool IsAbsolute() const { return mAbsolute; }
  void SetAbsolute(bool absolute) { mAbsolute = absolute; }
  size_t SystemCount() const { return mSystems.Entries().size(); }
  const HashedNameTable<SystemPtr>& Systems() const { return mSystems; }

 private:
  std::shared_ptr<SourceGroup> Group(const TString& name, bool make);
  // Stores a source in a group: on the node's own (the scene's) services.
  void StoreSource(const TString& system, const TString& source,
                   std::shared_ptr<VDataSource> value);
  // Runs the script asset in the system's state.
  void RunScriptFile(TLuaParticleSystem& system, const TString& file);
  void StartUpdates();
  // Feeds "dLocus", "dScale" and the alpha from a drawing state, or from the
  // node's place in the tree when it has not been drawn yet.
  void FeedSources(const VDrawSpec& state);
  void FeedSourcesFromTree();

  HashedNameTable<std::shared_ptr<SourceGroup>> mDataSources;
  HashedNameTable<SystemPtr> mSystems;
  bool mAbsolute = true;
  bool mDrawn = false;
  std::unique_ptr<VNodeUpdates> mUpdates;
};
