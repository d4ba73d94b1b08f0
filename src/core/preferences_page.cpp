/*
 * Builds the preferences page: six loading checkboxes on the left, and on the right three lists of
 * defaults and a box for the TCP server. Each widget gets an object name. The getters return the
 * current text of each list. showLocalAddress replaces the placeholder address with the machine's
 * first non-loopback IPv4 address.
 */
#include "core/preferences_page.h"

#include "show/clip_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QVBoxLayout>

namespace {
// A list in a box of its caption; `list` is set to the list.
QGroupBox* choice(const char* name, const QString& caption, const QStringList& items,
                  QWidget* parent, QComboBox*& list)
{
    // The list is handed back through the reference argument, while the box is returned for the
    // layout.
    auto* box = new QGroupBox(caption, parent);
    list = new QComboBox(box);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    (new QVBoxLayout(box))->addWidget(list);
    return box;
}
} // namespace

PreferencesPage::PreferencesPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("Preferences");
    auto* loading = new QVBoxLayout;
    // Each pair holds an object name and a caption. Every box starts checked, and each click calls
    // handBackFocus.
    const char* checks[][2] = {{"chkLoadAspectRatio", "Load aspect ratio"},
                               {"chkLoadSpeedValue", "Load speed value"},
                               {"chkLoadFilters", "Load filters"},
                               {"chkLoadVolumeValue", "Load volume value"},
                               {"chkLoadStage", "Load stage"},
                               {"chkActionActivated", "Action activated"}};
    QList<QCheckBox*> made;
    for (const auto& [name, caption] : checks) {
        auto* check = new QCheckBox(QString::fromLatin1(caption), this);
        made.append(check);
        check->setObjectName(QString::fromLatin1(name));
        check->setChecked(true);
        connect(check, &QCheckBox::clicked, this, &PreferencesPage::handBackFocus);
        loading->addWidget(check);
    }
    // m_checks takes the boxes in the order of the table above, so that order decides which box is
    // which.
    m_checks = {made[0], made[1], made[2], made[3], made[4], made[5]};
    loading->addStretch();

    auto* server = new QGroupBox("  Listen TCP Server   ", this);
    // The port starts at 1717, and the validator accepts only integers from 1 to 65535.
    auto* port = m_port = new QLineEdit("1717", server);
    port->setObjectName("txtPort");
    port->setValidator(new QIntValidator(1, 65535, port));
    auto* active = m_serverActive = new QCheckBox("Server active", server);
    active->setObjectName("chkServerActive");
    // The label shows this placeholder until showLocalAddress finds an address.
    m_localIp = new QLabel("255.255.255.255", server);
    m_localIp->setObjectName("txtLocalIP");
    auto* serverForm = new QFormLayout(server);
    serverForm->addRow("Port", port);
    serverForm->addRow(active);
    serverForm->addRow(m_localIp);

    auto* defaults = new QVBoxLayout;
    QStringList endStatuses;
    // The end-status list follows the order of EndStatuses, one word per status.
    for (const EndStatus status : EndStatuses)
        endStatuses.append(endStatusWord(status));
    defaults->addWidget(
        choice("chkDefaultStatus", "  Default end status  ", endStatuses, this, m_status));
    defaults->addWidget(choice("chkDefaultAspectRatio", "  Default aspect ratio  ",
                               {"Original", "Fit", "4:3", "16:9", "1.85:1", "2.35:1"}, this,
                               m_aspect));
    defaults->addWidget(choice("chkConvert", "  Convert resolution  ",
                               {"Original", "720x576", "1280x720", "1440x1080", "1920x1080"}, this,
                               m_convert));
    defaults->addWidget(server);
    defaults->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(loading);
    layout->addLayout(defaults);
}

void PreferencesPage::showLocalAddress()
{
    // The first IPv4 address that is not loopback, in the order allAddresses returns, is shown. If
    // there is none, the label keeps its text.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            m_localIp->setText(address.toString());
            return;
        }
}

QString PreferencesPage::defaultAspect() const
{
    // The text is returned, not the index: "16:9", for example.
    return m_aspect->currentText();
}

QString PreferencesPage::convertResolution() const
{
    return m_convert->currentText();
}

QString PreferencesPage::defaultStatus() const
{
    return m_status->currentText();
}
