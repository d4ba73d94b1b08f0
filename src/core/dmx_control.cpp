/*
 * Receives Art-Net DMX values through a replaceable library object and turns matching values into
 * stored actions or console commands. reloadMap reads the mapping dataset into the matcher and
 * derives the distinct subnet/universe pairs; setLibrary hands those pairs to each new library.
 * The menu's "active" check and its configuration entry follow whether the library is receiving.
 * receive handles each incoming value unless a control mapper is learning.
 */
#include "core/dmx_control.h"

#include "automation/action_runner.h"
#include "automation/control_commands.h"
#include "core/main_menu.h"
#include "core/platform_services.h"
#include "data/read_dataset.h"
#include "ui/control_mapper.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(dmxLog, "quillon.dmx")
}

DmxControl::DmxControl(MainMenu& menu, const ReadDataset& map, ActionRunner& runner,
                       ConsoleControl& controls, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_map(map)
    , m_runner(runner)
    , m_controls(controls)
    , m_hooks(std::move(hooks))
{
    connect(m_menu.artNetActive(), &QAction::triggered, this, &DmxControl::setActive);
    connect(m_menu.artNetConfiguration(), &QAction::triggered, this, &DmxControl::showConfig);
    // This disables the "active" entry and shows the console as not receiving until a library is
    // given.
    setLibrary(nullptr);
}

void DmxControl::setLibrary(ArtNetLibrary* library)
{
    // A library that is receiving is stopped before it is replaced.
    if (m_library && m_library->isActive())
        m_library->deactivate();
    m_library = library;
    // The library gets the pairs from the last reloadMap; before any reload the list is empty.
    if (library)
        library->setUniverses(m_universes);
    m_menu.artNetActive()->setEnabled(library != nullptr);
    showActive(false);
}

void DmxControl::showActive(bool on)
{
    m_menu.artNetActive()->setChecked(on);
    // Configuration is offered only while receiving.
    m_menu.artNetConfiguration()->setEnabled(on);
}

void DmxControl::setActive(bool on)
{
    if (!m_library)
        return;
    if (!on) {
        m_library->deactivate();
        showActive(false);
        return;
    }
    // On failure, activate has already unchecked the entry, so only the error remains to show.
    if (const auto error = activate())
        m_hooks.showError(*error);
}

std::optional<QString> DmxControl::activate()
{
    if (!m_library)
        return QStringLiteral("there is no Art-Net receiver");
    const auto error =
        m_library->activate([this](int subnet, int universe, int channel, int value) {
            receive(subnet, universe, channel, value);
        });
    showActive(!error); // shown as it is: not receiving
    return error;
}

void DmxControl::showConfig()
{
    // After the configuration dialog, the check shows whether the library is still receiving.
    if (!m_library || !m_library->isActive())
        return;
    m_library->showConfig();
    showActive(m_library->isActive());
}

void DmxControl::reloadMap()
{
    QList<DmxMappingRow> rows;
    for (int row = 0; row < m_map.count(); ++row)
        rows.append({m_map.textAt(row, "codice"), m_map.textAt(row, "tipo"),
                     m_map.valueAt(row, "esegui").toInt(), m_map.valueAt(row, "universo").toInt(),
                     m_map.valueAt(row, "subnet").toInt(), m_map.valueAt(row, "channel").toInt(),
                     m_map.valueAt(row, "valore").toInt()});
    m_mapping.load(rows);
    m_universes.clear();
    // Pairs are kept once, in order of first appearance. Rows (0,1), (0,1), (2,0) give [(0,1),
    // (2,0)].
    for (const DmxMappingRow& row : rows)
        if (!m_universes.contains(std::pair{row.subnet, row.universo}))
            m_universes.append({row.subnet, row.universo});
    if (m_library)
        m_library->setUniverses(m_universes);
}

void DmxControl::receive(int subnet, int universe, int channel, int value)
{
    try {
        if (m_mapper && m_mapper->isLearning()) {
            // The mapper is given the universe before the subnet, the reverse of this method's
            // parameters.
            m_mapper->learn({universe, subnet, channel, value}); // learning runs nothing
            return;
        }
        const DmxMatch match = m_mapping.match(subnet, universe, channel, value);
        // The action is selected first and then run, with the source spelt out, e.g. "universe 0/1
        // channel 5 = 255".
        if (match.action) {
            m_hooks.selectAction(*match.action);
            m_runner.runAction(*match.action, ActionRunner::Source::Dmx,
                               QStringLiteral("universe %1/%2 channel %3 = %4")
                                   .arg(subnet)
                                   .arg(universe)
                                   .arg(channel)
                                   .arg(value));
        }
        // One value can fire both an action and a command; the command gets the received value.
        if (match.command)
            eseguiComando(m_controls, *match.command, value);
    } catch (const std::exception& error) {
        // An exception from matching, running or the command is logged with the values and goes no
        // further than this callback.
        qCWarning(dmxLog).noquote() << QStringLiteral("DMX %1/%2/%3 = %4:")
                                           .arg(subnet)
                                           .arg(universe)
                                           .arg(channel)
                                           .arg(value)
                                    << error.what();
    }
}
