#pragma once
// Runs the device link operations (connect, download, EEPROM reset) on a
// thread of their own, one at a time, so the windows keep painting and
// reacting while the device answers. A job gets copies of what it needs when
// it starts, reports progress, and returns the step that applies its result;
// that step runs on the window thread, and only after it has run is the
// runner idle again (the windows' LinkBusy). The runner belongs to the
// session, not to a window, so a job outlives the window that started it.

#include <QObject>
#include <QThread>
#include <functional>
#include <string>

#include "ntb/link/link_outcome.h"

namespace ntb::ui {

class LinkRunner : public QObject {
  Q_OBJECT

 public:
  // What a job hands back to the window thread.
  using Apply = std::function<void()>;
  using Job = std::function<Apply(const LinkProgress& progress)>;
  // Applies a job's unexpected failure (an exception), with its description.
  using OnException = std::function<void(const std::string& description)>;

  explicit LinkRunner(QObject* parent = nullptr);
  // Lets a running job end (it ends within its time-outs), then stops the thread.
  ~LinkRunner() override;

  // LinkBusy: a job has started and its result is not applied yet.
  bool busy() const { return busy_; }

  // Starts `job` on the link thread; false (and nothing started) when busy.
  bool Start(Job job, OnException onException);

  // Processes window events until the running job's result has been applied.
  void WaitUntilIdle();

 Q_SIGNALS:
  void started();
  void progressed(const QString& phase, int percent);
  // After the result has been applied.
  void finished();

 private:
  QThread thread_;
  QObject* worker_;  // lives on thread_; jobs are queued to it
  bool busy_ = false;
};

}  // namespace ntb::ui
