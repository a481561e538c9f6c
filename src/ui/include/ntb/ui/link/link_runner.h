#pragma once
// Runs the device link operations (connect, download, EEPROM reset) on a
// thread of their own, one at a time, so the windows keep painting and
// reacting while the device answers. A job gets its inputs when it starts -
// the port path and the response time-out are copied in, and the job gets a
// console link of its own on the serial port, which nothing else uses while
// it runs - reports progress, and returns the step that applies its result;
// that step runs on the window thread, right after the session has become
// idle again (SessionState::busy) and before any other event; while a message
// box or question is open it waits until that has been answered, so no box of
// the result opens over it. The runner belongs to the session, not to a
// window, so a job outlives the window that started it.

#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "ntb/link/console_link.h"
#include "ntb/link/exchange_trace.h"
#include "ntb/link/link_outcome.h"
#include "ntb/session/session_state.h"

namespace ntb::ui {

class MessageBoxes;

// What a job is given when it starts.
struct LinkJobInputs {
  std::string port;
  std::int16_t responseTimeout = kInitialResponseTimeout;
  // The user may cancel the job (a connect): Cancel asks it to stop, and its
  // link's exchanges then fail at once (ConsoleLink::SetStopToken).
  bool cancellable = false;
};

class LinkRunner : public QObject {
  Q_OBJECT

 public:
  // What a job hands back to the window thread.
  using Apply = std::function<void()>;
  // `port`: the link's port, which tells whether it closed itself during the job.
  using Job = std::function<Apply(ConsoleLink& link, const LinkProgress& progress, const TracedPort& port)>;
  // Applies a job's unexpected failure (an exception), with its description.
  using OnException = std::function<void(const std::string& description)>;

  // Jobs run on `port`; `state` holds the busy flag; results wait for the open box of `messages`.
  LinkRunner(SerialPort& port, SessionState& state, MessageBoxes& messages, QObject* parent = nullptr);
  // Lets a running job end (it ends within its time-outs), then stops the thread.
  ~LinkRunner() override;

  // Starts `job` on the link thread; false (and nothing started) when busy.
  bool Start(LinkJobInputs inputs, Job job, OnException onException);

  // Processes window events until the running job's result has been applied.
  void WaitUntilIdle();

  // A cancellable job runs and has not been asked to stop yet.
  bool cancellable() const;
  // Asks the running cancellable job to stop; it ends at its next exchange,
  // or within ConsoleLink::kStopCheckInterval of a wait for a reply.
  void Cancel();

 Q_SIGNALS:
  void started();
  void progressed(const QString& phase, int percent);
  // One line of the console exchanges of a job (sent, received, with the
  // milliseconds since the port was opened), as ntbctl -v shows them.
  void exchanged(const QString& line);
  // The job's result reached the window thread (it is applied now or when the open box is answered).
  void resultArrived();
  // After the result has been applied.
  void finished();

 private:
  SerialPort& port_;
  SessionState& state_;
  MessageBoxes& messages_;
  QThread thread_;
  QObject* worker_;  // lives on thread_; jobs are queued to it
  // The stop request of the running job, when it may be cancelled; its
  // state is shared with the job's link.
  std::stop_source stop_{std::nostopstate};
};

}  // namespace ntb::ui
