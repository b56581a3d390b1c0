#pragma once

#include "core/platform/tasks/task.h"
#include "core/platform/tasks/task_list.h"

// A mix-in for objects that draw into textures of their own and must draw
// them again after the display was lost and restored (text widgets, mesh
// sprites). After drawing into its texture the object calls
// EnsureRefreshTask, which puts one task in the restore list (the task list
// that runs after the display and the assets were restored); the task calls
// RefreshTextures on every restore until it answers false.
//
// The task and its handler never free each other twice: the handler takes
// its task out of the list when it is destroyed, or, while the list is
// running, cuts the task's link so that the list ends it. The restore list
// must outlive the handler. Main thread only.
class ITextureRefreshHandler {
 public:
  // The restore-list task of one handler.
  class RefreshTask : public TTask {
   public:
    explicit RefreshTask(ITextureRefreshHandler* handler) : mHandler(handler) {}
    // Draws the handler's textures again; false (the list then deletes the
    // task) when the handler is gone or no longer wants restores.
    bool Run() override;

   private:
    friend class ITextureRefreshHandler;
    ITextureRefreshHandler* mHandler;
  };

  explicit ITextureRefreshHandler(TTaskList& restoreTasks) : mRestoreTasks(restoreTasks) {}
  virtual ~ITextureRefreshHandler();
  ITextureRefreshHandler(const ITextureRefreshHandler&) = delete;
  ITextureRefreshHandler& operator=(const ITextureRefreshHandler&) = delete;

  // Draws the object's textures again; true to stay registered for later
  // restores, false to be forgotten.
  virtual bool RefreshTextures() = 0;
  // Registers the restore task once.
  void EnsureRefreshTask();
  bool HasRefreshTask() const { return mTask != nullptr; }

 private:
  TTaskList& mRestoreTasks;
  RefreshTask* mTask = nullptr;  // owned by the restore list
};
