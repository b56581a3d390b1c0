#include "core/render/content/model.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/math/matrix4.h"
#include "base/math/ray_triangle.h"
#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/file.h"
#include "core/platform/log/log.h"

namespace {

// The largest well-formed file: 65535 vertices and 65535 triangles.
constexpr size_t kMaxMeshFileSize =
    kMeshHeaderSize + 65535 * kMeshVertexSize + 65535 * kMeshTriangleSize;

uint16_t ReadU16(const char* at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(at[0]) | (static_cast<uint8_t>(at[1]) << 8));
}

float ReadCoordinate(const char* at) {
  return static_cast<float>(static_cast<int16_t>(ReadU16(at)) / 1000.0);
}

// The point as a row vector (w = 1) times the matrix, divided by the
// resulting w; false when w is 0 or the result is not finite.
bool Unproject(const TMatrix4& m, const TVec3& p, TVec3& out) {
  float row[4];
  for (int j = 0; j < 4; ++j) row[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  if (row[3] == 0.0f) return false;
  out = TVec3(row[0] / row[3], row[1] / row[3], row[2] / row[3]);
  return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

}  // namespace

std::shared_ptr<TModel> TModel::Get(const TString& name) {
  TAssetManager* cache = TAssetManager::Get();
  if (cache) {
    // An entry of another kind under the name is not taken for a model.
    if (std::shared_ptr<TModel> found = AssetCast<TModel>(cache->Find(name).get())) return found;
  }
  auto model = std::make_shared<TModel>();
  if (!model->Init(name)) return {};
  if (cache) cache->Add(name, model);
  return model;
}

bool TModel::Parse(const char* data, size_t size, const TString& name, TMeshData& mesh) {
  if (size < 4 || std::memcmp(data, "TRIS", 4) != 0) return false;
  if (size < kMeshHeaderSize) {
    Log("TModel::Init: %s is truncated", name.CStr());
    return false;
  }
  const size_t vertexCount = ReadU16(data + 4);
  const size_t triangleCount = ReadU16(data + 6);
  const size_t needed =
      kMeshHeaderSize + vertexCount * kMeshVertexSize + triangleCount * kMeshTriangleSize;
  if (size < needed) {
    Log("TModel::Init: %s holds %zu bytes, its %zu vertices and %zu triangles need %zu",
        name.CStr(), size, vertexCount, triangleCount, needed);
    return false;
  }
  mesh.vertices.resize(vertexCount);
  const char* at = data + kMeshHeaderSize;
  for (TLitVertex& v : mesh.vertices) {
    float* fields[] = {&v.x, &v.y, &v.z, &v.nx, &v.ny, &v.nz, &v.u, &v.v};
    for (float* field : fields) {
      *field = ReadCoordinate(at);
      at += 2;
    }
  }
  mesh.indices.resize(triangleCount * 3);
  for (uint16_t& index : mesh.indices) {
    index = ReadU16(at);
    at += 2;
    if (index >= vertexCount) {
      Log("TModel::Init: %s uses vertex %u of %zu", name.CStr(), index, vertexCount);
      return false;
    }
  }
  return true;
}

bool TModel::Init(const TString& fileName) {
  mMesh.reset();
  if (fileName.Find(".mesh") < 0) return false;
  TFile file;
  if (!file.Open(fileName, kFileReadBinary)) {
    Log("TModel::Init: Failed to load %s", fileName.CStr());
    return false;
  }
  const int fileSize = file.GetSize();
  const size_t size = fileSize > 0 ? static_cast<size_t>(fileSize) : 0;
  // Anything past the largest mesh is never read.
  std::string bytes(std::min(size, kMaxMeshFileSize), '\0');
  const int got = file.Read(bytes.data(), static_cast<int>(bytes.size()));
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  file.Close();

  mMesh = std::make_unique<TMeshData>();
  if (!Parse(bytes.data(), bytes.size(), fileName, *mMesh)) {
    mMesh->vertices.clear();
    mMesh->indices.clear();
    return false;
  }
  mMesh->fileName = fileName;
  mFileName = fileName;
  return true;
}

bool TModel::Reload() {
  const TString name = mFileName;
  return Init(name);
}

void TModel::Draw(IContentRenderer& renderer) const {
  if (!mMesh || mMesh->indices.empty()) return;
  renderer.DrawIndexedVertices(TPrimitiveType::TriangleList, mMesh->vertices, mMesh->indices);
}

bool TModel::HitTest(const IContentRenderer& renderer, uint32_t x, uint32_t y, float* nearest,
                     TVec3& hitPoint) const {
  if (!mMesh) return false;
  const TRect screen = renderer.GetScreenRect();
  // A screen without area has no pixel to cast a ray through.
  if (screen.IsEmpty()) return false;

  // The renderer draws a model point p at (p × world × view × projection)
  // divided by its w, mapped onto the screen rectangle. The pixel's ray runs
  // back through that same transform, from the near plane (depth 0) to the
  // far plane (depth 1), into the model's own space.
  const TMatrix4 toScreen = TMatrix4::Multiply(
      TMatrix4::Multiply(renderer.GetWorldTransform(), renderer.GetViewTransform()),
      renderer.GetProjectionTransform());
  const TMatrix4 toModel = toScreen.Inverse();
  // Without an inverse (a model scaled to nothing) there is no ray to
  // follow back; such a model is not hit.
  if (toModel == TMatrix4() && !(toScreen == TMatrix4())) return false;
  const float deviceX =
      2.0f * (static_cast<float>(x) - static_cast<float>(screen.left)) / screen.Width() - 1.0f;
  const float deviceY =
      -(2.0f * (static_cast<float>(y) - static_cast<float>(screen.top)) / screen.Height() - 1.0f);
  TVec3 origin, farPoint;
  if (!Unproject(toModel, TVec3(deviceX, deviceY, 0.0f), origin) ||
      !Unproject(toModel, TVec3(deviceX, deviceY, 1.0f), farPoint)) {
    return false;
  }
  // A distance of 1 reaches the far plane.
  const TVec3 direction = farPoint - origin;

  bool hit = false;
  const std::vector<TLitVertex>& v = mMesh->vertices;
  const std::vector<uint16_t>& index = mMesh->indices;
  for (size_t i = 0; i + 2 < index.size(); i += 3) {
    const TLitVertex& a = v[index[i]];
    const TLitVertex& b = v[index[i + 1]];
    const TLitVertex& c = v[index[i + 2]];
    float t = 0.0f;
    if (!IntersectRayTriangle(origin, direction, TVec3(a.x, a.y, a.z), TVec3(b.x, b.y, b.z),
                              TVec3(c.x, c.y, c.z), t, hitPoint)) {
      continue;
    }
    if (!nearest) {
      hit = true;
    } else if (t < *nearest) {
      *nearest = t;
      hit = true;
    }
  }
  return hit;
}
