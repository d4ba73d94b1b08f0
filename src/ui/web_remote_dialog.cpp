/*
 * Runs the modal web remote configuration dialog. ask() copies the current settings into the
 * fields, fills in the page addresses and the server counters, and starts a 500 ms timer that
 * keeps refreshing the counters while exec() runs. It returns edited() only when save accepted.
 * Any change to the port, the address or either token rebuilds both page addresses from edited().
 * pageAddress is static so that the same address can be built from stored settings outside the
 * dialog. save checks the listen address, the format of each token and that the two tokens differ.
 * It stops at the first problem, shows the message in m_problem and moves the focus to that field.
 */
#include "ui/web_remote_dialog.h"

#include "ui/listen_address.h"
#include "ui/named_widgets.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A token field with "NEW" beside it, which puts a new random token in.
QHBoxLayout* tokenRow(QLineEdit* field, const char* buttonName, QWidget* parent)
{
    // NEW writes a fresh token into the field. That fires textChanged, so the page addresses
    // update as well. The field is the connection's context, so the connection ends when the field
    // is destroyed.
    auto* renew = namedButton(buttonName, "NEW", parent);
    QObject::connect(renew, &QPushButton::clicked, field,
                     [field] { field->setText(WebRemoteSettings::newToken()); });
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(renew);
    return row;
}
} // namespace

WebRemoteDialog::WebRemoteDialog(const WebRemoteServer& server, QWidget* parent)
    : QDialog(parent)
    , m_server(server)
    , m_refresh(new QTimer(this))
{
    setObjectName("webRemoteConfiguration");
    setWindowTitle("Web Remote Configuration");
    setModal(true);
    m_port = named<QSpinBox>("spinPort", this);
    // Port 0 is outside the range, so every saved port is a real TCP port.
    m_port->setRange(1, 65535);
    m_address = named<QLineEdit>("txtAddress", this);
    m_address->setPlaceholderText("all addresses");
    m_token = named<QLineEdit>("txtToken", this);
    m_viewToken = named<QLineEdit>("txtViewToken", this);
    m_viewToken->setPlaceholderText("none: no view-only page");
    // Both address fields are read-only. Only showAddresses writes them.
    for (QLineEdit* address : {m_pageAddress = named<QLineEdit>("txtPageAddress", this),
                              m_viewAddress = named<QLineEdit>("txtViewAddress", this)})
        address->setReadOnly(true);
    m_counters = namedLabel("lblCounters", {}, this);
    m_counters->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem = namedLabel("lblProblem", {}, this);
    m_problem->setStyleSheet("color: #ff6060");
    auto* form = new QFormLayout;
    form->addRow("Port", m_port);
    form->addRow("Listen on", m_address);
    form->addRow("Operator token", tokenRow(m_token, "btnNewToken", this));
    form->addRow("View-only token", tokenRow(m_viewToken, "btnNewViewToken", this));
    form->addRow("Page", m_pageAddress);
    form->addRow("View-only page", m_viewAddress);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(m_counters, 1);
    layout->addLayout(saveCancelRow(this, &WebRemoteDialog::save));
    // The address and both tokens are part of the page address, so each edit to them rebuilds the
    // addresses at once.
    for (QLineEdit* field : {m_address, m_token, m_viewToken})
        connect(field, &QLineEdit::textChanged, this, &WebRemoteDialog::showAddresses);
    connect(m_port, &QSpinBox::valueChanged, this, &WebRemoteDialog::showAddresses);
    // The counters are polled, not signalled. While the dialog is open they refresh every 500 ms.
    m_refresh->setInterval(500);
    connect(m_refresh, &QTimer::timeout, this, &WebRemoteDialog::showCounters);
    resize(640, 360);
}

std::optional<WebRemoteSettings> WebRemoteDialog::ask(const WebRemoteSettings& current)
{
    // m_current holds the settings fields this dialog does not edit, and edited() copies them
    // through.
    m_current = current;
    m_port->setValue(current.port);
    m_address->setText(current.address);
    m_token->setText(current.token);
    m_viewToken->setText(current.viewToken);
    m_problem->clear();
    // Both are filled straight away rather than waiting for the first timeout, half a second after
    // the dialog opens.
    showAddresses();
    showCounters();
    m_refresh->start();
    const int answer = exec();
    // The timer stops on every way out of exec(), so a closed dialog is no longer refreshed.
    m_refresh->stop();
    if (answer != QDialog::Accepted)
        return std::nullopt;
    return edited();
}

WebRemoteSettings WebRemoteDialog::edited() const
{
    // The result is rebuilt from the widgets on each call, with text fields trimmed. Saving and
    // the address preview therefore see the same values.
    WebRemoteSettings settings = m_current;
    settings.port = m_port->value();
    settings.address = m_address->text().trimmed();
    settings.token = m_token->text().trimmed();
    settings.viewToken = m_viewToken->text().trimmed();
    return settings;
}

QString WebRemoteDialog::pageAddress(const WebRemoteSettings& settings, const QString& token)
{
    QString host = settings.address;
    if (host.isEmpty()) {
        host = QHostAddress(QHostAddress::LocalHost).toString();
        for (const QHostAddress& address : QNetworkInterface::allAddresses())
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                host = address.toString();
                break;
            }
    }
    // The token goes into the query as it stands. save keeps it to URL-safe characters.
    return QStringLiteral("http://%1:%2/?token=%3").arg(host).arg(settings.port).arg(token);
}

void WebRemoteDialog::showAddresses()
{
    const WebRemoteSettings settings = edited();
    m_pageAddress->setText(pageAddress(settings, settings.token));
    // With no view-only token there is no view-only page, so its address field is left empty.
    m_viewAddress->setText(
        settings.viewToken.isEmpty() ? QString() : pageAddress(settings, settings.viewToken));
}

void WebRemoteDialog::showCounters()
{
    // The counters are read from the server on each call. Nothing is cached between refreshes.
    const WebRemoteCounters& c = m_server.counters();
    m_counters->setText(
        QStringLiteral("Clients: %1 of %2\n"
                       "Refused: without a token %3, wrong token %4, other page %5, full %6\n"
                       "Commands from the view-only token: %7\n"
                       "Messages refused: over 64 KB %8, malformed %9, unknown type %10,\n"
                       "  a field missing %11\n"
                       "Clients dropped for not reading: %12")
            .arg(m_server.clientCount())
            .arg(WebRemoteServer::MaximumClients)
            .arg(c.missingToken)
            .arg(c.wrongToken)
            .arg(c.wrongOrigin)
            .arg(c.full)
            .arg(c.viewOnly)
            .arg(c.tooLong)
            .arg(c.malformed)
            .arg(c.unknownType)
            .arg(c.missingField)
            .arg(c.dropped));
}

void WebRemoteDialog::save()
{
    // The listen address is checked first. When it has a problem, the message names it as the web
    // remote's and the focus goes to the address field.
    if (const auto problem = listenAddressProblem(m_address->text().trimmed(), "The web remote")) {
        m_problem->setText(*problem);
        m_address->setFocus();
        return;
    }
    const WebRemoteSettings settings = edited();
    // A token is part of an address: letters, digits, '-' and '_' only.
    static const QRegularExpression tokenText(QStringLiteral("^[A-Za-z0-9_-]{16,}$"));
    for (QLineEdit* field : {m_token, m_viewToken}) {
        const QString token = field->text().trimmed();
        // The operator token is always checked, so an empty one is refused. The view-only token is
        // checked only when it is not empty, because empty means no view-only page.
        if ((field == m_token || !token.isEmpty()) && !tokenText.match(token).hasMatch()) {
            m_problem->setText("A token needs at least 16 letters, digits, '-' or '_': press NEW.");
            field->setFocus();
            return;
        }
    }
    // The comparison uses the trimmed tokens from edited(), so tokens that differ only by outer
    // blanks count as equal.
    if (!settings.viewToken.isEmpty() && settings.viewToken == settings.token) {
        m_problem->setText("The view-only token must differ from the operator token.");
        m_viewToken->setFocus();
        return;
    }
    accept();
}
