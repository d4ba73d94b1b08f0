/*
 * Passes decoded frames from one writer to one reader through a fixed ring of slots whose AVFrames
 * are allocated once and reused. The writer fills the slot from peekWritable() and then calls
 * push(); the reader reads peekReadable() or peek() and then calls next(). With keepLast, the
 * shown frame stays in the ring and counts in m_size, so peekLast() can return it. Every wait also
 * ends when the packet queue aborts.
 */
#include "media/frame_queue.h"

#include "media/packet_queue.h"

FrameQueue::FrameQueue(PacketQueue& packets, int capacity, bool keepLast)
    : m_packets(packets)
    , m_frames(size_t(capacity))
    , m_keepLast(keepLast)
{
    for (DecodedFrame& slot : m_frames) {
        slot.frame = av_frame_alloc();
        slot.source = av_frame_alloc();
    }
}

FrameQueue::~FrameQueue()
{
    for (DecodedFrame& slot : m_frames) {
        av_frame_free(&slot.frame);
        av_frame_free(&slot.source);
    }
}

DecodedFrame* FrameQueue::peekWritable()
{
    std::unique_lock lock(m_mutex);
    // A full ring blocks the writer until next() frees a slot.
    m_changed.wait(lock, [this] { return m_size < int(m_frames.size()) || m_packets.aborted(); });
    if (m_packets.aborted())
        return nullptr;
    return &m_frames[size_t(m_writeIndex)];
}

void FrameQueue::push()
{
    std::lock_guard lock(m_mutex);
    m_writeIndex = (m_writeIndex + 1) % int(m_frames.size());
    ++m_size;
    m_changed.notify_all();
}

DecodedFrame* FrameQueue::peek()
{
    std::lock_guard lock(m_mutex);
    // With a kept frame the read index points at it, so the frame to show is one further: with
    // readIndex 2 of 3, this gives slot 0.
    return &m_frames[size_t((m_readIndex + int(m_lastShown)) % int(m_frames.size()))];
}

DecodedFrame* FrameQueue::peekNext()
{
    std::lock_guard lock(m_mutex);
    return &m_frames[size_t((m_readIndex + int(m_lastShown) + 1) % int(m_frames.size()))];
}

DecodedFrame* FrameQueue::peekLast()
{
    std::lock_guard lock(m_mutex);
    return &m_frames[size_t(m_readIndex)];
}

DecodedFrame* FrameQueue::peekReadable()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_size - int(m_lastShown) > 0 || m_packets.aborted(); });
    if (m_packets.aborted())
        return nullptr;
    return &m_frames[size_t((m_readIndex + int(m_lastShown)) % int(m_frames.size()))];
}

void FrameQueue::next()
{
    std::lock_guard lock(m_mutex);
    // The first call after keepLast is set only marks the frame as kept and frees no slot.
    if (m_keepLast && !m_lastShown) {
        m_lastShown = true;
        return;
    }
    // Unreferencing here lets the writer reuse the slot's AVFrames.
    av_frame_unref(m_frames[size_t(m_readIndex)].frame);
    av_frame_unref(m_frames[size_t(m_readIndex)].source);
    m_readIndex = (m_readIndex + 1) % int(m_frames.size());
    --m_size;
    m_changed.notify_all();
}

int FrameQueue::remaining() const
{
    std::lock_guard lock(m_mutex);
    return m_size - int(m_lastShown);
}

void FrameQueue::wake()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}
