/*
 * Keeps a route's target under its mutex and its outputs as weak pointers, and hands each change
 * to background work that reroutes every output still alive. The setters only store the target; it
 * takes effect through apply(), which check-style callers trigger after needsApply().
 */
#include "media/sound_route.h"

#include "media/sound_output.h"

#include <algorithm>

SoundRoute::Target SoundRoute::target() const
{
    std::lock_guard lock(m_mutex);
    return m_target;
}

void SoundRoute::setOutput(const QString& device)
{
    std::lock_guard lock(m_mutex);
    m_target.output = device;
}

void SoundRoute::setPrelisten(const QString& device)
{
    std::lock_guard lock(m_mutex);
    m_target.prelisten = device;
}

void SoundRoute::setPrelistening(bool on)
{
    std::lock_guard lock(m_mutex);
    m_target.prelistening = on;
}

void SoundRoute::attach(const std::shared_ptr<SoundOutput>& output)
{
    std::lock_guard lock(m_mutex);
    // Freed outputs are dropped here, so the list does not grow with each opening.
    std::erase_if(m_outputs, [](const auto& o) { return o.expired(); });
    m_outputs.push_back(output);
}

std::vector<std::shared_ptr<SoundOutput>> SoundRoute::outputs()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<SoundOutput>> live;
    for (const auto& o : m_outputs)
        if (auto output = o.lock())
            live.push_back(std::move(output));
    return live;
}

void SoundRoute::apply()
{
    auto playing = outputs();
    if (playing.empty())
        return;
    m_work.start([this, playing = std::move(playing)] {
        for (const auto& output : playing)
            output->reroute(target());
    });
}

bool SoundRoute::needsApply()
{
    if (m_work.pending())
        return false; // being applied
    const Target wanted = target();
    const auto playing = outputs();
    return std::any_of(playing.begin(), playing.end(),
                       [&](const auto& output) { return output->needsReroute(wanted); });
}
