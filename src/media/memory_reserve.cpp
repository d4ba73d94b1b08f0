#include "media/memory_reserve.h"

#include "media/thread_rank.h"

#include <climits>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {
// Below the threshold for blocks of their own: from the heap.
constexpr std::size_t BlockSize = std::size_t(16) << 20;
} // namespace

void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_ARENA_MAX, 1);
}

namespace {
// Set before main(), while no other thread has a heap of its own yet: the reserve's thread
// must share the heap with the players' threads.
const bool freedMemoryKept = (keepFreedMemory(), true);
} // namespace

MemoryReserve::MemoryReserve(std::size_t bytes)
    : m_thread([this, bytes] { touch(bytes); })
{
}

MemoryReserve::~MemoryReserve()
{
    m_stop = true;
    waitUntilReady();
}

void MemoryReserve::waitUntilReady()
{
    if (m_thread.joinable())
        m_thread.join();
}

void MemoryReserve::touch(std::size_t bytes)
{
    runAsIdleWork("memory reserve");
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<void*> blocks;
    for (std::size_t taken = 0; taken < bytes && !m_stop; taken += BlockSize) {
        void* block = std::malloc(BlockSize);
        if (!block)
            break;
        blocks.push_back(block);
        // One write a page makes it the process's; volatile, so that the compiler keeps
        // writes that nothing reads.
        auto* bytesOfBlock = static_cast<volatile char*>(block);
        for (std::size_t at = 0; at < BlockSize; at += page)
            bytesOfBlock[at] = 0;
    }
    // Freed together, next to each other: one free stretch the heap keeps, for blocks of any
    // size and alignment.
    for (void* block : blocks)
        std::free(block);
}
