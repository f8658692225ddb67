// The group commit on its own: writes that arrive while a batch is being committed wait and go
// together into the next one, no batch is larger than its limit, each caller gets its own
// work's answer, and as many batches run at once as it allows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "store_sql.h"

namespace {

using leaderboard::Outcome;
using leaderboard::sql::Connection;
using leaderboard::sql::GroupCommit;
using leaderboard::sql::Work;

// The works of these tests touch no database.
class NoDatabase final : public Connection {
  public:
    std::vector<leaderboard::sql::Row> query(const leaderboard::sql::Statement&,
                                             const std::vector<leaderboard::sql::Param>&) override {
        throw leaderboard::sql::Fault(500, "no database here");
    }
    void script(const std::string&) override {
        throw leaderboard::sql::Fault(500, "no database here");
    }
    bool postgres() const override { return false; }
};

// A commit that records the size of each batch and holds the first `held` batches until the
// test lets them go.
class HeldCommit {
  public:
    explicit HeldCommit(int held) : held_(held) {}

    std::vector<Outcome> operator()(const std::vector<const Work*>& works) {
        std::unique_lock<std::mutex> guard(lock_);
        sizes.push_back(works.size());
        const bool hold = static_cast<int>(sizes.size()) <= held_;
        ++running_;
        maxRunning = std::max(maxRunning, running_);
        changed_.notify_all();
        changed_.wait(guard, [&] { return !hold || released_; });
        --running_;
        guard.unlock();
        NoDatabase none;
        std::vector<Outcome> outcomes;
        for (const Work* work : works) {
            outcomes.push_back((*work)(none));
        }
        return outcomes;
    }
    // Waits until `count` batches are being committed at once (bounded).
    bool waitRunning(int count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10),
                                 [&] { return running_ >= count; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

    std::vector<std::size_t> sizes;
    int maxRunning = 0;

  private:
    const int held_;
    std::mutex lock_;
    std::condition_variable changed_;
    int running_ = 0;
    bool released_ = false;
};

bool waitQueued(GroupCommit& group, std::size_t count) {
    for (int i = 0; i < 10000 && group.queued() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return group.queued() == count;
}

TEST(GroupCommit, WritesArrivingDuringACommitGoTogetherIntoBatchesOfAtMostTheLimit) {
    struct Case {
        int maxBatch;
        int waiting;
        std::vector<std::size_t> sizes;  // the first batch is the one held, alone
    };
    const Case cases[] = {
        {64, 5, {1, 5}},
        {2, 5, {1, 2, 2, 1}},
        {1, 3, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.maxBatch));
        GroupCommit group(1, c.maxBatch);
        HeldCommit commit(1);
        auto call = [&](const Work& work) {
            return group.run(work, [&](const auto& works) { return commit(works); });
        };
        std::vector<Outcome> answers(c.waiting + 1);
        std::vector<std::thread> writers;
        writers.emplace_back([&] {
            answers[0] = call([](Connection&) { return Outcome{200, "0"}; });
        });
        ASSERT_TRUE(commit.waitRunning(1));
        for (int i = 1; i <= c.waiting; ++i) {
            writers.emplace_back([&, i] {
                answers[i] = call([i](Connection&) { return Outcome{200, std::to_string(i)}; });
            });
        }
        ASSERT_TRUE(waitQueued(group, c.waiting)) << "the others wait while the first commits";
        commit.release();
        for (std::thread& writer : writers) {
            writer.join();
        }
        EXPECT_EQ(commit.sizes, c.sizes);
        for (int i = 0; i <= c.waiting; ++i) {
            EXPECT_EQ(answers[i].body, std::to_string(i)) << "each caller gets its own answer";
        }
        EXPECT_EQ(group.queued(), 0u);
    }
}

TEST(GroupCommit, RunsAsManyBatchesAtOnceAsItsLeadersAndNoMore) {
    for (int leaders : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(leaders) + " leaders");
        GroupCommit group(leaders, 64);
        HeldCommit commit(leaders);
        std::atomic<int> answered{0};
        std::vector<std::thread> writers;
        for (int i = 0; i < leaders + 2; ++i) {
            writers.emplace_back([&] {
                const Outcome outcome = group.run(
                    [](Connection&) {
                        return Outcome{200, "OK"};
                    },
                    [&](const auto& works) { return commit(works); });
                answered += outcome.body == "OK" ? 1 : 0;
            });
        }
        ASSERT_TRUE(commit.waitRunning(leaders));
        ASSERT_TRUE(waitQueued(group, 2)) << "the rest wait for a free leader";
        commit.release();
        for (std::thread& writer : writers) {
            writer.join();
        }
        EXPECT_EQ(commit.maxRunning, leaders);
        EXPECT_EQ(answered, leaders + 2);
    }
}

TEST(GroupCommit, ACommitThatThrowsAnswersEveryWriteOfItsBatch) {
    GroupCommit group(1, 64);
    const Outcome outcome = group.run(
        [](Connection&) {
            return Outcome{200, "OK"};
        },
        [](const std::vector<const Work*>&) -> std::vector<Outcome> {
            throw std::runtime_error("no memory");
        });
    EXPECT_EQ(outcome.status, 500);
    EXPECT_NE(outcome.body.find("no memory"), std::string::npos) << outcome.body;
}

}  // namespace
