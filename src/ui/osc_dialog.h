#pragma once

#include "control/osc_receiver.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

// "OSC Configuration": the address to listen on (empty: all of this machine's), the port, the
// destinations of the console's feedback ("address:port", separated by spaces or commas) and
// the receiver's counters, updated while the dialog shows.
class OscDialog : public QDialog {
    Q_OBJECT
public:
    OscDialog(const OscReceiver& receiver, QWidget* parent = nullptr);

    // The settings saved, or none on "CANCEL".
    std::optional<OscSettings> ask(const OscSettings& current);

    // The destinations of this text, or the first one that is no IPv4 address and port.
    static std::variant<QStringList, QString> destinations(const QString& text);

private:
    void save();
    void showCounters();

    const OscReceiver& m_receiver;
    QLineEdit* m_address;
    QSpinBox* m_port;
    QLineEdit* m_destinations;
    QLabel* m_counters;
    QLabel* m_problem;
    QTimer* m_refresh;
};
