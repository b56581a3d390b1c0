#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/render/display/vertex_set.h"
#include "framework/scene/3d/v3d_node.h"
#include "framework/scene/nodes/node_input_interfaces.h"
#include "host/display/raster/raster_types.h"
#include "lua/lua.h"

class TModel;
class TRenderer;
class TTexture;

// The renderer's material record: diffuse, ambient, specular and emissive
// colours and the specular power. All zero draws lit geometry black.
using TMaterialData = host::display::raster::Material;
// The renderer's lit mesh vertex: position, normal, texture coordinates.
using TMeshVertex = TLitVertex;

// The visible object of a 3-D scene: a 3-D node that draws a mesh model
// (a ".mesh" asset) or a small mesh written out vertex by vertex in its
// description, with a material, an optional texture, depth and culling
// settings, and, when asked, picking against the model's triangles. It is
// lit by the light nodes above it and by its window's ambient colour, and
// fires its Lua callbacks on the tables registered with it (its
// description among them).
class VObjectNode : public V3DNode, public IRenderable, public ISceneEventDispatcher {
 public:
  // Primitive kinds of the inline mesh, in the renderer's numbering.
  static constexpr int32_t kFirstPrimitive = 1;  // point list
  static constexpr int32_t kLastPrimitive = 6;   // triangle fan
  // The inline mesh is drawn with 16-bit indices: no more vertices than this.
  static constexpr uint32_t kMaxInlineVertices = 65535;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VObjectNode, V3DNode, Create)
  static std::shared_ptr<VObjectNode> CastFrom(const NodePtr& node);

  std::string GetName() const override { return mName; }

  // Reads "name", "material", "pick", "mask" and "texture", "model",
  // "zwrite", "ztest", "cull", then "mesh" when no model is set, registers
  // the table as a callback table, then the 3-D node's keys.
  void ReadDescription(const VLuaTable& table) override;
  // Reads "ambient", "diffuse", "specular", "emissive" ({r, g, b, a}; a
  // missing element reads 0; an absent key keeps the colour) and "reflect".
  virtual void SetMaterialData(const VLuaTable& table);
  // Pushes the material as a table SetMaterialData reads back; one result.
  virtual int GetMaterialData(lua_State* L) const;
  const TMaterialData* GetMaterial() const { return &mMaterial; }
  const std::shared_ptr<TModel>& GetModel() const { return mModel; }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  const std::vector<TMeshVertex>& GetInlineVertices() const { return mVertices; }
  int32_t GetPrimitiveMode() const { return mMode; }
  bool IsPickable() const { return mPick; }
  int32_t GetCullMode() const { return mCull; }

  // Drawing events reach the drawing handlers; nothing else is handled.
  void OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) override;
  // Draws the model or the inline mesh with the node's render states.
  void Draw(TRenderer& renderer, const VDrawSpec& state) const;
  // The node itself when it is pickable and the point hits one of its
  // model's triangles (hitState then receives parentState); else its
  // children's answer.
  NodePtr HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) override;

  // The play thread ended: "onanimcomplete" (node, function name) fires on
  // the callback tables.
  void OnPlayComplete(const TString& function) override;

  // The 3-D node's methods, then "GetName", "SetMaterialData",
  // "GetMaterialData" (wrap_object_node.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  void ReadInlineMesh(const VLuaTable& mesh);
  // The renderer of the node's scene, for picking outside a drawing pass.
  TRenderer* SceneRenderer() const;
  // Whether the model, drawn with `combined`, covers the point: apart from
  // the hit test, which recurses, so that its locals leave the stack before
  // the children are asked.
  [[gnu::noinline]] bool ModelCovers(VScenePoint point, const VDrawSpec& combined);

  TMaterialData mMaterial;
  std::shared_ptr<TModel> mModel;
  std::shared_ptr<TTexture> mTexture;
  std::string mName;
  bool mPick = false;
  bool mZWrite = true;
  bool mZTest = true;
  int32_t mCull = 3;
  std::vector<TMeshVertex> mVertices;
  int32_t mMode = 5;
};
