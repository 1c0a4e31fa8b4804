/*
 * Exercises PassthroughSubject, which forwards each send to its current receivers, and
 * CurrentValueSubject, which also keeps the latest value and hands it to each new receiver. Every
 * sink returns a Cancellable, and cancelling, destroying or reassigning that token ends the
 * subscription. The tests cover delivery order, cancelling or subscribing during a send,
 * re-entrant and concurrent sends, and the receiveOn and map operators.
 */
#include "Foundation/Concurrency/SerialQueue.h"
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Foundation/Reactive/PassthroughSubject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using fnd::Cancellable;
using fnd::CancellableSet;
using fnd::CurrentValueSubject;
using fnd::PassthroughSubject;

// Leaving the inner block destroys the token, so 3 is never seen and the count falls from 1 to 0.
TEST(PassthroughSubject, DeliversUntilTheTokenIsDropped) {
    PassthroughSubject<int> subject;
    std::vector<int> seen;
    {
        Cancellable token = subject.sink([&](const int& v) { seen.push_back(v); });
        EXPECT_TRUE(token.isActive());
        subject.send(1);
        subject.send(2);
        EXPECT_EQ(subject.subscriberCount(), 1u);
    }
    subject.send(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

// After first is cancelled, only b sees "2". Reassigning second ends b, so "3" gives only c3. Once
// both tokens are in the set, "4" reaches c and d, and clearing the set stops "5".
TEST(PassthroughSubject, CancelMoveAndSets) {
    PassthroughSubject<std::string> subject;
    std::vector<std::string> seen;
    Cancellable first = subject.sink([&](const std::string& v) { seen.push_back("a" + v); });
    Cancellable second = subject.sink([&](const std::string& v) { seen.push_back("b" + v); });
    subject.send("1");
    first.cancel();
    first.cancel();  // again: nothing
    EXPECT_FALSE(first.isActive());
    subject.send("2");
    // Assigning over a live token ends the subscription it held.
    second = subject.sink([&](const std::string& v) { seen.push_back("c" + v); });
    Cancellable moved = std::move(second);
    subject.send("3");
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2", "c3"}));

    CancellableSet set;
    std::move(moved).store(set);
    // Without store, this temporary token would be destroyed at the end of the statement and d
    // would get nothing.
    subject.sink([&](const std::string& v) { seen.push_back("d" + v); }).store(set);
    subject.send("4");
    set.clear();
    subject.send("5");
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2", "c3", "c4", "d4"}));
}

// seen is 1 from the direct receiver plus 10 from the one subscribed through the Publisher copy;
// both tokens outlive the subject.
TEST(PassthroughSubject, TokensMayOutliveTheSubject) {
    auto subject = std::make_unique<PassthroughSubject<int>>();
    int seen = 0;
    Cancellable token = subject->sink([&](const int& v) { seen += v; });
    fnd::Publisher<int> stream = subject->publisher();
    Cancellable viaPublisher = stream.sink([&](const int& v) { seen += 10 * v; });
    subject->send(1);
    subject.reset();
    token.cancel();  // safe after the subject is gone
    EXPECT_EQ(seen, 11);
}

// While 1 is delivered, first cancels the receivers subscribed after it and adds a new one. The
// cancelled ones get no call for 1, and the new one misses 1 but gets 2.
TEST(PassthroughSubject, CancellingDuringDeliveryStopsThatReceiverAtOnce) {
    PassthroughSubject<int> subject;
    std::vector<std::string> seen;
    Cancellable later;
    Cancellable self;
    Cancellable added;
    Cancellable first = subject.sink([&](const int& v) {
        seen.push_back("first" + std::to_string(v));
        if (v == 1) {
            later.cancel();  // not called for this value any more
            self.cancel();   // the running receiver ends its own subscription
            added =
                subject.sink([&](const int& w) { seen.push_back("added" + std::to_string(w)); });
        }
    });
    self = subject.sink([&](const int& v) { seen.push_back("self" + std::to_string(v)); });
    later = subject.sink([&](const int& v) { seen.push_back("later" + std::to_string(v)); });

    subject.send(1);
    subject.send(2);

    // The receiver added during the first delivery gets the next value only.
    EXPECT_EQ(seen, (std::vector<std::string>{"first1", "first2", "added2"}));
}

// send(1) records 1 and sends 2, which sends 3, which cancels the token inside that same call, so
// send(10) reaches nobody.
TEST(PassthroughSubject, SelfCancelInsideItsOwnDeliveryAndReentrantSend) {
    PassthroughSubject<int> subject;
    std::vector<int> seen;
    Cancellable token;
    token = subject.sink([&](const int& v) {
        seen.push_back(v);
        if (v < 3) {
            subject.send(v + 1);  // re-entrant send
        } else {
            token.cancel();
        }
    });
    subject.send(1);
    subject.send(10);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// 3 threads × 2000 sends = 6000. The churn thread's brief tokens die on each loop pass, so
// afterwards only steady is subscribed.
TEST(PassthroughSubject, ConcurrentSendSubscribeAndCancel) {
    PassthroughSubject<int> subject;
    std::atomic<long> total{0};
    std::atomic<bool> stop{false};
    Cancellable steady = subject.sink([&](const int& v) { total += v; });
    std::thread churn([&] {
        while (!stop.load()) {
            Cancellable brief = subject.sink([&](const int&) {});
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                subject.send(1);
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    stop.store(true);
    churn.join();
    EXPECT_EQ(total.load(), 6000);  // the steady receiver missed nothing
    EXPECT_EQ(subject.subscriberCount(), 1u);
}

// The sink gets the stored "idle" at once; after cancel, "finished" changes value() but reaches no
// receiver.
TEST(CurrentValueSubject, NewSubscriberGetsTheCurrentValueThenChanges) {
    CurrentValueSubject<std::string> subject("idle");
    EXPECT_EQ(subject.value(), "idle");
    std::vector<std::string> seen;
    Cancellable token = subject.sink([&](const std::string& v) {
        // The stored value is already the new one when receivers run.
        EXPECT_EQ(subject.value(), v);
        seen.push_back(v);
    });
    subject.send("recording");
    subject.send("paused");
    token.cancel();
    subject.send("finished");
    EXPECT_EQ(seen, (std::vector<std::string>{"idle", "recording", "paused"}));
    EXPECT_EQ(subject.value(), "finished");

    std::vector<std::string> late;
    // Through publisher(), the late receiver also starts from the stored "finished".
    Cancellable viaPublisher =
        subject.publisher().sink([&](const std::string& v) { late.push_back(v); });
    subject.send("idle");
    EXPECT_EQ(late, (std::vector<std::string>{"finished", "idle"}));
}

// Values wait as loop tasks until runUntilIdle. 3 is already queued when the token is cancelled,
// yet it never arrives.
TEST(Publisher, ReceiveOnDeliversLaterOnTheQueueAndDroppedTokensStopValuesInFlight) {
    fnd::VirtualMainLoop loop;
    PassthroughSubject<int> subject;
    std::vector<int> seen;
    Cancellable token =
        subject.publisher().receiveOn(loop).sink([&](const int& v) { seen.push_back(v); });
    subject.send(1);
    subject.send(2);
    EXPECT_TRUE(seen.empty());
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    subject.send(3);
    token.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(Publisher, ReceiveOnSerialQueueRunsOnItsWorker) {
    fnd::SerialQueue queue("test.receive");
    PassthroughSubject<int> subject;
    std::promise<bool> onWorker;
    Cancellable token = subject.publisher().receiveOn(queue).sink(
        [&](const int&) { onWorker.set_value(queue.isCurrent()); });
    std::thread([&] { subject.send(1); }).join();
    EXPECT_TRUE(onWorker.get_future().get());
    // The cancel runs through sync on the queue, on the same worker that delivers.
    queue.sync([&] { token.cancel(); });
}

// The stored 2 is delivered at subscription as "20", then send(3) gives "30".
TEST(Publisher, MapTransformsValues) {
    CurrentValueSubject<int> subject(2);
    std::vector<std::string> seen;
    Cancellable token = subject.publisher()
                            .map([](const int& v) { return std::to_string(v * 10); })
                            .sink([&](const std::string& s) { seen.push_back(s); });
    subject.send(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"20", "30"}));
}

}  // namespace
