/*
 * Carries out the gestures of the connection list. Each one reads the row under the cursor of
 * `dbConn` as a Connection and passes what the host's dialog returns to ConnectionStore. A test
 * hands the row to a ConnectionTrial owned by this object; the trial calls back later, and the
 * callback turns the outcome into a message through the host. The remote desktop viewer's path is
 * kept in a settings file. The viewer is started detached, with the connection's address as its
 * only argument.
 */
#include "automation/connection_commands.h"

#include "automation/connection_senders.h"
#include "automation/connection_trial.h"
#include "automation/script_interpreter.h"
#include "data/show_database.h"
#include "shared/child_process.h"

#include <QFileInfo>
#include <QProcess>

ConnectionCommands::ConnectionCommands(ShowDatabase& database, ConnectionStore& store,
                                       ConnectionSenders& senders, SettingsFiles settings,
                                       ConnectionCommandsHost& host, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_store(store)
    , m_senders(senders)
    , m_settings(std::move(settings))
    , m_host(host)
    , m_trial(new ConnectionTrial(this))
{
}

std::optional<ConsoleControl::Connection> ConnectionCommands::current() const
{
    // With an empty list there is no current row; otherwise it is the row at the cursor's record
    // number.
    const ReadDataset& list = m_database.dbConn;
    if (list.isEmpty())
        return std::nullopt;
    return connectionAt(list, list.recNo());
}

void ConnectionCommands::create()
{
    ConsoleControl::Connection fresh;
    // A new connection opens the dialog with type 0, which the senders treat as TCP.
    fresh.tipo = 0;
    if (const auto saved = m_host.askConnection(fresh, {}))
        m_store.add(saved->first, saved->second);
}

void ConnectionCommands::edit()
{
    const auto row = current();
    if (!row)
        return;
    // The id the dialog opened with, wherever the cursor goes meanwhile.
    const int id = row->id;
    // The dialog gets the row's name separately from the row itself.
    if (const auto saved = m_host.askConnection(*row, m_database.dbConn.text("nome")))
        m_store.edit(id, saved->first, saved->second);
}

void ConnectionCommands::remove()
{
    const auto row = current();
    if (!row)
        return;
    const int id = row->id;
    if (m_host.askYesNo("Are you sure to delete connection: " + m_database.dbConn.text("nome")))
        m_store.remove(id);
}

void ConnectionCommands::report(const QString& type, bool ok, const QString& detail)
{
    QString text = QStringLiteral("Connection %1 %2").arg(type, ok ? "OK" : "fail");
    if (!detail.isEmpty())
        text += "\n\n" + detail;
    // Success goes to inform and failure to showError. The detail, when there is one, follows a
    // blank line, for example "Connection <type> fail", a blank line, then what was checked.
    ok ? m_host.inform(text) : m_host.showError(text);
}

void ConnectionCommands::test()
{
    const auto row = current();
    // A type outside TypeNames has no name to report, so the test does not start and nothing is
    // said.
    if (!row || row->tipo < 0 || row->tipo >= ConnectionStore::TypeNames.size())
        return;
    const QString type = ConnectionStore::TypeNames.at(row->tipo);
    // Type 2 is HTTP in the senders' numbering.
    if (row->tipo == 2) // from the first test on, every HTTP request says it is a browser
        m_senders.setUserAgent(ConnectionSenders::TestUserAgent);
    // What a datagram can and cannot tell is said; the other types say OK or fail alone.
    const bool datagram = row->tipo == 1 || row->tipo == 4;
    m_trial->start(*row, [this, type, datagram](bool ok, const QString& detail) {
        // This runs when the trial finishes, after test() has returned. Only types 1 and 4 (UDP
        // and OSC in the senders' numbering) pass on their detail.
        report(type, ok, datagram ? detail : QString());
    });
}

void ConnectionCommands::setViewer()
{
    const auto program = m_host.chooseProgram();
    // A cancel leaves the setting as it was. A failed write names the file that could not be
    // written.
    if (program && !m_settings.write(SettingsFile::VncViewer, *program))
        m_host.showError(
            QStringLiteral("Cannot write %1").arg(m_settings.path(SettingsFile::VncViewer)));
}

void ConnectionCommands::vncConnect()
{
    const auto row = current();
    if (!row)
        return;
    // A setting that cannot be read counts as empty, as does one holding only blanks; both lead to
    // the error below.
    const QString viewer = m_settings.readFirstLine(SettingsFile::VncViewer).value_or(QString());
    if (viewer.trimmed().isEmpty()) {
        m_host.showError("No remote desktop viewer is set: choose one with \"Set vnc viewer\".");
        return;
    }
    // A viewer that is gone: nothing, as before.
    if (!QFileInfo(viewer).isExecutable())
        return;
    // The address is one argument of the viewer, never part of a command line.
    if (!isConnectionAddress(row->host)) {
        // For example, a host field holding spaces or command text is refused here before any
        // process starts.
        m_host.showError(QStringLiteral("\"%1\" is not an address to connect to.").arg(row->host));
        return;
    }
    keepDescriptorsFromChildren();
    // A failure to start is only logged; the operator gets no message.
    if (!QProcess::startDetached(viewer, {row->host}))
        qCWarning(automationLog).noquote() << "The viewer" << viewer << "did not start";
}
