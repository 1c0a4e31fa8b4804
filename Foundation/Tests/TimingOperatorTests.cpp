/*
 * Checks the debounce, throttle and delay operators on a Publisher. It replays timed sends on a
 * VirtualMainLoop and records each delivery with its virtual time in milliseconds. Each expected
 * list follows from the send times and the operator's interval.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Foundation/Reactive/PassthroughSubject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using fnd::Cancellable;
using fnd::HostTime;
using fnd::PassthroughSubject;
using fnd::VirtualMainLoop;

using Delivery = std::pair<int, std::int64_t>;  // value, milliseconds of virtual time

// Sends each value at its time (milliseconds), then runs the loop to `endMs`.
struct Script {
    VirtualMainLoop loop;
    PassthroughSubject<int> subject;
    std::vector<Delivery> delivered;

    // Each delivery records the loop's time when the receiver runs, truncated to milliseconds.
    std::function<void(const int&)> recorder() {
        return [this](const int& v) {
            delivered.emplace_back(v, loop.now().nanoseconds() / 1'000'000);
        };
    }
    void play(const std::vector<Delivery>& sends, std::int64_t endMs) {
        for (const auto& [value, atMs] : sends) {
            // Each send is its own loop task at its absolute time, so the operators see the loop's
            // clock move between sends.
            loop.asyncAt(HostTime::fromNanoseconds(atMs * 1'000'000),
                         [this, v = value] { subject.send(v); });
        }
        // advance runs every send and every delivery due up to endMs.
        loop.advance(static_cast<double>(endMs) / 1000.0);
    }
};

TEST(TimingOperators, DebounceDeliversTheLastValueOfEachQuietBurst) {
    Script s;
    Cancellable token = s.subject.publisher().debounce(0.1, s.loop).sink(s.recorder());
    s.play({{1, 0}, {2, 50}, {3, 120}, {4, 400}, {5, 499}, {6, 600}}, 1000);
    // Burst 1-3 ends at 120 (+100); 4 and 5 end at 499 (+100); 6 at 600 (+100).
    EXPECT_EQ(s.delivered, (std::vector<Delivery>{{3, 220}, {5, 599}, {6, 700}}));
}

TEST(TimingOperators, ThrottleKeepsTheLatestValuePerInterval) {
    Script s;
    Cancellable token = s.subject.publisher().throttle(0.3, s.loop).sink(s.recorder());
    s.play({{1, 0}, {2, 100}, {3, 200}, {4, 350}, {5, 1000}, {6, 1100}}, 2000);
    EXPECT_EQ(s.delivered, (std::vector<Delivery>{
                               {1, 0},     // the first value goes out at once
                               {3, 300},   // latest of 2, 3 at the end of the interval
                               {4, 600},   // next interval counts from that delivery
                               {5, 1000},  // quiet for longer than the interval: at once
                               {6, 1300},
                           }));
}

TEST(TimingOperators, ThrottleCanKeepTheFirstValueInstead) {
    Script s;
    // With false as the third argument, the first value of the interval, 2, goes out at 300 ms and
    // 3 is dropped.
    Cancellable token = s.subject.publisher().throttle(0.3, s.loop, false).sink(s.recorder());
    s.play({{1, 0}, {2, 100}, {3, 200}}, 1000);
    EXPECT_EQ(s.delivered, (std::vector<Delivery>{{1, 0}, {2, 300}}));
}

TEST(TimingOperators, DelayShiftsEveryValueInOrder) {
    Script s;
    Cancellable token = s.subject.publisher().delay(0.25, s.loop).sink(s.recorder());
    s.play({{1, 0}, {2, 0}, {3, 10}, {4, 500}}, 1000);
    // Every value arrives 250 ms after its send, and the two sent at 0 ms keep their order.
    EXPECT_EQ(s.delivered, (std::vector<Delivery>{{1, 250}, {2, 250}, {3, 260}, {4, 750}}));
}

TEST(TimingOperators, DroppingTheTokenStopsPendingDeliveries) {
    Script s;
    Cancellable delayed = s.subject.publisher().delay(0.5, s.loop).sink(s.recorder());
    Cancellable debounced = s.subject.publisher().debounce(0.5, s.loop).sink(s.recorder());
    Cancellable throttled = s.subject.publisher().throttle(0.5, s.loop).sink(s.recorder());
    s.play({{1, 0}, {2, 100}}, 200);
    // At 200 ms, delay still holds 1 and 2, debounce holds 2, and throttle holds 2; the cancels
    // drop all three.
    EXPECT_EQ(s.delivered, (std::vector<Delivery>{{1, 0}}));  // throttle's immediate value
    delayed.cancel();
    debounced.cancel();
    throttled.cancel();
    s.loop.advance(10);
    EXPECT_EQ(s.delivered, (std::vector<Delivery>{{1, 0}}));
}

TEST(TimingOperators, OperatorsChainAndSubscriptionsAreIndependent) {
    Script s;
    std::vector<Delivery> second;
    Cancellable chained =
        s.subject.publisher().throttle(0.2, s.loop).delay(0.1, s.loop).sink(s.recorder());
    Cancellable plain = s.subject.publisher().debounce(0.2, s.loop).sink([&](const int& v) {
        second.emplace_back(v, s.loop.now().nanoseconds() / 1'000'000);
    });
    s.play({{1, 0}, {2, 50}}, 1000);
    // Throttle passes 1 at 0 and 2 at 200, and delay adds 100 ms to each. Independently, the
    // debounce sees its burst end at 50 ms and fires at 250.
    EXPECT_EQ(s.delivered, (std::vector<Delivery>{{1, 100}, {2, 300}}));
    EXPECT_EQ(second, (std::vector<Delivery>{{2, 250}}));
}

}  // namespace
