/*
 * A single-writer, single-reader ring for MIDI input. m_written and m_read only grow; their
 * difference is the fill, and each side publishes its counter with a release store that the other
 * reads with acquire. System exclusive bytes go into preallocated slots, flagged in m_slotUsed, so
 * a ring item carries only the slot and length. Control changes that meet a full ring go to the
 * m_latest table, which take() drains only once the ring is empty.
 */
#include "control/midi_event_buffer.h"

#include <algorithm>
#include <cstring>

MidiEventBuffer::MidiEventBuffer(int capacity, int sysexSlots, int sysexSize,
                                 MidiMessageFilter filter)
    : m_filter(filter)
    , m_items(size_t(std::max(1, capacity)))
    , m_slots(size_t(std::max(0, sysexSlots)), std::vector<uint8_t>(size_t(std::max(0, sysexSize))))
    , m_slotUsed(new std::atomic<bool>[size_t(std::max(0, sysexSlots))]())
{
}

bool MidiEventBuffer::push(const Item& item)
{
    const uint32_t written = m_written.load(std::memory_order_relaxed);
    // Unsigned subtraction keeps the fill right after the counters wrap; the acquire load ensures
    // the reader has finished with an item before its place is reused.
    if (written - m_read.load(std::memory_order_acquire) >= m_items.size()) {
        ++m_overflows;
        return false;
    }
    m_items[written % m_items.size()] = item;
    m_written.store(written + 1, std::memory_order_release);
    return true;
}

bool MidiEventBuffer::putShort(uint32_t message, uint32_t time)
{
    if ((message == 0xF8 && m_filter.timingClock) || (message == 0xFE && m_filter.activeSensing) ||
        m_filter.sysexOnly)
        return false;
    // Only control changes (status 0xBn) may go to the table.
    if ((message & 0xF0) == 0xB0 && keepLatest(message, time))
        return true;
    return push({message, time, -1, 0});
}

bool MidiEventBuffer::keepLatest(uint32_t message, uint32_t time)
{
    // Index channel × 128 + controller: status 0xB3 with controller 7 is 3 × 128 + 7 = 391.
    std::atomic<uint64_t>& latest = m_latest[(message & 0x0F) * 128 + ((message >> 8) & 0x7F)];
    const bool full =
        m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire) >=
        m_items.size();
    const uint64_t kept = latest.load(std::memory_order_acquire);
    // Once a controller has a value in the table, its later values go there too, so an older one
    // in the ring can never arrive after a newer one.
    if (!full && kept == 0)
        return false;
    if (kept != 0)
        ++m_overflows; // the value it replaces
    // Bit 7 keeps the entry nonzero even for value 0 at time 0, which stores 0x80.
    latest.store(uint64_t(time) << 32 | 0x80 | ((message >> 16) & 0x7F), std::memory_order_release);
    m_latestWaiting.store(true, std::memory_order_release);
    return true;
}

bool MidiEventBuffer::putSysex(const uint8_t* bytes, size_t length, uint32_t time)
{
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
        if (m_slotUsed[slot].load(std::memory_order_acquire))
            continue;
        // The slots all have one size, so no later slot would fit either; the block is counted as
        // dropped below.
        if (length > m_slots[slot].size())
            break; // never written past a slot
        std::memcpy(m_slots[slot].data(), bytes, length);
        // Marked used before push() publishes the item, so the reader finds the slot already
        // taken.
        m_slotUsed[slot].store(true, std::memory_order_release);
        if (push({0xF0, time, int(slot), uint32_t(length)}))
            return true;
        // A full ring frees the slot again; push() has counted it in overflows, not in
        // sysexDropped.
        m_slotUsed[slot].store(false, std::memory_order_release);
        return false;
    }
    ++m_sysexDropped;
    return false;
}

bool MidiEventBuffer::claimNotice()
{
    // Only the first caller since noticeTaken() sees false from exchange, so only it gets true.
    return !m_noticePending.exchange(true, std::memory_order_acq_rel);
}

void MidiEventBuffer::noticeTaken()
{
    m_noticePending.store(false, std::memory_order_release);
}

std::optional<MidiEvent> MidiEventBuffer::take()
{
    const uint32_t read = m_read.load(std::memory_order_relaxed);
    if (m_written.load(std::memory_order_acquire) == read)
        return takeLatest();
    const Item item = m_items[read % m_items.size()];
    MidiEvent event;
    event.time = item.time;
    if (item.slot >= 0) {
        event.status = 0xF0;
        event.sysex = QByteArray(reinterpret_cast<const char*>(m_slots[size_t(item.slot)].data()),
                                 qsizetype(item.length));
        // Freed only after its bytes are copied into the event, so the writer may reuse the slot
        // at once.
        m_slotUsed[size_t(item.slot)].store(false, std::memory_order_release);
    } else {
        event.status = uint8_t(item.message & 0xFF);
        event.data1 = uint8_t((item.message >> 8) & 0xFF);
        event.data2 = uint8_t((item.message >> 16) & 0xFF);
    }
    // Published after the item is copied, so push() cannot overwrite it earlier.
    m_read.store(read + 1, std::memory_order_release);
    return event;
}

std::optional<MidiEvent> MidiEventBuffer::takeLatest()
{
    // Cleared before the scan; a value the writer stores meanwhile sets the flag again.
    if (!m_latestWaiting.exchange(false, std::memory_order_acq_rel))
        return std::nullopt;
    for (size_t at = 0; at < m_latest.size(); ++at) {
        const uint64_t kept = m_latest[at].exchange(0, std::memory_order_acq_rel);
        if (kept == 0)
            continue;
        // Set again because more entries may remain; each call scans from 0, so lower channels
        // come first, and the call after the last entry returns nothing with the flag cleared.
        m_latestWaiting.store(true, std::memory_order_release); // the rest on the next take
        MidiEvent event;
        event.status = uint8_t(0xB0 | at / 128);
        event.data1 = uint8_t(at % 128);
        event.data2 = uint8_t(kept & 0x7F);
        event.time = uint32_t(kept >> 32);
        return event;
    }
    return std::nullopt;
}

void MidiEventBuffer::flush()
{
    // Also frees every system exclusive slot still held by the ring and empties the table.
    while (take()) {
    }
}

int MidiEventBuffer::count() const
{
    // The table counts as one however many controllers it holds.
    return int(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire)) +
           (m_latestWaiting.load(std::memory_order_acquire) ? 1 : 0);
}
