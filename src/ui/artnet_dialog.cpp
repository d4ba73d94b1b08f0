/*
 * A modal dialog that edits the Art-Net listening settings and shows the receiver's counters live.
 * ask() fills the fields from the current settings, starts a 500 ms timer that refreshes the
 * counters while exec() runs, and turns the accepted fields back into settings. save() accepts
 * only when listenAddressProblem() reports nothing for the typed address.
 */
#include "ui/artnet_dialog.h"

#include "ui/listen_address.h"
#include "ui/named_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

ArtNetDialog::ArtNetDialog(const ArtNetReceiver& receiver, QWidget* parent)
    : QDialog(parent)
    , m_receiver(receiver)
    , m_refresh(new QTimer(this))
{
    setObjectName("artNetConfiguration");
    setWindowTitle("ArtNet Configuration");
    setModal(true);
    m_address = named<QLineEdit>("txtAddress", this);
    m_address->setPlaceholderText("all addresses");
    m_net = named<QSpinBox>("spinNet", this);
    m_net->setRange(0, 127);
    m_sources = named<QComboBox>("cmbSources", this);
    // Index 0 stands for LockFirst and index 1 for Latest; ask() maps both ways by these indices.
    m_sources->addItems({"Lock to the first sender (10 s)", "Take every sender"});
    m_counters = namedLabel("lblCounters", {}, this);
    m_counters->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem = namedLabel("lblProblem", {}, this);
    m_problem->setStyleSheet("color: #ff6060");
    auto* form = new QFormLayout;
    form->addRow("Listen on", m_address);
    form->addRow("Net", m_net);
    form->addRow("Two senders", m_sources);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(m_counters, 1);
    layout->addLayout(saveCancelRow(this, &ArtNetDialog::save));
    m_refresh->setInterval(500);
    connect(m_refresh, &QTimer::timeout, this, &ArtNetDialog::showCounters);
    resize(420, 380);
}

std::optional<ArtNetSettings> ArtNetDialog::ask(const ArtNetSettings& current)
{
    // Listening on every IPv4 address shows as an empty field, which the placeholder names; on the
    // way back, an empty field leaves settings.address as a new ArtNetSettings has it.
    const bool all = current.address == QHostAddress(QHostAddress::AnyIPv4);
    m_address->setText(all ? QString() : current.address.toString());
    m_net->setValue(current.net);
    m_sources->setCurrentIndex(current.sources == ArtNetSettings::Sources::Latest ? 1 : 0);
    m_problem->clear();
    // Shown once at once, so the label is not empty for the first 500 ms before the timer fires.
    showCounters();
    m_refresh->start();
    const int answer = exec();
    // Stopped on every outcome, so no refresh runs while the dialog is closed.
    m_refresh->stop();
    if (answer != QDialog::Accepted)
        return std::nullopt;
    ArtNetSettings settings;
    const QString text = m_address->text().trimmed();
    if (!text.isEmpty())
        settings.address = QHostAddress(text);
    settings.net = m_net->value();
    settings.sources = m_sources->currentIndex() == 1 ? ArtNetSettings::Sources::Latest
                                                      : ArtNetSettings::Sources::LockFirst;
    return settings;
}

void ArtNetDialog::save()
{
    // The problem stays shown and focus goes back to the address; the dialog stays open until the
    // text passes or the user cancels.
    if (const auto problem = listenAddressProblem(m_address->text().trimmed(), "Art-Net")) {
        m_problem->setText(*problem);
        m_address->setFocus();
        return;
    }
    accept();
}

void ArtNetDialog::showCounters()
{
    // A snapshot of the receiver's counters, taken again every 500 ms; the label's text is
    // replaced as a whole.
    const ArtNetCounters c = m_receiver.counters();
    m_counters->setText(
        QStringLiteral("Frames accepted: %1\n"
                       "Rejected: too short %2, not Art-Net %3, other packets %4,\n"
                       "  old protocol %5, bad length %6, other Net %7, locked universe %8\n"
                       "Values that found the queue full: %9\n"
                       "Polls answered: %10\n"
                       "Senders seen: %11")
            .arg(c.accepted)
            .arg(c.tooShort)
            .arg(c.notArtNet)
            .arg(c.otherOpCode)
            .arg(c.oldProtocol)
            .arg(c.badLength)
            .arg(c.otherNet)
            .arg(c.otherSender)
            .arg(c.overflows)
            .arg(c.polls)
            .arg(c.senders.isEmpty() ? QStringLiteral("none") : c.senders.join(", ")));
}
