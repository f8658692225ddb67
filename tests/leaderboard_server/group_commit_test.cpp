// The group commit on its own: writes that arrive while a batch is being committed wait and go
// together into the next one, no batch is larger than its limit, each caller gets its own
// work's answer, as many batches run at once as it allows, a write handed in is answered only
// once its batch has been committed, a full queue refuses at once, and a stop answers all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "store.h"
#include "store_sql.h"

namespace {

using leaderboard::Outcome;
using leaderboard::sql::Connection;
using leaderboard::sql::GroupCommit;
using leaderboard::sql::Work;
using leaderboard::sql::Write;

// The works of these tests touch no database.
class NoDatabase final : public Connection {
  public:
    // Throwing, not returning no rows, makes a work that does reach for the database show up as a
    // failure.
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

    // The batch is recorded and counted as running under the lock, then waits there if it is one
    // of the first. Its works run only after the wait, one outcome for each write in the order
    // given, which is how the group matches answers to callers.
    std::vector<Outcome> operator()(const std::vector<const Write*>& works) {
        std::unique_lock<std::mutex> guard(lock_);
        sizes.push_back(works.size());
        // The batch's own size is already in the list, so with a limit of 1 the first batch sees 1
        // <= 1 and is held, and the second sees 2 and passes.
        const bool hold = static_cast<int>(sizes.size()) <= held_;
        ++running_;
        maxRunning = std::max(maxRunning, running_);
        // Wakes waitRunning, which watches the running count that has just gone up.
        changed_.notify_all();
        // Waiting gives the lock up, so further batches can enter and be counted while this one is
        // held.
        changed_.wait(guard, [&] { return !hold || released_; });
        --running_;
        guard.unlock();
        NoDatabase none;
        std::vector<Outcome> outcomes;
        for (const Write* write : works) {
            outcomes.push_back(write->work(none));
        }
        return outcomes;
    }
    // The commit as the group takes it.
    GroupCommit::Commit commit() {
        // The returned function points at this object, so the object must outlive the group. The
        // tests declare it before the group for that reason.
        return [this](const std::vector<const Write*>& works) { return (*this)(works); };
    }
    // Waits until `count` batches are being committed at once (bounded).
    bool waitRunning(int count) {
        std::unique_lock<std::mutex> guard(lock_);
        // On a timeout this returns false and the caller's assertion fails, so a batch that does
        // not start cannot hang the test here.
        return changed_.wait_for(guard, std::chrono::seconds(10),
                                 [&] { return running_ >= count; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock_);
        // The flag is not set back, so one call frees the held batches and lets later ones
        // through, even those within the first `held`.
        released_ = true;
        changed_.notify_all();
    }

    // Public and read without the lock, so tests look at it only after the answers of the batches
    // have arrived.
    std::vector<std::size_t> sizes;
    int maxRunning = 0;

  private:
    const int held_;
    std::mutex lock_;
    std::condition_variable changed_;
    int running_ = 0;
    bool released_ = false;
};

// Polls for about ten seconds at most. The final test is for equality, so a queue that holds more
// than expected fails too.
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
    // With a limit of 2 and five writes waiting, the one committer takes 2, then 2, then the last
    // 1, after the held batch of 1.
    const Case cases[] = {
        {64, 5, {1, 5}},
        {2, 5, {1, 2, 2, 1}},
        {1, 3, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.maxBatch));
        HeldCommit commit(1);
        GroupCommit group(1, c.maxBatch, 4096, commit.commit());
        // run() blocks until the write is answered, so each call below needs a thread of its own.
        auto call = [&](Work work) { return group.run(Write{std::move(work), std::nullopt}); };
        // Sized before the threads start: each writes only its own element and the vector does not
        // grow, so no lock is needed.
        std::vector<Outcome> answers(c.waiting + 1);
        std::vector<std::thread> writers;
        writers.emplace_back([&] {
            answers[0] = call([](Connection&) { return Outcome{200, "0"}; });
        });
        // Without this wait the later writes could join the first one's batch, and the sizes would
        // vary from run to run.
        ASSERT_TRUE(commit.waitRunning(1));
        for (int i = 1; i <= c.waiting; ++i) {
            writers.emplace_back([&, i] {
                answers[i] = call([i](Connection&) { return Outcome{200, std::to_string(i)}; });
            });
        }
        // Releasing before all of them are queued would let the committer take a smaller batch
        // than the case expects.
        ASSERT_TRUE(waitQueued(group, c.waiting)) << "the others wait while the first commits";
        commit.release();
        // The joins come before the checks because the threads write the answers that are read
        // below.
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

TEST(GroupCommit, RunsAsManyBatchesAtOnceAsItsCommittersAndNoMore) {
    for (int leaders : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(leaders) + " committers");
        // As many batches are held as there are committers, so each committer is kept busy until
        // the release.
        HeldCommit commit(leaders);
        GroupCommit group(leaders, 64, 4096, commit.commit());
        std::atomic<int> answered{0};
        // Called from several committer threads at once, hence the atomic counter.
        auto count = [&](Outcome outcome) { answered += outcome.body == "OK" ? 1 : 0; };
        auto ok = [] {
            return Write{[](Connection&) { return Outcome{200, "OK"}; }, std::nullopt};
        };
        // One write for each committer, each taken alone, then two more.
        for (int i = 1; i <= leaders; ++i) {
            // Waiting after each submit until its batch runs keeps two writes from sharing one
            // batch. With three committers, three batches of one write are then held together.
            group.submit(ok(), count);
            ASSERT_TRUE(commit.waitRunning(i));
        }
        group.submit(ok(), count);
        group.submit(ok(), count);
        ASSERT_TRUE(waitQueued(group, 2)) << "the rest wait for a free committer";
        commit.release();
        for (int i = 0; i < 10000 && answered < leaders + 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The two extra writes run after the release, so a group that started a further committer
        // for them could push this above the number allowed.
        EXPECT_EQ(commit.maxRunning, leaders);
        EXPECT_EQ(answered, leaders + 2);
    }
}

TEST(GroupCommit, ACommitThatThrowsAnswersEveryWriteOfItsBatch) {
    // The exception must not escape from the committer's thread, which would end the process; it
    // has to become the answer of the waiting write, with its text in the body.
    GroupCommit group(1, 64, 4096, [](const std::vector<const Write*>&) -> std::vector<Outcome> {
        throw std::runtime_error("no memory");
    });
    const Outcome outcome = group.run(Write{[](Connection&) {
                                                return Outcome{200, "OK"};
                                            },
                                            std::nullopt});
    EXPECT_EQ(outcome.status, 500);
    EXPECT_NE(outcome.body.find("no memory"), std::string::npos) << outcome.body;
}

// Answers of writes handed in, as the committer threads give them.
class Answers {
  public:
    // The returned callback keeps a pointer to this object, and an answer for the same index
    // replaces the earlier one. It records the calling thread, so a test can tell an answer given
    // inside submit() from one given by a committer.
    GroupCommit::Done to(int index) {
        return [this, index](Outcome outcome) {
            std::lock_guard<std::mutex> guard(lock_);
            got_[index] = std::move(outcome);
            threads_[index] = std::this_thread::get_id();
            changed_.notify_all();
        };
    }
    // Counts distinct indexes answered, refusals included, not calls of the callback.
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10),
                                 [&] { return got_.size() >= count; });
    }
    // Returns a copy, so a test can go through it without the lock while further answers come in.
    std::map<int, Outcome> got() {
        std::lock_guard<std::mutex> guard(lock_);
        return got_;
    }
    std::thread::id thread(int index) {
        std::lock_guard<std::mutex> guard(lock_);
        // Throws if that index has no answer yet, so ask only after waitFor() or got() has shown
        // it.
        return threads_.at(index);
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, Outcome> got_;
    std::map<int, std::thread::id> threads_;
};

// The body is the index itself, so an answer that went to the wrong caller shows as a different
// number.
Write answering(int index) {
    return Write{[index](Connection&) {
                     return Outcome{200, std::to_string(index)};
                 },
                 std::nullopt};
}

TEST(GroupCommit, AWriteHandedInIsAnsweredFromACommitterOnlyOnceItsBatchIsCommitted) {
    HeldCommit commit(2);  // the first two batches wait for the test
    GroupCommit group(1, 64, 4096, commit.commit());
    Answers answers;
    group.submit(answering(0), answers.to(0));
    ASSERT_TRUE(commit.waitRunning(1));
    for (int i = 1; i <= 3; ++i) {
        group.submit(answering(i), answers.to(i));
    }
    ASSERT_TRUE(waitQueued(group, 3));
    // Gives an answer sent too early the time to show up; without the pause the check could pass
    // merely by being quick.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(answers.got().empty()) << "no answer while the commit is held";
    commit.release();
    ASSERT_TRUE(answers.waitFor(4));
    for (const auto& [index, outcome] : answers.got()) {
        EXPECT_EQ(outcome.body, std::to_string(index));
        EXPECT_NE(answers.thread(index), std::this_thread::get_id())
            << "answered from the committer, not the caller";
    }
    // Write 0 was taken alone, and the three queued behind it were committed as one batch.
    EXPECT_EQ(commit.sizes, (std::vector<std::size_t>{1, 3}));
}

TEST(GroupCommit, AFullQueueRefusesAtOnceSayingWhenToTryAgain) {
    HeldCommit commit(1);
    GroupCommit group(1, 64, 2, commit.commit());
    Answers answers;
    group.submit(answering(0), answers.to(0));  // taken by the committer, which is held
    // Once the committer has taken write 0 it no longer fills a place in the queue, so writes 1
    // and 2 use exactly the room of two.
    ASSERT_TRUE(commit.waitRunning(1));
    group.submit(answering(1), answers.to(1));
    group.submit(answering(2), answers.to(2));
    ASSERT_TRUE(waitQueued(group, 2));
    // The refusal is given inside this call, so the answers can be read next without waiting.
    group.submit(answering(3), answers.to(3));
    {
        const auto got = answers.got();
        ASSERT_EQ(got.size(), 1u) << "only the write beyond the queue's room is answered";
        EXPECT_EQ(got.at(3).status, 503);
        EXPECT_GT(got.at(3).retryAfterSeconds, 0);
        EXPECT_EQ(answers.thread(3), std::this_thread::get_id()) << "at once, on this thread";
    }
    // A caller that waits for its own write is not refused for the full queue.
    std::thread waiting([&] { EXPECT_EQ(group.run(answering(4)).body, "4"); });
    // Three in a queue with room for two: the limit binds submit() but not run().
    ASSERT_TRUE(waitQueued(group, 3));
    commit.release();
    waiting.join();
    // The four are writes 0, 1 and 2 and the refused 3; write 4 is answered through run() and is
    // not recorded here.
    ASSERT_TRUE(answers.waitFor(4));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answers.got().at(i).body, std::to_string(i));
    }
}

TEST(GroupCommit, AStopAnswersTheQueuedWrites503AndTheBatchBeingCommittedItsOwn) {
    HeldCommit commit(1);
    GroupCommit group(1, 64, 4096, commit.commit());
    Answers answers;
    group.submit(answering(0), answers.to(0));
    ASSERT_TRUE(commit.waitRunning(1));
    group.submit(answering(1), answers.to(1));
    group.submit(answering(2), answers.to(2));
    ASSERT_TRUE(waitQueued(group, 2));
    // stop() does not return while batch 0 is held, so calling it on this thread would leave
    // nobody to release the commit.
    std::thread stopping([&] { group.stop(); });
    // The wait comes before the release, so these two answers can only come from the stop.
    ASSERT_TRUE(answers.waitFor(2)) << "the queued writes are answered without the commit";
    for (int i : {1, 2}) {
        EXPECT_EQ(answers.got().at(i).status, 503);
        EXPECT_GT(answers.got().at(i).retryAfterSeconds, 0);
    }
    EXPECT_EQ(answers.got().count(0), 0u) << "the batch being committed is not cut short";
    commit.release();
    stopping.join();
    EXPECT_EQ(answers.got().at(0).body, "0") << "stop() returns once that batch is answered";
    // Refused within the call like a full queue, so the answer is there on the next line.
    group.submit(answering(5), answers.to(5));
    EXPECT_EQ(answers.got().at(5).status, 503) << "a stopped group takes no write";
    EXPECT_EQ(group.run(answering(6)).status, 503);
}

// A store over no database: a score's player is found unless it is `broken`, whose row cannot
// be read; the first write's transaction waits for the test, so that the writes after it gather
// into one batch.
class ScriptedStore final : public leaderboard::sql::SqlStore {
  public:
    static constexpr long long broken = 13;

    explicit ScriptedStore(const leaderboard::StoreSettings& settings) : SqlStore(settings, 1) {}
    // Writes must stop here and not in the base class: its destructor runs after lock_, changed_
    // and the overrides of this class are gone, while a committer could still be using them.
    ~ScriptedStore() override { stopWrites(); }

    std::string describe() const override { return "scripted"; }
    // Used for a batch of one write and for the redoing of a failed batch. Only the first call is
    // held, and the lock is given up before the work runs. A fault becomes that write's own
    // answer, with its status and text.
    Outcome transaction(leaderboard::sql::Access, const Work& work) override {
        {
            std::unique_lock<std::mutex> guard(lock_);
            ++alone;
            if (alone == 1) {
                holding_ = true;
                changed_.notify_all();
                changed_.wait(guard, [&] { return released_; });
            }
        }
        Rows connection;
        try {
            return work(connection);
        } catch (const leaderboard::sql::Fault& fault) {
            return {fault.status, fault.what()};
        }
    }
    // One transaction for all the works: the first fault ends the loop and fails the whole batch,
    // with the fault kept so that the store can log it.
    leaderboard::sql::BatchOutcome transactionOfMany(
        const std::vector<const Work*>& works) override {
        batches.push_back(works.size());
        leaderboard::sql::BatchOutcome batch;
        Rows connection;
        try {
            for (const Work* work : works) {
                batch.outcomes.push_back((*work)(connection));
            }
        } catch (const leaderboard::sql::Fault& fault) {
            batch.kind = leaderboard::sql::BatchOutcome::Kind::workFailed;
            batch.fault = {fault.status, fault.what()};
            // Outcomes gathered before the fault must go, as their transaction did not commit. In
            // the test, player 2 has already succeeded when player 13 fails, and is done again
            // alone.
            batch.outcomes.clear();
        }
        return batch;
    }
    bool waitHolding() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return holding_; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock_);
        // Stays set, so a release that comes before the first write waits is not lost.
        released_ = true;
        changed_.notify_all();
    }

    int alone = 0;                     // transactions of one write
    std::vector<std::size_t> batches;  // sizes of the transactions of several

  private:
    class Rows final : public Connection {
      public:
        std::vector<leaderboard::sql::Row> query(
            const leaderboard::sql::Statement& statement,
            const std::vector<leaderboard::sql::Param>& params) override {
            // rfind with position 0 is a test for a prefix: only the player lookup gets a row, and
            // other statements get none.
            if (std::string(statement.text).rfind("SELECT p.id", 0) != 0) {
                return {};
            }
            const long long id = std::get<long long>(params.at(0));
            if (id == broken) {
                throw leaderboard::sql::Fault(500, "a row that cannot be read");
            }
            // One row of two columns, the id as text and a null, which is enough for the store to
            // take the player as found.
            return {{std::to_string(id), std::nullopt}};
        }
        void script(const std::string&) override {}
        bool postgres() const override { return false; }
    };
    std::mutex lock_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool released_ = false;
};

TEST(GroupCommit, ABatchOfScoresWithAFaultyWriteIsRedoneOneByOneEachWithItsOwnAnswer) {
    std::mutex logLock;
    // Declared before the store, with its lock, because the log callback refers to both and the
    // store may still log while it is being destroyed.
    std::vector<std::string> logged;
    leaderboard::StoreSettings settings;
    settings.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> guard(logLock);
        logged.push_back(line);
    };
    ScriptedStore store(settings);
    Answers answers;
    store.addScoreLater(1, "sw", 0, 10, 1, false, answers.to(1));
    // The first write must be held in its own transaction before the others are handed in;
    // otherwise they could share its batch.
    ASSERT_TRUE(store.waitHolding());
    // The faulty player stands in the middle, so there is one write before the fault and one after
    // it, and both must still succeed.
    for (int player : {2, static_cast<int>(ScriptedStore::broken), 4}) {
        store.addScoreLater(player, "sw", 0, 10, 1, false, answers.to(player));
    }
    store.release();
    ASSERT_TRUE(answers.waitFor(4));
    const auto got = answers.got();
    EXPECT_EQ(store.batches, (std::vector<std::size_t>{3})) << "the three went together";
    // One transaction for player 1, then one each for 2, 13 and 4, makes four.
    EXPECT_EQ(store.alone, 4) << "the first alone, then each of the failed batch";
    for (int player : {1, 2, 4}) {
        EXPECT_EQ(got.at(player).status, 200) << player;
        EXPECT_EQ(got.at(player).body, "OK") << player;
    }
    EXPECT_EQ(got.at(ScriptedStore::broken).status, 500);
    EXPECT_EQ(got.at(ScriptedStore::broken).body, "a row that cannot be read");
    std::lock_guard<std::mutex> guard(logLock);
    // The batch's fault, then the health of writes as the answers went out: 2, the broken one,
    // then 4.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("a batch of 3 writes failed"), std::string::npos) << logged[0];
    // Health is logged only when it changes: player 2 succeeds and adds no line, 13 fails and adds
    // this one, and 4 succeeds and adds the next.
    EXPECT_EQ(logged[1], "writes fail: a row that cannot be read");
    EXPECT_EQ(logged[2], "writes go through again");
}

}  // namespace
