/*
 * Runs one device link job at a time on a worker thread named "link" and hands its result back to
 * the runner's own thread. Start claims the session with BeginJob and queues the job to the
 * worker, where it gets a ConsoleLink over a traced port. Its Apply, or one that reports the
 * exception, is queued back, waits until no message box is open, and runs after EndJob. Progress
 * and exchange lines go out as signals.
 */
#include "ntb/ui/link/link_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <exception>

#include "ntb/link/exchange_trace.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/texts/ui_texts.h"

namespace ntb::ui {

LinkRunner::LinkRunner(SerialPort& port, SessionState& state, MessageBoxes& messages, QObject* parent)
    : QObject(parent), port_(port), state_(state), messages_(messages), worker_(new QObject) {
  thread_.setObjectName("link");
  worker_->moveToThread(&thread_);
  // The worker is deleted on its own thread once the thread's event loop ends, which the
  // destructor's quit causes.
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

LinkRunner::~LinkRunner() {
  thread_.quit();
  thread_.wait();
}

bool LinkRunner::Start(LinkJobInputs inputs, Job job, OnException onException) {
  if (!state_.BeginJob()) return false;
  // A stop source built with nostopstate reports stop_possible() as false, so cancellable() stays
  // false for a job that cannot be cancelled.
  stop_ = inputs.cancellable ? std::stop_source() : std::stop_source(std::nostopstate);
  Q_EMIT started();
  QMetaObject::invokeMethod(
      worker_,
      [this, inputs = std::move(inputs), job = std::move(job), onException = std::move(onException),
       stop = stop_.get_token()] {
        const LinkProgress progress = [this](std::string_view phase, int percent) {
          Q_EMIT progressed(CoreText(phase), percent);
        };
        Apply apply;
        try {
          // Every exchange goes to the console view as a queued signal: the
          // job never waits for the window.
          TracedPort traced(port_, [this](std::string line) { Q_EMIT exchanged(QString::fromStdString(line)); });
          ConsoleLink link(traced);
          link.SelectPort(inputs.port);
          link.SetResponseTimeout(inputs.responseTimeout);
          link.SetStopToken(stop);
          apply = job(link, progress, traced);
        } catch (const std::exception& error) {
          apply = [onException, description = std::string(error.what())] { onException(description); };
        } catch (...) {
          apply = [onException] { onException("unknown exception"); };
        }
        QMetaObject::invokeMethod(
            this,
            [this, apply = std::move(apply)] {
              Q_EMIT resultArrived();
              // The QPointer makes the waiting callback do nothing if the runner was destroyed
              // before the open message boxes closed.
              messages_.WhenNoneOpen([runner = QPointer<LinkRunner>(this), apply] {
                if (!runner) return;
                // The session is idle before the result is applied, so that
                // what the result shows (controls, device) is the idle state.
                runner->state_.EndJob();
                runner->stop_ = std::stop_source(std::nostopstate);
                if (apply) apply();
                Q_EMIT runner->finished();
              });
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return true;
}

// Turns false once a stop was requested, so Cancel asks only once and the job is left to notice
// the token.
bool LinkRunner::cancellable() const { return state_.busy() && stop_.stop_possible() && !stop_.stop_requested(); }

void LinkRunner::Cancel() {
  if (cancellable()) stop_.request_stop();
}

// Each pass blocks for at most 50 ms waiting for events; the loop ends only after the queued
// result has run EndJob.
void LinkRunner::WaitUntilIdle() {
  while (state_.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace ntb::ui
