#pragma once
// A TCP client whose socket work runs on its own I/O thread: connect with a time-out (IPv4 addresses
// tried before IPv6), writes queued in order, everything received handed over as it arrives (a peer
// that sends faster than the callbacks take it is held back by TCP flow control, so what waits for the
// callback queue stays bounded). The callbacks run on the executor given at construction, never on
// the I/O thread, and none runs after the client is destroyed.

#include "platform/dispatch/Executor.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zm {

class TcpClient {
 public:
  struct Callbacks {
    std::function<void(const std::string& host, uint16_t port)> connected;
    std::function<void(const std::string& data)> received;
    // No error when the client itself disconnected; else what went wrong ("Connection refused", ...).
    std::function<void(const std::optional<std::string>& error)> disconnected;
  };

  enum class State { Disconnected, Connecting, Connected };

  TcpClient(Executor& callbackQueue, Callbacks callbacks);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Starts connecting; the outcome arrives as connected or disconnected. False (with the reason) when
  // the attempt cannot start: empty host, port 0, or a connection already up or under way.
  bool connectToHost(const std::string& host, uint16_t port, double timeoutSeconds, std::string* error);
  // Queues bytes for sending; false when not connected.
  bool write(const std::string& bytes);
  // Closes the connection; the disconnected callback follows without an error.
  void disconnect();

  State state() const { return state_.load(); }
  bool isConnected() const { return state_.load() == State::Connected; }

 private:
  struct Shared;
  void run(std::string host, uint16_t port, double timeoutSeconds, uint64_t generation);
  void finish(uint64_t generation, std::optional<std::string> error);
  void wake();
  void joinWorker();

  Executor& queue_;
  std::shared_ptr<Shared> shared_;  // outlives the client for callbacks already posted
  std::atomic<State> state_{State::Disconnected};
  std::atomic<uint64_t> generation_{0};
  std::atomic<bool> stopRequested_{false};
  std::mutex mutex_;
  std::deque<std::string> outgoing_;
  int wakePipe_[2] = {-1, -1};
  std::thread worker_;
};

}  // namespace zm
