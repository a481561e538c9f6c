/*
 * Runs one link job at a time on a worker thread named "link" and runs the Apply it returns on the
 * runner's own thread. A job that throws a std::exception becomes an Apply that passes the error
 * text to onException.
 */
#include "ntb/ui/link_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <exception>

namespace ntb::ui {

LinkRunner::LinkRunner(QObject* parent) : QObject(parent), worker_(new QObject) {
  thread_.setObjectName("link");
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

LinkRunner::~LinkRunner() {
  thread_.quit();
  thread_.wait();
}

bool LinkRunner::Start(Job job, OnException onException) {
  // A second Start while a job runs is refused here, not queued.
  if (busy_) return false;
  busy_ = true;
  Q_EMIT started();
  QMetaObject::invokeMethod(
      worker_,
      [this, job = std::move(job), onException = std::move(onException)] {
        const LinkProgress progress = [this](std::string_view phase, int percent) {
          Q_EMIT progressed(QString::fromUtf8(phase.data(), static_cast<qsizetype>(phase.size())), percent);
        };
        Apply apply;
        try {
          apply = job(progress);
        } catch (const std::exception& error) {
          apply = [onException, description = std::string(error.what())] { onException(description); };
        }
        QMetaObject::invokeMethod(
            this,
            [this, apply = std::move(apply)] {
              if (apply) apply();
              // busy_ is cleared only after apply has run, so a Start called from inside apply
              // returns false.
              busy_ = false;
              Q_EMIT finished();
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return true;
}

void LinkRunner::WaitUntilIdle() {
  while (busy_) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace ntb::ui
