#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

// Memory the process frees is kept for its next use. Touching memory that is new to the process
// costs a page fault per 4 KB page, and on a virtual machine whose host hands out its pages
// lazily about 12 µs each: an opening of a 2160p clip touches ~80 MB of new picture pools,
// which put 250 ms of faults before its first picture, and every later opening paid that
// again. So blocks up to 32 MiB (a 2160p plane, a 3840x2160 RGB image) come from the heap
// rather than mappings of their own, the heap is not given back, and all threads share one
// heap, so that what one opening's decoding threads freed serves the next opening's. Small
// blocks still go through each thread's own cache. Set before main() wherever the players or the
// reserve are linked in; a call later changes nothing for threads that already have a heap.
void keepFreedMemory();

// Memory for the players, touched ahead of their first openings, which would otherwise pay for
// it as above. A thread of the lowest rank touches the amount asked for in the heap and frees
// it again; the heap keeps it, and the first openings take memory that is ready. The process
// holds more from then on: what the players do not take stays with the heap (a show of 1080p
// clips held 504 MB with it, 373 MB without).
class MemoryReserve {
public:
    // What two channels hold at most in the players benchmark (2160p60 + 1080p60 H.264 with
    // sound: 209 MB of heap), rounded up.
    static constexpr std::size_t ForTwoChannels = std::size_t(256) << 20;

    // Starts touching `bytes` of heap on a thread of its own.
    explicit MemoryReserve(std::size_t bytes);
    // Stops touching (what is touched stays) and waits for the thread.
    ~MemoryReserve();
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;

    // Until the memory is touched.
    void waitUntilReady();

private:
    void touch(std::size_t bytes);

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
