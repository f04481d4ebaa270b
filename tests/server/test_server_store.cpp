// The stand-in server's report store on its own: how its snapshot readers
// are shared between long and short lists.

#include "server/ProjectStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Snapshot = ProjectStore::Snapshot;

TEST(ServerStoreReaders, LongListsLeaveReadersToShortOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProjectStore store(dir.filePath(QStringLiteral("DEMO.mdb")));
    store.transaction([&] { store.putReport(1, "<Number>1\r", 1); });

    // Every reader a long list may take, held, and more long lists that
    // hold theirs until told to end.
    std::vector<std::unique_ptr<Snapshot>> held;
    for (int i = 0; i < ProjectStore::MaxLargeSnapshots; ++i)
        held.push_back(std::make_unique<Snapshot>(store, Snapshot::Size::Large));
    std::promise<void> end;
    std::shared_future<void> ended = end.get_future().share();
    std::atomic<int> moreTaken{0};
    std::vector<std::thread> more;
    for (int i = 0; i < ProjectStore::MaxSnapshots; ++i)
        more.emplace_back([&] {
            Snapshot s(store, Snapshot::Size::Large);
            ++moreTaken;
            ended.wait();
        });

    // A short list is read meanwhile; once, it waited for the long ones.
    auto shortList = std::async(std::launch::async, [&] {
        Snapshot s(store, Snapshot::Size::Small);
        return s.block(1);
    });
    const bool read = shortList.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(read) << "the short list waited for a reader held by a long one";
    EXPECT_EQ(moreTaken, 0);

    end.set_value();
    held.clear();
    for (std::thread& t : more)
        t.join();
    EXPECT_EQ(moreTaken, ProjectStore::MaxSnapshots);
    const std::optional<QByteArray> block = shortList.get();
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(*block, "<Number>1\r");
}

} // namespace
