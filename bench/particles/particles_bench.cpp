// Prints "particles: <ms> ms per frame of 10000, plain loop <ms> ms, ratio <r>":
// a particle system's frame (its compiled anim list run for every particle,
// then its quads drawn in one call) against a plain C++ loop that moves
// 10,000 points by their velocities and draws the same quads through the
// renderer. Both draw untextured 4 x 4 quads on a 1024 x 768 memory display.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_services.h"
#include "host/display/memory/memory_presenter.h"
#include "median.h"
#include "renderer_reference_frame.h"

namespace {

constexpr int kParticles = 10000;
constexpr int kFrames = 40;
constexpr uint32_t kStepMs = 16;

const char* kScript = "pVelocity = Allocate(2); SetNumParticles(10000);"
                      "pPosition:Init(fRange(Vec2(0, 0), Vec2(1024, 768)));"
                      "pVelocity:Init(fRange(Vec2(-30, -30), Vec2(30, 30)));"
                      "pScale:Init(4);"
                      "pPosition:Anim(pPosition + fTimeScale(pVelocity));"
                      "CreateParticles(10000)";

}  // namespace

int main() {
  auto presenter = std::make_shared<host::display::memory::MemoryPresenter>(2);
  reference_frame::RendererReferenceFrame display(presenter, 1);
  if (!display.Ready()) {
    std::fprintf(stderr, "the display did not open\n");
    return 1;
  }
  TRenderer& renderer = display.Renderer();
  auto services = std::make_shared<TParticleServices>(display.Settings(), nullptr);
  TLuaParticleSystem system(services);
  system.LoadScript(kScript);
  if (system.GetParticleCount() != kParticles) {
    std::fprintf(stderr, "the particle script made %u particles\n", system.GetParticleCount());
    return 1;
  }
  auto frame = [&renderer](auto draw) {
    if (!renderer.BeginDraw(false)) return;
    renderer.Begin2d();
    draw();
    renderer.End2d();
    renderer.EndDraw(false);
  };
  const double particleMs = bench::MedianTime(kFrames, [&] {
    frame([&] {
      system.AnimateParticles(kStepMs);
      system.Draw(renderer, TVec3{0, 0, 0});
    });
  });

  // The plain loop: the same motion and the same quads, written by hand.
  TRandom random;
  std::vector<float> x(kParticles), y(kParticles), vx(kParticles), vy(kParticles);
  for (int i = 0; i < kParticles; ++i) {
    x[i] = random.NextFloat() * 1024;
    y[i] = random.NextFloat() * 768;
    vx[i] = random.NextFloat() * 60 - 30;
    vy[i] = random.NextFloat() * 60 - 30;
  }
  std::vector<TColoredVertex> vertices(kParticles * 4);
  std::vector<uint16_t> indices(kParticles * 6);
  for (int q = 0; q < kParticles; ++q) {
    const uint16_t b = static_cast<uint16_t>(q * 4);
    const uint16_t quad[6] = {
        b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
    std::copy(quad, quad + 6, indices.begin() + q * 6);
  }
  const float corners[4][2] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
  const double plainMs = bench::MedianTime(kFrames, [&] {
    frame([&] {
      const float seconds = kStepMs / 1000.0f;
      for (int i = 0; i < kParticles; ++i) {
        x[i] += vx[i] * seconds;
        y[i] += vy[i] * seconds;
        for (int c = 0; c < 4; ++c) {
          TColoredVertex& v = vertices[i * 4 + c];
          v = TColoredVertex{x[i] - 0.5f + corners[c][0],
                             y[i] - 0.5f + corners[c][1],
                             0,
                             0.5f,
                             0xFFFFFFFFu,
                             0xFFFFFFFFu,
                             float(c & 1),
                             float(c >> 1)};
        }
      }
      renderer.SetTexture(nullptr);
      renderer.SetBlendMode(static_cast<int32_t>(0));
      renderer.DrawIndexedVertices(host::display::raster::PrimitiveType::TRIANGLELIST,
                                   TVertexSet::CreateFormat2(vertices.data(), kParticles * 4),
                                   indices.data(), kParticles * 6);
    });
  });
  std::printf("particles: %.3f ms per frame of %d, plain loop %.3f ms, ratio %.2f\n", particleMs,
              kParticles, plainMs, plainMs > 0 ? particleMs / plainMs : 0.0);
  return 0;
}
