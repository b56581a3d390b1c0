// The task list: a pass costs one readiness test per task; adding, removing
// and finishing one task cost the same however many tasks the list holds
// (compare the 100 and the 64,000 rows; a pass where tasks finish less the
// plain pass over as many tasks).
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

// Finishes the first time it runs.
class OneShotTask : public TTask {
 public:
  bool Run() override { return false; }
};

void FillIdle(TTaskList& list, int64_t count) {
  for (int64_t i = 0; i < count; ++i) list.Add(std::make_unique<IdleTask>());
}

void BM_TaskListPass(benchmark::State& state) {
  TTaskList list;
  FillIdle(list, state.range(0));
  for (auto _ : state) list.Run(TTaskPass::kOrdinary);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TaskListPass)->Arg(100)->Arg(1000)->Arg(64000);

// One task added and taken out again among `range` others.
void BM_TaskListAddAndRemove(benchmark::State& state) {
  TTaskList list;
  FillIdle(list, state.range(0));
  for (auto _ : state) {
    IdleTask* task = list.Add(std::make_unique<IdleTask>());
    benchmark::DoNotOptimize(list.Remove(task));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TaskListAddAndRemove)->Arg(100)->Arg(64000);

// A pass in which 1,000 tasks finish, among `range` others that go on (a
// timer storm): each finished task costs the same however many others the
// list holds, so the pass costs BM_TaskListPass of as many others (the walk)
// and the same few hundred microseconds at 100 and at 64,000.
void BM_TaskListPassWhereTasksFinish(benchmark::State& state) {
  constexpr int kFinishing = 1000;
  TTaskList list;
  FillIdle(list, state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < kFinishing; ++i) list.Add(std::make_unique<OneShotTask>());
    list.Run(TTaskPass::kOrdinary);
  }
  state.SetItemsProcessed(state.iterations() * kFinishing);
}
BENCHMARK(BM_TaskListPassWhereTasksFinish)->Arg(100)->Arg(64000);

}  // namespace
