#pragma once

#include "control/web_remote_server.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

// "Web Remote Configuration": the port, the address to listen on (empty: all of this
// machine's), the operator's token and the view-only token (each with "NEW"), the page's
// address with the token for a tablet to open, and the server's refusals, updated while the
// dialog shows.
class WebRemoteDialog : public QDialog {
    Q_OBJECT
public:
    WebRemoteDialog(const WebRemoteServer& server, QWidget* parent = nullptr);

    // The settings saved, or none on "CANCEL".
    std::optional<WebRemoteSettings> ask(const WebRemoteSettings& current);
    // The page's address with this token, on this machine's first network address when it
    // listens on all of them.
    static QString pageAddress(const WebRemoteSettings& settings, const QString& token);

private:
    WebRemoteSettings edited() const;
    void showAddresses();
    void showCounters();
    void save();

    const WebRemoteServer& m_server;
    WebRemoteSettings m_current;
    QSpinBox* m_port;
    QLineEdit* m_address;
    QLineEdit* m_token;
    QLineEdit* m_viewToken;
    QLineEdit* m_pageAddress;
    QLineEdit* m_viewAddress;
    QLabel* m_counters;
    QLabel* m_problem;
    QTimer* m_refresh;
};
