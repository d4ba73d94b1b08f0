/*
 * Edits the OSC receiver's settings in a modal dialog. ask fills the fields from the current
 * settings, refreshes the receiver's counters every 500 ms while the dialog runs, and returns
 * edited settings only when save accepted them. save checks the listen address with
 * listenAddressProblem and the feedback list with destinations. It shows the first problem in red
 * and keeps the dialog open. ask then parses the same text again, so the two checks must agree.
 */
#include "ui/osc_dialog.h"

#include "ui/listen_address.h"
#include "ui/named_widgets.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

OscDialog::OscDialog(const OscReceiver& receiver, QWidget* parent)
    : QDialog(parent)
    , m_receiver(receiver)
    , m_refresh(new QTimer(this))
{
    setObjectName("oscConfiguration");
    setWindowTitle("OSC Configuration");
    setModal(true);
    m_address = named<QLineEdit>("txtAddress", this);
    m_address->setPlaceholderText("all addresses");
    m_port = named<QSpinBox>("spinPort", this);
    m_port->setRange(1, 65535);
    m_destinations = named<QLineEdit>("txtDestinations", this);
    m_destinations->setPlaceholderText("none, or 192.168.1.20:9000 ...");
    m_counters = namedLabel("lblCounters", {}, this);
    m_counters->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem = namedLabel("lblProblem", {}, this);
    m_problem->setStyleSheet("color: #ff6060");
    auto* form = new QFormLayout;
    form->addRow("Listen on", m_address);
    form->addRow("Port", m_port);
    form->addRow("Feedback to", m_destinations);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(m_counters, 1);
    layout->addLayout(saveCancelRow(this, &OscDialog::save));
    m_refresh->setInterval(500);
    connect(m_refresh, &QTimer::timeout, this, &OscDialog::showCounters);
    resize(460, 320);
}

std::optional<OscSettings> OscDialog::ask(const OscSettings& current)
{
    // AnyIPv4 is shown as an empty field, matching the "all addresses" placeholder, and an empty
    // field is read back as AnyIPv4.
    const bool all = current.address == QHostAddress(QHostAddress::AnyIPv4);
    m_address->setText(all ? QString() : current.address.toString());
    m_port->setValue(current.port);
    m_destinations->setText(current.destinations.join(' '));
    m_problem->clear();
    showCounters();
    // The counters refresh only while exec runs; the timer stops as soon as the dialog closes,
    // whichever way it closes.
    m_refresh->start();
    const int answer = exec();
    m_refresh->stop();
    if (answer != QDialog::Accepted)
        return std::nullopt;
    // Starts from current, so any settings field this dialog does not show keeps its value.
    OscSettings settings = current;
    const QString text = m_address->text().trimmed();
    settings.address = text.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(text);
    settings.port = m_port->value();
    // std::get does not throw here, because save accepts the dialog only after the same text has
    // parsed as a list.
    settings.destinations = std::get<QStringList>(destinations(m_destinations->text()));
    return settings;
}

std::variant<QStringList, QString> OscDialog::destinations(const QString& text)
{
    QStringList list;
    // Items are split on any run of whitespace, commas or semicolons, and empty items are skipped,
    // so an empty text gives an empty list.
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    for (const QString& item : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype colon = item.lastIndexOf(':');
        bool isNumber = false;
        const int port = colon > 0 ? item.mid(colon + 1).toInt(&isNumber) : 0;
        // Addresses only: a name would be looked up on every send, which may block.
        if (!isNumber || port < 1 || port > 65535 ||
            QHostAddress(item.left(colon)).protocol() != QAbstractSocket::IPv4Protocol)
            return item;
        // The item is kept as typed, address and port together.
        list.append(item);
    }
    return list;
}

void OscDialog::save()
{
    // The address is checked first. Its problem is shown, focus moves to that field, and the
    // destinations are not looked at.
    if (const auto problem = listenAddressProblem(m_address->text().trimmed(), "OSC")) {
        m_problem->setText(*problem);
        m_address->setFocus();
        return;
    }
    const auto list = destinations(m_destinations->text());
    if (const QString* wrong = std::get_if<QString>(&list)) {
        m_problem->setText(
            QStringLiteral("'%1' is not an IPv4 address and a port (address:port)").arg(*wrong));
        m_destinations->setFocus();
        return;
    }
    accept();
}

void OscDialog::showCounters()
{
    const OscCounters c = m_receiver.counters();
    // Rebuilt from a fresh copy of the receiver's counters at each refresh.
    m_counters->setText(QStringLiteral("Messages accepted: %1\n"
                                       "Rejected: malformed packets %2, unknown addresses %3,\n"
                                       "  wrong argument types %4, due more than 10 s ahead %5\n"
                                       "Commands that found the queue full: %6")
                            .arg(c.accepted)
                            .arg(c.malformed)
                            .arg(c.unknownAddress)
                            .arg(c.wrongType)
                            .arg(c.tooFarAhead)
                            .arg(c.overflows));
}
