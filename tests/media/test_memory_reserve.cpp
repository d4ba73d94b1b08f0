// Memory touched ahead for the players: a decoding thread that then takes picture-sized blocks
// finds them ready, without a page fault for each page, as it would for memory new to the
// process. Each case runs in this process in order: the first measures new memory, the second
// the same after the reserve.
#include "media/memory_reserve.h"

#include <QTest>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::size_t PictureBlock = std::size_t(8) << 20; // a 2160p plane
constexpr int Blocks = 8;
constexpr std::size_t Pages = Blocks * PictureBlock / 4096;

// Page faults of a thread that takes the blocks as FFmpeg's picture pools do (aligned), writes
// every page and keeps them, so that no later case is served by them.
long faultsOfNewPictureBlocks(std::vector<void*>& kept)
{
    long faults = -1;
    std::thread([&] {
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        const auto page = std::size_t(sysconf(_SC_PAGESIZE));
        for (int i = 0; i < Blocks; ++i) {
            void* block = nullptr;
            if (posix_memalign(&block, 64, PictureBlock) != 0)
                return;
            kept.push_back(block);
            auto* bytes = static_cast<volatile char*>(block);
            for (std::size_t at = 0; at < PictureBlock; at += page)
                bytes[at] = 1;
        }
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        faults = after.ru_minflt - before.ru_minflt;
    }).join();
    return faults;
}
} // namespace

class TestMemoryReserve : public QObject {
    Q_OBJECT
    std::vector<void*> m_kept;

private slots:
    void newMemoryFaultsAtEveryPage()
    {
        // Without the reserve: what the players pay at a first opening.
        const long faults = faultsOfNewPictureBlocks(m_kept);
        QVERIFY2(faults >= long(Pages * 9 / 10), qPrintable(QString::number(faults)));
    }

    void memoryReservedAheadIsReady()
    {
        MemoryReserve reserve(Blocks * PictureBlock + (std::size_t(16) << 20));
        reserve.waitUntilReady();
        const long faults = faultsOfNewPictureBlocks(m_kept);
        QVERIFY2(faults >= 0 && faults < long(Pages / 20), qPrintable(QString::number(faults)));
    }

    void cleanupTestCase()
    {
        for (void* block : m_kept)
            std::free(block);
    }
};

QTEST_GUILESS_MAIN(TestMemoryReserve)
#include "test_memory_reserve.moc"
