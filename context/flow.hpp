#pragma once

#include <functional>
#include <utility>

#include "base/failure.hpp"

namespace rivo {

// Check points and error recovery in one mechanism. Every step of a routine is one
// call to step(): it first runs the check point (which may run the poll scheduler), then the
// body. Before recovery is installed a failure propagates to start-up's fatal report; after,
// a failure abandons that body alone and the routine goes on with its next step.
class Flow {
  public:
    // The check point hook: the monitor sets it to "present the screen and, when an expiry is
    // pending and the scheduler is not running, run the poll scheduler".
    void set_check_point(std::function<void()> hook) { check_point_ = std::move(hook); }
    void install_recovery() { recovery_ = true; }
    bool recovery_installed() const { return recovery_; }

    void check_point() {
        if (check_point_) check_point_();
    }

    // One step: check point, then the body under recovery.
    template <class Body>
    void step(Body&& body) {
        check_point();
        guarded(std::forward<Body>(body));
    }

    // One step that has no check point before it: used where the program must not be
    // interrupted between two steps.
    template <class Body>
    void step_without_check_point(Body&& body) {
        guarded(std::forward<Body>(body));
    }

    // A conditional step: check point, then the test. A test that fails counts as true, so
    // the part it guards runs, as recovery resumes with the first step of that part.
    // Returns whether the guarded part ran.
    template <class Test, class Body>
    bool step_if(Test&& test, Body&& body) {
        check_point();
        bool holds = true;
        guarded([&] { holds = test(); });
        if (holds) guarded(std::forward<Body>(body));
        return holds;
    }

    // The test of a loop: check point, then the test; a failing test enters the body once
    // more, as with step_if.
    template <class Test>
    bool loop_test(Test&& test) {
        check_point();
        bool holds = true;
        guarded([&] { holds = test(); });
        return holds;
    }

  private:
    template <class Body>
    void guarded(Body&& body) {
        if (!recovery_) {
            body();
            return;
        }
        try {
            body();
        } catch (const Failure&) {
            // Silently abandoned: the work of this step is simply missing.
        }
    }

    std::function<void()> check_point_;
    bool recovery_ = false;
};

}  // namespace rivo
