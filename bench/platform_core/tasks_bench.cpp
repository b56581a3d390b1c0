// The task list: a pass costs one readiness test per task.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/platform/tasks/anim_task.h"
#include "core/platform/tasks/task_list.h"

namespace {

class IdleTask : public TAnimTask {
 public:
  IdleTask() { Schedule(1000000); }  // never due during the benchmark
  bool Animate() override { return true; }
};

void BM_TaskListPass(benchmark::State& state) {
  TTaskList list;
  for (int i = 0; i < state.range(0); ++i) list.Add(std::make_unique<IdleTask>());
  for (auto _ : state) list.Run(TTaskPass::kOrdinary);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TaskListPass)->Arg(100)->Arg(1000);

}  // namespace
