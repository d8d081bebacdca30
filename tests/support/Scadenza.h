// A deadline for a step that must not block: when it is still running after its time, the test
// binary ends at once with a failure, so that a hang shows as a failed test and not a stuck suite.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace velmarin::test {

class Scadenza {
public:
    Scadenza(std::string cosa, std::chrono::milliseconds entro)
        : filo_([this, cosa = std::move(cosa), entro] {
              std::unique_lock<std::mutex> blocco(m_);
              if (cv_.wait_for(blocco, entro, [this] { return finita_; })) return;
              std::fprintf(stderr, "FAILED: %s was still running after %lld ms\n", cosa.c_str(),
                           static_cast<long long>(entro.count()));
              std::fflush(stderr);
              std::_Exit(1);
          }) {}
    ~Scadenza() {
        {
            std::lock_guard<std::mutex> blocco(m_);
            finita_ = true;
        }
        cv_.notify_all();
        filo_.join();
    }
    Scadenza(const Scadenza&) = delete;
    Scadenza& operator=(const Scadenza&) = delete;

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool finita_ = false;
    std::thread filo_;  // last: it starts once the rest is ready
};

}  // namespace velmarin::test
